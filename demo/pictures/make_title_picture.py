#!/usr/bin/env python3
"""Draws the demo's title picture "title.png" (800 x 600): the night sky over
the hills with the game's name in large letters along the top, the middle
left free for the title's choices, as a PNG source beside the others in png/ (run once; the PNG
is committed). pictures.cmake packs it with hstool. Standard library only."""
import math
import random

from make_pictures import FONT, Canvas

SCALE = 7


def block_text(pic, x, y, s, colour, shade):
    """`s` in the 5 x 7 letters, each dot a SCALE-pixel block with a shadow."""
    for ch in s:
        for dy, row in enumerate(FONT[ch].split()):
            for dx, bit in enumerate(row):
                if bit == "1":
                    bx, by = x + dx * SCALE, y + dy * SCALE
                    pic.rect(bx + 3, by + 3, bx + SCALE + 3, by + SCALE + 3, shade)
                    pic.rect(bx, by, bx + SCALE - 1, by + SCALE - 1, colour)
        x += 6 * SCALE


def dagger(pic, cx, top, colour, shade):
    """The dagger between the two words."""
    for dx, dy, c in ((3, 3, shade), (0, 0, colour)):
        pic.rect(cx - 4 + dx, top + dy, cx + 5 + dx, top + 62 + dy, c)
        pic.rect(cx - 20 + dx, top + 14 + dy, cx + 21 + dx, top + 23 + dy, c)


def main():
    rnd = random.Random(29)
    pic = Canvas(800, 600)
    for y in range(600):
        t = y / 599
        row = [int(10 + 50 * t), int(12 + 70 * t), int(40 + 110 * t)]
        pic.px[y] = [list(row) for _ in range(800)]
    for _ in range(180):
        x, y = rnd.randrange(800), rnd.randrange(330)
        v = rnd.choice((150, 200, 250))
        pic.rect(x, y, x + 2, y + 2, (v, v, min(255, v + 20)))
    pic.rect(640, 350, 720, 430, (250, 240, 200), radius=40)
    for x in range(800):
        top = int(470 + 40 * math.sin(x / 110.0) + 20 * math.sin(x / 37.0))
        for y in range(top, 600):
            pic.px[y][x] = [20 + (y - top) // 6, 44 + (x // 40 % 2) * 10, 30]
    gold, shade = (250, 225, 140), (30, 20, 10)
    word = 6 * SCALE * 6 - SCALE
    gap = 60
    left = (800 - 2 * word - 2 * gap) // 2
    block_text(pic, left, 32, "HOLLOW", gold, shade)
    dagger(pic, 400, 26, (230, 80, 70), shade)
    block_text(pic, left + word + 2 * gap, 32, "SIGNAL", gold, shade)
    pic.save("title.png")


if __name__ == "__main__":
    main()
