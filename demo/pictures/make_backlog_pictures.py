#!/usr/bin/env python3
"""Draws the demo's backlog screen as PNG sources (run once; the PNGs are
committed in png/backlog beside backlog.txt, which pictures.cmake
reads). "blog.yip": the background, then the four scroll buttons (page up,
line up, line down, page down) plain, hovered, and greyed at either end;
"blog.msk" one alpha per frame; "blogip.msk" the id under each pixel (1-4
the buttons, 5 + k line k of the page); "NmBase.yip"/"NmBase.msk" the frame
laid around a hovered voiced message. Standard library only."""
import os

import make_pictures as mp

OUT = os.path.join(mp.OUT, "backlog")
os.makedirs(OUT, exist_ok=True)

BG = (14, 18, 36)
PANEL = (24, 30, 58)
NORMAL = (64, 92, 170)
HOVER = (104, 140, 220)
GREY = (40, 42, 54)
ARROW = (235, 238, 250)
ARROW_GREY = (78, 80, 94)

# The text column: lines of 58 cells of 12 pixels from x 18, line k's band
# from y 32 + 33 k, 33 high; the buttons stand in a column right of it.
LINE_TOP, LINE_STEP, LINES = 32, 33, 16
TEXT_LEFT, TEXT_RIGHT = 15, 719
BUTTON_X, BUTTON_W, BUTTON_H = 732, 56, 56
BUTTON_Y = {1: 40, 2: 104, 3: 440, 4: 504}   # page up, line up, line down, page down

frames = []  # (file, x, y)


def save(canvas, mask, name, x, y):
    canvas.save(os.path.join("backlog", name + ".png"))
    mask.save(os.path.join("backlog", name + "_m.png"))
    frames.append((name, x, y))


def arrow(c, cx, top, up, colour):
    """A filled triangle 20 wide and 11 high with its tip up or down."""
    for row in range(11):
        half = row if up else 10 - row
        y = top + row
        for x in range(cx - half, cx + half + 1):
            if 0 <= x < c.w and 0 <= y < c.h:
                c.px[y][x] = list(colour)


def background():
    c = mp.Canvas(800, 600, BG)
    c.rect(8, 20, 726, 572, PANEL, radius=8)
    c.rect(BUTTON_X - 4, 20, 792, 572, PANEL, radius=8)
    label = "LOG"
    for i, ch in enumerate(label):
        mp.text(c, BUTTON_X + (BUTTON_W - 5) // 2, 272 + 12 * i, ch, (150, 164, 210))
    # The game stays faintly visible behind the list.
    save(c, mp.Grey(800, 600, 242), "blog_bg", 0, 0)


def button(b, state):
    fill, ink = {"": (NORMAL, ARROW), "_h": (HOVER, ARROW), "_g": (GREY, ARROW_GREY)}[state]
    c = mp.Canvas(BUTTON_W, BUTTON_H, (0, 0, 0))
    c.rect(0, 0, BUTTON_W, BUTTON_H, fill, radius=8)
    up = b <= 2
    cx = BUTTON_W // 2
    if b in (1, 4):  # a whole page: two arrows
        arrow(c, cx, 12, up, ink)
        arrow(c, cx, 30, up, ink)
    else:
        arrow(c, cx, 21, up, ink)
    m = mp.Grey(BUTTON_W, BUTTON_H, 0)
    m.rect(0, 0, BUTTON_W, BUTTON_H, 255, radius=8)
    names = {1: "pageup", 2: "lineup", 3: "linedown", 4: "pagedown"}
    save(c, m, f"blog_{names[b]}{state}", BUTTON_X, BUTTON_Y[b])


def id_mask():
    ids = mp.Grey(800, 600, 0)
    for b, y in BUTTON_Y.items():
        ids.rect(BUTTON_X, y, BUTTON_X + BUTTON_W, y + BUTTON_H, b)
    for k in range(LINES):
        y = LINE_TOP + LINE_STEP * k
        ids.rect(TEXT_LEFT, y, TEXT_RIGHT, y + LINE_STEP, 5 + k)
    ids.save(os.path.join("backlog", "blogip.png"))


def hover_bar():
    """704 x 146: a top edge in rows 0-14, plain sides from row 15 on, and a
    bottom edge in rows 131-145; the middle is cut to the lines' height."""
    w, h = 704, 146
    c = mp.Canvas(w, h, (120, 170, 255))
    m = mp.Grey(w, h, 36)
    edge = 200
    for y in range(h):
        for x in range(w):
            if x < 3 or x >= w - 3:
                m.px[y][x] = edge
    for y in (3, 4, 5):
        for x in range(3, w - 3):
            m.px[y][x] = edge
    for y in (140, 141, 142):
        for x in range(3, w - 3):
            m.px[y][x] = edge
    # The corners above the top rule and below the bottom one are open.
    for y in list(range(0, 3)) + list(range(143, 146)):
        for x in range(w):
            m.px[y][x] = 0
    for y in list(range(3, 6)) + list(range(140, 143)):
        for x in (0, 1, 2, w - 3, w - 2, w - 1):
            m.px[y][x] = 0 if x in (0, w - 1) else edge
    c.save(os.path.join("backlog", "NmBase.png"))
    m.save(os.path.join("backlog", "NmBase_m.png"))


def main():
    background()
    for state in ("", "_h"):
        for b in (1, 2, 3, 4):
            button(b, state)
    for b in (1, 2, 3, 4):
        button(b, "_g")
    assert len(frames) == 13, len(frames)
    id_mask()
    hover_bar()
    with open(os.path.join(OUT, "backlog.txt"), "w") as f:
        f.write("blog.yip " + " ".join(f"backlog/{n}.png@{x},{y}" for n, x, y in frames) + "\n")
        f.write("blog.msk " + " ".join(f"backlog/{n}_m.png@{x},{y}" for n, x, y in frames) + "\n")
        f.write("blogip.msk backlog/blogip.png\n")
        f.write("NmBase.yip backlog/NmBase.png\n")
        f.write("NmBase.msk backlog/NmBase_m.png\n")


if __name__ == "__main__":
    main()
