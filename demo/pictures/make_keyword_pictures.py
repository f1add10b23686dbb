#!/usr/bin/env python3
"""Draws the demo's keyword dictionary screens (run once; the PNGs are
committed under png/keyword and listed in frames.txt, which
keyword_screen.cmake reads). The list: 42 frames (background; back, title,
quit plain and lit; scroll up and down plain and lit; eleven row highlights;
ten tab highlights; ten current tabs). The entry: 13 frames (background; back,
title, quit, list plain and lit; previous and next page plain and lit). Each
with one mask frame per picture frame and an id mask naming the button under
each pixel. Standard library only."""
import os

from make_pictures import Canvas, Grey, text, text_width

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "png", "keyword")

BASE = (46, 40, 96)
LIT = (120, 100, 220)
EDGE = (200, 190, 250)

# The list: tab t at (16, 44 + 42 t), row r at (104, 44 + 42 r), the scroll
# buttons at the right, back, title and quit along the bottom.
TAB = (16, 44, 80, 34)
ROW = (104, 44, 520, 34)
SCROLL = [(4, "UP", 650, 44), (5, "DOWN", 650, 464)]
LIST_BUTTONS = [(1, "BACK", 180), (2, "TITLE", 340), (3, "QUIT", 500)]
# The entry: the page buttons under the text, list, back, title and quit
# along the bottom.
PAGE_BUTTONS = [(5, "PREV", 52), (6, "NEXT", 600)]
ENTRY_BUTTONS = [(4, "LIST", 100), (1, "BACK", 260), (2, "TITLE", 420), (3, "QUIT", 580)]


def button(name, w, h, label, colour):
    pic = Canvas(w, h, colour)
    pic.rect(0, 0, w, 2, EDGE)
    pic.rect(0, h - 2, w, h, EDGE)
    text(pic, (w - text_width(label)) // 2, (h - 7) // 2, label, (255, 255, 255))
    pic.save(os.path.join(OUT, name))
    return name


def plain(name, w, h, colour, edge=None, marks=0):
    pic = Canvas(w, h, colour)
    if edge:
        pic.rect(0, 0, w, 2, edge)
        pic.rect(0, h - 2, w, h, edge)
        pic.rect(0, 0, 2, h, edge)
        pic.rect(w - 2, 0, w, h, edge)
    for k in range(marks):
        pic.rect(10 + 5 * k, h // 2 - 4, 13 + 5 * k, h // 2 + 4, (255, 255, 255))
    pic.save(os.path.join(OUT, name))
    return name


def background(name, title):
    bg = Canvas(800, 600, (12, 10, 30))
    bg.rect(8, 8, 792, 592, (26, 22, 56), radius=10)
    text(bg, 400 - text_width(title) // 2, 18, title, (240, 236, 255))
    return bg


def list_screen():
    frames = []  # (png, x, y, w, h)
    bg = background("key_w_bg.png", "KEYWORDS")
    for t in range(10):
        x, y, w, h = TAB[0], TAB[1] + 42 * t, TAB[2], TAB[3]
        bg.rect(x, y, x + w, y + h, BASE, radius=4)
        for k in range(t + 1):
            bg.rect(x + 10 + 5 * k, y + h // 2 - 4, x + 13 + 5 * k, y + h // 2 + 4, (200, 200, 220))
    for r in range(11):
        x, y, w, h = ROW[0], ROW[1] + 42 * r, ROW[2], ROW[3]
        bg.rect(x, y + h - 2, x + w, y + h, (70, 64, 130))
    bg.save(os.path.join(OUT, "key_w_bg.png"))
    frames.append(("key_w_bg.png", 0, 0, 800, 600))
    for lit in (False, True):
        for bid, label, x in LIST_BUTTONS:
            frames.append((button(f"key_w_{label.lower()}{'_h' if lit else ''}.png", 120, 32, label,
                                  LIT if lit else BASE), x, 548, 120, 32))
    for lit in (False, True):
        for bid, label, x, y in SCROLL:
            frames.append((button(f"key_w_{label.lower()}{'_h' if lit else ''}.png", 110, 34, label,
                                  LIT if lit else BASE), x, y, 110, 34))
    for r in range(11):
        frames.append((plain(f"key_w_row{r}.png", ROW[2], ROW[3], (64, 56, 120), EDGE), ROW[0],
                       ROW[1] + 42 * r, ROW[2], ROW[3]))
    for t in range(10):
        frames.append((plain(f"key_w_tab{t}_h.png", TAB[2], TAB[3], LIT, EDGE, t + 1), TAB[0], TAB[1] + 42 * t,
                       TAB[2], TAB[3]))
    for t in range(10):
        frames.append((plain(f"key_w_tab{t}_c.png", TAB[2], TAB[3], (200, 160, 60), (255, 230, 160), t + 1),
                       TAB[0], TAB[1] + 42 * t, TAB[2], TAB[3]))
    assert len(frames) == 42, len(frames)

    ids = Grey(800, 600, 0)
    for t in range(10):
        ids.rect(TAB[0], TAB[1] + 42 * t, TAB[0] + TAB[2], TAB[1] + 42 * t + TAB[3], 6 + t)
    for r in range(11):
        ids.rect(ROW[0], ROW[1] + 42 * r, ROW[0] + ROW[2], ROW[1] + 42 * r + ROW[3], 16 + r)
    for bid, _, x, y in SCROLL:
        ids.rect(x, y, x + 110, y + 34, bid)
    for bid, _, x in LIST_BUTTONS:
        ids.rect(x, 548, x + 120, 580, bid)
    ids.save(os.path.join(OUT, "key_wi.png"))
    return frames


def entry_screen():
    frames = []
    bg = background("key_d_bg.png", "KEYWORD")
    bg.rect(40, 42, 760, 80, (40, 34, 84), radius=6)
    bg.rect(40, 128, 760, 496, (34, 30, 70), radius=6)
    bg.save(os.path.join(OUT, "key_d_bg.png"))
    frames.append(("key_d_bg.png", 0, 0, 800, 600))
    for lit in (False, True):
        for bid, label, x in sorted(ENTRY_BUTTONS):
            frames.append((button(f"key_d_{label.lower()}{'_h' if lit else ''}.png", 120, 32, label,
                                  LIT if lit else BASE), x, 548, 120, 32))
    for lit in (False, True):
        for bid, label, x in PAGE_BUTTONS:
            frames.append((button(f"key_d_{label.lower()}{'_h' if lit else ''}.png", 100, 30, label,
                                  LIT if lit else BASE), x, 504, 100, 30))
    assert len(frames) == 13, len(frames)

    ids = Grey(800, 600, 0)
    for bid, _, x in ENTRY_BUTTONS:
        ids.rect(x, 548, x + 120, 580, bid)
    for bid, _, x in PAGE_BUTTONS:
        ids.rect(x, 504, x + 100, 534, bid)
    ids.save(os.path.join(OUT, "key_di.png"))
    return frames


def masks(frames, prefix):
    """The background a little translucent, every other frame opaque."""
    out = []
    bgm = Grey(800, 600, 235)
    bgm.save(os.path.join(OUT, f"{prefix}_bg_m.png"))
    out.append((f"{prefix}_bg_m.png", 0, 0))
    sizes = {}
    for _, x, y, w, h in frames[1:]:
        name = f"{prefix}_{w}x{h}_m.png"
        if (w, h) not in sizes:
            Grey(w, h, 255).save(os.path.join(OUT, name))
            sizes[(w, h)] = name
        out.append((name, x, y))
    return out


def main():
    os.makedirs(OUT, exist_ok=True)
    lines = []
    for prefix, frames, ids in (("key_w", list_screen(), "key_wi"), ("key_d", entry_screen(), "key_di")):
        lines.append(f"{prefix}.yip " + " ".join(f"keyword/{p}@{x},{y}" for p, x, y, _, _ in frames))
        lines.append(f"{prefix}.msk " + " ".join(f"keyword/{p}@{x},{y}" for p, x, y in masks(frames, prefix)))
        lines.append(f"{ids}.msk keyword/{ids}.png")
    with open(os.path.join(OUT, "frames.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
