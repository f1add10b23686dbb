#!/usr/bin/env python3
"""Draws the demo's save and load screens (run once; the PNGs are committed
under png/screens and listed in screens.txt, which pictures.cmake reads).
Each screen: 24 frames placed over the background, one mask frame for each,
and the id mask naming the button under each pixel. Standard library only."""
import os

from make_pictures import Canvas, Grey, text, text_width

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "png", "screens")

PANELS = (117, 98)      # the panel sheet's place: panel i at + (0 or 336, 91 * (i mod 5))
TABS = (15, 98)         # the tab sheet's place: tab r at + (0, 38 r)
# The buttons to the configuration screen's three pages bear the names its
# own tabs give them.
TOP = [(22, "SCREEN", 20), (23, "TEXT", 110), (24, "SOUND", 200)]
BOTTOM = [(28, "BACK", 450), (29, "TITLE", 560), (30, "QUIT", 670)]


def button(name, w, h, label, base, hover):
    for suffix, colour in (("", base), ("_h", hover)):
        pic = Canvas(w, h, colour)
        pic.rect(0, 0, w, 2, (230, 230, 240))
        text(pic, (w - text_width(label)) // 2, (h - 7) // 2, label, (255, 255, 255))
        pic.save(os.path.join(OUT, f"{name}{suffix}.png"))


def screen(mode):
    name = "save" if mode == 0 else "load"
    base = (40, 60, 120) if mode == 0 else (40, 110, 70)
    hover = (90, 130, 220) if mode == 0 else (90, 200, 130)
    frames = []  # (png, x, y, w, h)
    bg = Canvas(800, 600, (10, 14, 30) if mode == 0 else (10, 26, 18))
    bg.rect(8, 8, 792, 592, (24, 30, 56) if mode == 0 else (22, 44, 32))
    text(bg, 560, 30, "SAVE" if mode == 0 else "LOAD", (255, 255, 255))
    bg.save(os.path.join(OUT, f"{name}_bg.png"))
    frames.append((f"{name}_bg.png", 0, 0, 800, 600))
    for _, label, x in TOP:
        button(f"{name}_{label.lower().replace(' ', '')}", 80, 28, label, base, hover)
        frames += [(f"{name}_{label.lower().replace(' ', '')}.png", x, 20, 80, 28), (f"{name}_{label.lower().replace(' ', '')}_h.png", x, 20, 80, 28)]
    other = "LOAD" if mode == 0 else "SAVE"
    button(f"{name}_mode", 90, 28, other, base, hover)
    frames += [(f"{name}_mode.png", 330, 20, 90, 28), (f"{name}_mode_h.png", 330, 20, 90, 28)]
    button(f"{name}_menu", 90, 28, "MENU", base, hover)
    frames += [(f"{name}_menu.png", 440, 20, 90, 28), (f"{name}_menu_h.png", 440, 20, 90, 28)]
    # Panel sheets: greyed, normal, hovered.
    # Light panels: the slot texts are drawn over them in the dark colour 0.
    light = (170, 185, 225) if mode == 0 else (170, 215, 185)
    light_h = (215, 225, 250) if mode == 0 else (215, 245, 225)
    for suffix, colour in (("grey", (120, 120, 126)), ("panel", light), ("panel_h", light_h)):
        sheet = Canvas(660, 451, (0, 0, 0))
        for i in range(10):
            px, py = (0 if i < 5 else 336), 91 * (i % 5)
            sheet.rect(px, py, px + 324, py + 87, colour, radius=6)
            sheet.rect(px + 10, py + 6, px + 114, py + 83, (0, 0, 0))
        sheet.save(os.path.join(OUT, f"{name}_{suffix}.png"))
        frames.append((f"{name}_{suffix}.png", PANELS[0], PANELS[1], 660, 451))
    # Tab sheets: normal, hovered, current.
    for suffix, colour in (("tab", base), ("tab_h", hover), ("tab_c", (200, 170, 60))):
        sheet = Canvas(90, 408, (0, 0, 0))
        for r in range(11):
            sheet.rect(0, 38 * r, 90, 38 * r + 28, colour, radius=4)
            label = "AUTO" if r == 10 else "PAGE"
            text(sheet, 8, 38 * r + 10, label, (255, 255, 255))
            for k in range(r + 1 if r < 10 else 0):
                sheet.rect(40 + 4 * k, 38 * r + 10, 42 + 4 * k, 38 * r + 17, (255, 255, 255))
        sheet.save(os.path.join(OUT, f"{name}_{suffix}.png"))
        frames.append((f"{name}_{suffix}.png", TABS[0], TABS[1], 90, 408))
    for _, label, x in BOTTOM:
        button(f"{name}_{label.lower().replace(' ', '')}", 100, 30, label, base, hover)
        frames += [(f"{name}_{label.lower().replace(' ', '')}.png", x, 556, 100, 30), (f"{name}_{label.lower().replace(' ', '')}_h.png", x, 556, 100, 30)]
    grey = Canvas(100, 30, (60, 60, 60))
    text(grey, (100 - text_width("BACK")) // 2, 11, "BACK", (140, 140, 140))
    grey.save(os.path.join(OUT, f"{name}_back_g.png"))
    frames.append((f"{name}_back_g.png", 450, 556, 100, 30))
    assert len(frames) == 24, len(frames)

    # Masks: the background a little translucent, every other frame opaque
    # where it is drawn (the sheets' gaps let the background through).
    masks = []
    bgm = Grey(800, 600, 235)
    bgm.save(os.path.join(OUT, f"{name}_bg_m.png"))
    masks.append((f"{name}_bg_m.png", 0, 0))
    for png, x, y, w, h in frames[1:]:
        m = Grey(w, h, 255)
        if "panel" in png or "grey" in png:
            m = Grey(w, h, 0)
            for i in range(10):
                px, py = (0 if i < 5 else 336), 91 * (i % 5)
                m.rect(px, py, px + 324, py + 87, 255, radius=6)
        if "tab" in png:
            m = Grey(w, h, 0)
            for r in range(11):
                m.rect(0, 38 * r, 90, 38 * r + 28, 255, radius=4)
        mname = png.replace(".png", "_m.png")
        m.save(os.path.join(OUT, mname))
        masks.append((mname, x, y))

    ids = Grey(800, 600, 0)
    for i in range(10):
        px, py = PANELS[0] + (0 if i < 5 else 336), PANELS[1] + 91 * (i % 5)
        ids.rect(px, py, px + 324, py + 87, i + 1)
    for r in range(11):
        ids.rect(TABS[0], TABS[1] + 38 * r, TABS[0] + 90, TABS[1] + 38 * r + 28, 11 + r)
    for bid, _, x in TOP:
        ids.rect(x, 20, x + 80, 48, bid)
    ids.rect(330, 20, 420, 48, 26 if mode == 0 else 25)
    ids.rect(440, 20, 530, 48, 27)
    for bid, _, x in BOTTOM:
        ids.rect(x, 556, x + 100, 586, bid)
    ids.save(os.path.join(OUT, f"{name}ip.png"))
    return frames, masks


def main():
    os.makedirs(OUT, exist_ok=True)
    lines = []
    for mode in (0, 1):
        name = "save" if mode == 0 else "load"
        frames, masks = screen(mode)
        lines.append(f"{name}.yip " + " ".join(f"screens/{p}@{x},{y}" for p, x, y, _, _ in frames))
        lines.append(f"{name}.msk " + " ".join(f"screens/{p}@{x},{y}" for p, x, y in masks))
        lines.append(f"{name}ip.msk screens/{name}ip.png")
    with open(os.path.join(OUT, "screens.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
