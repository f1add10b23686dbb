#!/usr/bin/env python3
"""Draws the pictures of the demo's effect animation "spark" (four frames of a
star that flares and fades, each with its mask) as PNG sources beside the
others in png/ (run once; the PNGs are committed). effect_anims.cmake packs
them with hstool. Standard library only."""
import math
import os

from make_pictures import write_png

SIZE = 64


def spark(frame):
    """Colour rows and mask rows of frame 0..3: a core with four long rays
    and four short ones that grow, then thin out."""
    reach = [14, 26, 31, 24][frame]
    core = [5, 8, 7, 4][frame]
    strength = [0.9, 1.0, 0.85, 0.55][frame]
    turn = frame * math.pi / 16
    colour, mask = [], []
    c = (SIZE - 1) / 2
    for y in range(SIZE):
        crow, mrow = [], []
        for x in range(SIZE):
            dx, dy = x - c, y - c
            r = math.hypot(dx, dy)
            a = math.atan2(dy, dx) - turn
            # Rays: sharp peaks every quarter turn, softer ones between.
            ray = max(abs(math.cos(2 * a)) ** 24, 0.55 * abs(math.sin(2 * a)) ** 24)
            glow = max(0.0, 1 - r / core) if core else 0.0
            beam = ray * max(0.0, 1 - r / reach)
            v = min(1.0, glow + beam) * strength
            m = int(round(255 * v))
            mrow.append(m)
            white = max(0.0, 1 - r / (core * 1.5))
            crow += [255, int(200 + 55 * white), int(120 + 135 * white)]
        colour.append(crow)
        mask.append(mrow)
    return colour, mask


for k in range(4):
    colour, mask = spark(k)
    write_png("spark%d.png" % k, SIZE, SIZE, colour)
    write_png("spark%d_m.png" % k, SIZE, SIZE, mask, grey=True)
