#!/usr/bin/env python3
"""Draws the demo's system pictures as small PNG sources (run once; the PNGs
are committed beside this script). pictures.cmake turns them into image
containers with hstool. Standard library only."""
import math
import os
import random
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "png")


def write_png(name, w, h, rows, grey=False, alpha=False):
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + bytes(r) for r in rows)
    kind = 0 if grey else 6 if alpha else 2
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, kind, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


class Canvas:
    def __init__(self, w, h, fill=(0, 0, 0)):
        self.w, self.h = w, h
        self.px = [[list(fill) for _ in range(w)] for _ in range(h)]

    def rect(self, x0, y0, x1, y1, c, radius=0):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                if radius and not inside_round(x - x0, y - y0, x1 - x0, y1 - y0, radius):
                    continue
                self.px[y][x] = list(c)

    def rows(self):
        return [[v for p in row for v in p] for row in self.px]

    def save(self, name):
        write_png(name, self.w, self.h, self.rows())


class Grey:
    def __init__(self, w, h, fill=0):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def rect(self, x0, y0, x1, y1, v, radius=0):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                if radius and not inside_round(x - x0, y - y0, x1 - x0, y1 - y0, radius):
                    continue
                self.px[y][x] = v

    def save(self, name):
        write_png(name, self.w, self.h, self.px, grey=True)


def inside_round(x, y, w, h, r):
    cx = min(max(x, r), w - 1 - r)
    cy = min(max(y, r), h - 1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


# A 5x7 font for the button labels.
FONT = {
    "A": "01110 10001 10001 11111 10001 10001 10001", "C": "01111 10000 10000 10000 10000 10000 01111",
    "D": "11110 10001 10001 10001 10001 10001 11110", "E": "11111 10000 10000 11110 10000 10000 11111",
    "F": "11111 10000 10000 11110 10000 10000 10000", "G": "01111 10000 10000 10011 10001 10001 01111",
    "H": "10001 10001 10001 11111 10001 10001 10001", "I": "01110 00100 00100 00100 00100 00100 01110",
    "K": "10001 10010 10100 11000 10100 10010 10001", "L": "10000 10000 10000 10000 10000 10000 11111",
    "O": "01110 10001 10001 10001 10001 10001 01110", "P": "11110 10001 10001 11110 10000 10000 10000",
    "Q": "01110 10001 10001 10001 10101 10010 01101", "S": "01111 10000 10000 01110 00001 00001 11110",
    "T": "11111 00100 00100 00100 00100 00100 00100", "U": "10001 10001 10001 10001 10001 10001 01110",
    "V": "10001 10001 10001 10001 10001 01010 00100", "W": "10001 10001 10001 10101 10101 10101 01010",
    "N": "10001 11001 10101 10011 10001 10001 10001", "R": "11110 10001 10001 11110 10100 10010 10001",
    "Y": "10001 10001 01010 00100 00100 00100 00100", "B": "11110 10001 10001 11110 10001 10001 11110",
    "M": "10001 11011 10101 10101 10001 10001 10001", "X": "10001 10001 01010 00100 01010 10001 10001",
    "?": "01110 10001 00001 00110 00100 00000 00100",
    " ": "00000 00000 00000 00000 00000 00000 00000",
}


def text(canvas, x, y, s, colour):
    for ch in s:
        rows = FONT[ch].split()
        for dy, row in enumerate(rows):
            for dx, bit in enumerate(row):
                if bit == "1" and 0 <= y + dy < canvas.h and 0 <= x + dx < canvas.w:
                    canvas.px[y + dy][x + dx] = list(colour) if isinstance(canvas, Canvas) else colour
        x += 6


def text_width(s):
    return len(s) * 6 - 1


def dot(pic, mask, cx, cy, radius, colour, peak=255):
    """A soft round dot centred at (cx, cy)."""
    for y in range(max(0, int(cy - radius) - 1), min(pic.h, int(cy + radius) + 2)):
        for x in range(max(0, int(cx - radius) - 1), min(pic.w, int(cx + radius) + 2)):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy) / radius
            if d < 1:
                pic.px[y][x] = list(colour)
                mask.px[y][x] = max(mask.px[y][x], int(peak * (1 - d * d)))


def crystal(pic, mask, cx, cy, radius):
    """A six-armed snow crystal with a soft core."""
    for y in range(int(cy - radius) - 1, int(cy + radius) + 2):
        for x in range(int(cx - radius) - 1, int(cx + radius) + 2):
            u, v = x + 0.5 - cx, y + 0.5 - cy
            r = math.hypot(u, v) / radius
            if r >= 1:
                continue
            a = math.atan2(v, u)
            arm = abs(math.sin(3 * a)) * r * radius  # distance from the nearest arm's axis
            branch = abs(math.sin(3 * a + math.pi / 2 * (r > 0.5))) * r * radius
            value = 0
            if arm < 1.6:
                value = 235 * (1 - r * 0.6)
            elif r > 0.45 and branch < 1.2 and r < 0.8:
                value = 180 * (1 - r * 0.5)
            value = max(value, 255 * max(0.0, 1 - r / 0.22))
            if value > 0:
                pic.px[y][x] = [235, 245, 255]
                mask.px[y][x] = max(mask.px[y][x], int(value))


def line(pic, mask, x0, y0, x1, y1, colour, peak, clip):
    """A streak from (x0, y0), faint, to (x1, y1), bright, kept inside `clip`."""
    cx0, cy0, cx1, cy1 = clip
    n = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
    for i in range(n):
        t = i / max(1, n - 1)
        x, y = int(round(x0 + (x1 - x0) * t)), int(round(y0 + (y1 - y0) * t))
        if cx0 <= x < cx1 and cy0 <= y < cy1:
            pic.px[y][x] = list(colour)
            mask.px[y][x] = max(mask.px[y][x], int(peak * (0.25 + 0.75 * t)))


def petal_strip(pic, mask, x0, w, h, frames, shape):
    """One petal shape tumbling: frame k at y = k * h of the strip."""
    for k in range(frames):
        turn = k / frames * 2 * math.pi
        squash = 0.35 + 0.65 * abs(math.cos(turn))
        a = 0.5 * math.sin(turn) + shape * 0.4
        cx, cy = x0 + w / 2, k * h + h / 2
        rx, ry = w / 2 * squash, h / 2 * (0.7 + 0.3 * abs(math.sin(turn + shape)))
        for y in range(k * h, (k + 1) * h):
            for x in range(x0, x0 + w):
                u, v = x + 0.5 - cx, y + 0.5 - cy
                ru = u * math.cos(a) + v * math.sin(a)
                rv = -u * math.sin(a) + v * math.cos(a)
                d = (ru / max(rx, 1)) ** 2 + (rv / max(ry, 1)) ** 2
                notch = rv < -0.55 * ry and abs(ru) < 0.18 * rx
                if d < 1 and not notch:
                    pic.px[y][x] = [255, 175 + int(45 * d), 200 + int(25 * d)]
                    mask.px[y][x] = int(230 * (1 - d ** 3))


def weather_sheets():
    """The weather's sprite sheets and masks, each cell where the weather looks
    for it: the snow sheet's rows of 14, 28 and 57 pixel cells and its row of
    rising sparks, the rain streaks, the slanted rain, the sun's glare, the
    petals' tumbling strips per depth layer, the light and the fairy's sparks."""
    snow, sm = Canvas(172, 115), Grey(172, 115)  # the loader takes even widths only
    white = (240, 245, 255)
    for d in range(3):
        dot(snow, sm, 14 * d + 7, 7, (6.5, 5, 3.6)[d], white)
        dot(snow, sm, 56 + 14 * d + 7, 7, (5.5, 4.2, 3)[d], (255, 255, 255), 200)
        dot(snow, sm, 28 * d + 14, 28, (12, 9, 6.5)[d], white)
        crystal(snow, sm, 57 * d + 28.5, 71.5, (27, 21, 15)[d])
    sparks = ((255, 210, 130), (150, 220, 255), (190, 255, 170), (255, 170, 220))
    for d in range(3):
        for r in range(4):
            dot(snow, sm, 14 * (d + 3 * r) + 7, 108, (6, 4.6, 3.4)[d], sparks[r])
    snow.save("snow.png")
    sm.save("snow_m.png")

    # Rain: one 1 x 298 streak per depth layer, longer for the faster layers;
    # the second picture is the same rain in a colder light.
    for name, colour in (("rain", (170, 180, 210)), ("rain2", (120, 150, 220))):
        rain, rm = Canvas(4, 298), Grey(4, 298)
        for d, length in enumerate((70, 100, 160)):
            line(rain, rm, d, 0, d, length, colour, 220, (0, 0, 4, 298))
        rain.save(name + ".png")
        if name == "rain":
            rm.save("rain_m.png")
    # Slanted rain: 150 x 259 cells, rows for falling right (kind 12) and left.
    rain3, r3m = Canvas(450, 518), Grey(450, 518)
    for row, sign in ((0, 1), (1, -1)):
        for d in range(3):
            x0, y0 = 150 * d, 259 * row
            for k, (sx, sy, length) in enumerate(((30, 10, 150), (95, 90, 110), (60, 150, 90))):
                length = int(length * (0.7 + 0.3 * d))
                start = x0 + (sx if sign > 0 else 150 - sx)
                line(rain3, r3m, start, y0 + sy, start + sign * length * 0.33, y0 + sy + length,
                     (190, 200, 230), 210, (x0, y0, x0 + 150, y0 + 259))
    rain3.save("rain3.png")
    r3m.save("rain3_m.png")

    # The sun's glare: a glow at the top left and ghosts along the diagonal.
    sun, sunm = Canvas(408, 484), Grey(408, 484)
    for y in range(484):
        for x in range(408):
            glow = max(0.0, 1 - math.hypot(x - 80, y - 80) / 170) ** 2
            v = 255 * glow
            for gx, gy, gr, ring in ((190, 230, 34, True), (262, 330, 18, False), (330, 420, 46, True)):
                d = math.hypot(x - gx, y - gy) / gr
                if ring and 0.8 < d < 1:
                    v = max(v, 120 * (1 - abs(d - 0.9) / 0.1))
                elif not ring and d < 1:
                    v = max(v, 150 * (1 - d * d))
            sun.px[y][x] = [255, 225 + int(25 * glow), 160 + int(80 * glow)]
            sunm.px[y][x] = int(min(255, v))
    sun.save("sun.png")
    sunm.save("sun_m.png")

    frames = (15, 10, 10, 10, 8, 6)
    for name, shapes in (("sakura_l", ((91, 72), (86, 84), (35, 68), (33, 64), (82, 76), (81, 80))),
                         ("sakura_m", ((46, 36), (43, 42), (18, 34), (17, 32), (41, 38), (41, 40))),
                         ("sakura_s", ((23, 18), (22, 21), (9, 17), (9, 16), (21, 19), (21, 20)))):
        width = (sum(w for w, _ in shapes) + 1) // 2 * 2
        height = max(h * n for (_, h), n in zip(shapes, frames))
        pic, mask = Canvas(width, height), Grey(width, height)
        x0 = 0
        for shape, ((w, h), n) in enumerate(zip(shapes, frames)):
            petal_strip(pic, mask, x0, w, h, n, shape)
            x0 += w
        pic.save(name + ".png")
        mask.save(name + "_m.png")

    light = Canvas(128, 128)
    for y in range(128):
        for x in range(128):
            d = math.hypot(x - 63.5, y - 63.5) / 64
            v = max(0, int(255 * (1 - d) ** 2))
            light.px[y][x] = [v, v, int(v * 0.85)]
    light.save("light.png")

    # The fairy's sparks: four 8 x 8 cells (a cross, a dot, a star, a diamond).
    fairy, fm = Canvas(32, 8), Grey(32, 8)
    for c in range(4):
        for y in range(8):
            for x in range(8):
                u, v = abs(x - 3.5), abs(y - 3.5)
                shape = (min(u, v) < 0.6 and max(u, v) < 4, math.hypot(u, v) < 3,
                         abs(u - v) < 0.8 or min(u, v) < 0.6, u + v < 3.6)[c]
                if shape:
                    glow = 1 - math.hypot(u, v) / 5.2
                    fairy.px[y][8 * c + x] = [255, 235 + int(20 * glow), 170 + int(80 * glow)]
                    fm.px[y][8 * c + x] = int(255 * max(0.25, glow))
    fairy.save("fairy.png")
    fm.save("fairy_m.png")
    weather_clip()


def weather_clip():
    """The room's weather clip: white keeps the weather out everywhere but in
    the window's four panes, where the rain outside is seen."""
    clip = Canvas(800, 600, (255, 255, 255))
    for x0, x1 in ((480, 586), (594, 700)):
        for y0, y1 in ((100, 191), (199, 290)):
            clip.rect(x0, y0, x1, y1, (0, 0, 0))
    clip.save("room_clip.png")


def fog_mask():
    """The fog's soft mask: clouds of value noise on lattices that wrap at the
    edges, so the fog can drift by any amount in x and y without a seam."""
    rnd = random.Random(23)
    octaves = []
    for cells_x, cells_y, amp in ((5, 4, 1.0), (10, 8, 0.5), (20, 15, 0.25)):
        lattice = [[rnd.random() for _ in range(cells_x)] for _ in range(cells_y)]
        octaves.append((cells_x, cells_y, amp, lattice))

    def smooth(t):
        return t * t * (3 - 2 * t)

    fog = Grey(800, 600)
    total = sum(amp for _, _, amp, _ in octaves)
    for y in range(600):
        row = fog.px[y]
        for x in range(800):
            v = 0.0
            for cells_x, cells_y, amp, lattice in octaves:
                fx, fy = x * cells_x / 800, y * cells_y / 600
                ix, iy = int(fx), int(fy)
                tx, ty = smooth(fx - ix), smooth(fy - iy)
                x1, y1 = (ix + 1) % cells_x, (iy + 1) % cells_y
                top = lattice[iy][ix] + (lattice[iy][x1] - lattice[iy][ix]) * tx
                bottom = lattice[y1][ix] + (lattice[y1][x1] - lattice[y1][ix]) * tx
                v += amp * (top + (bottom - top) * ty)
            row[x] = max(0, min(255, int((v / total - 0.25) * 340)))
    fog.save("fog_m.png")


def window_skin(style, base_colour, edge_colour, accent):
    """WinBase<style>.yip frames 0..44 with masks, Winip<style>.msk, SelWnd<style>0/1/2."""
    d = "skin%d" % style
    os.makedirs(os.path.join(OUT, d), exist_ok=True)
    frames = []  # (file, x, y)

    def frame(n, canvas, mask, x, y):
        canvas.save("%s/f%02d.png" % (d, n))
        mask.save("%s/m%02d.png" % (d, n))
        frames.append(("f%02d.png" % n, x, y))

    base, bm = Canvas(800, 222, base_colour), Grey(800, 222, 0)
    bm.rect(8, 8, 792, 214, 255, radius=14)
    base.rect(8, 8, 792, 214, edge_colour, radius=14)
    base.rect(11, 11, 789, 211, base_colour, radius=12)
    bm.rect(11, 11, 789, 211, 190 if style != 1 else 150, radius=12)
    frame(0, base, bm, 0, 0)

    labels = ["QLOAD", "QSAVE", "LOAD", "SAVE", "LOG", "VOICE", "AUTO", "SKIP", "CFG", "HIDE"]
    bw, bh, by = 70, 18, 190
    states = {"off": (70, 70, 80), "normal": accent, "hover": tuple(min(255, c + 80) for c in accent),
              "on": (230, 140, 40)}

    def button(state, i):
        c, m = Canvas(bw, bh), Grey(bw, bh)
        m.rect(0, 0, bw, bh, 230, radius=6)
        c.rect(0, 0, bw, bh, states[state], radius=6)
        ink = (150, 150, 150) if state == "off" else (255, 255, 255)
        text(c, (bw - text_width(labels[i])) // 2, 5, labels[i], ink)
        return c, m

    bx = [88 + i * 70 for i in range(10)]
    for n, state in ((1, "off"), (11, "normal"), (21, "hover")):
        for i in range(10):
            c, m = button(state, i)
            frame(n + i, c, m, bx[i], by)
    for n, i in ((31, 1), (32, 6), (33, 7)):
        c, m = button("on", i)
        frame(n, c, m, bx[i], by)
    line, lm = Canvas(760, 2, edge_colour), Grey(760, 2, 160)
    frame(34, line, lm, 20, 180)
    # The name box: wide enough for a 20-byte name (x 20 to 260); its middle
    # from x 243 to 255 is plain, so that longer names stretch it there.
    box, boxm = Canvas(280, 32, tuple(c // 2 for c in accent)), Grey(280, 32, 0)
    boxm.rect(0, 0, 280, 32, 220, radius=8)
    frame(35, box, boxm, 4, 7)
    box, boxm = Canvas(276, 2, edge_colour), Grey(276, 2, 200)
    frame(36, box, boxm, 6, 36)
    for n, label, colour in ((37, "SKIP", (230, 90, 90)), (38, "SKIP", (120, 60, 60)), (39, "SKIP", (255, 120, 120)),
                             (40, "AUTO", (90, 200, 120)), (41, "AUTO", (60, 120, 80)), (42, "AUTO", (120, 255, 150)),
                             (43, "READ", (230, 180, 90)), (44, "ALL", (230, 180, 90))):
        c, m = Canvas(40, 14, colour), Grey(40, 14, 0)
        m.rect(0, 0, 40, 14, 220, radius=4)
        text(c, (40 - text_width(label)) // 2, 4 if False else 3, label, (255, 255, 255))
        frame(n, c, m, 730, 16)

    hit = Grey(800, 222, 0)
    for i in range(10):
        hit.rect(bx[i], by, bx[i] + bw, by + bh, i + 1)
    hit.save("%s/hit.png" % d)

    for k, c in enumerate(((30, 40, 70), tuple(min(255, v + 60) for v in accent), (230, 140, 40))):
        sel, sm = Canvas(752, 48, c), Grey(752, 48, 0)
        sm.rect(0, 0, 752, 48, 210, radius=10)
        sel.save("%s/sel%d.png" % (d, k))
        sm.save("%s/selm%d.png" % (d, k))
    with open(os.path.join(OUT, d, "frames.txt"), "w") as f:
        for name, x, y in frames:
            f.write("%s %d %d\n" % (name, x, y))


# The face picture stands 47 pixels left of the message window, and the
# window stands at x 0 at the furthest right: the picture's first 47 columns
# are off the screen, so the face is drawn right of them.
FACE_OFF_SCREEN = 47


def face(name, skin, hair, eyes):
    """A 172 x 172 face picture for beside the message window, and its mask."""
    pic, mask = Canvas(172, 172), Grey(172, 172)
    cx = FACE_OFF_SCREEN + 62  # the face 60 wide each side of its middle, a pixel to spare
    for y in range(172):
        for x in range(172):
            d = math.hypot((x - cx) / 60, (y - 96) / 70)
            if d < 1:
                pic.px[y][x] = list(hair if y < 70 + abs(x - cx) * 0.3 else skin)
                mask.px[y][x] = 255 if d < 0.95 else int(255 * (1 - d) / 0.05)
    pic.rect(cx - 26, 92, cx - 14, 106, eyes)
    pic.rect(cx + 14, 92, cx + 26, 106, eyes)
    pic.rect(cx - 10, 130, cx + 10, 134, (170, 80, 80))
    pic.save(name + ".png")
    mask.save(name + "_m.png")


def main():
    os.makedirs(OUT, exist_ok=True)
    rnd = random.Random(5)

    # Click-wait icon: eight 34-pixel frames of a pulsing diamond.
    pic, mask = Canvas(272, 34), Grey(272, 34)
    for i in range(8):
        r = 8 + 4 * math.sin(i / 8 * 2 * math.pi)
        for y in range(34):
            for x in range(34):
                d = (abs(x - 16.5) + abs(y - 16.5)) / r
                if d < 1:
                    pic.px[y][i * 34 + x] = [120 + int(120 * (1 - d)), 200, 255]
                    mask.px[y][i * 34 + x] = int(255 * min(1, 2 * (1 - d)))
    pic.save("clkwait.png")
    mask.save("clkwait_m.png")

    weather_sheets()

    # Full-screen pictures and masks.
    novel = Canvas(800, 600, (8, 10, 24))
    novel.save("novel.png")
    Grey(800, 600, 170).save("novel_m.png")
    tdfilt = Canvas(800, 600, (10, 14, 30))
    tdfilt.save("tdfilt.png")
    tm = Grey(800, 600)
    for y in range(600):
        tm.px[y] = [150 + int(60 * y / 599)] * 800
    tm.save("tdfilt_m.png")
    # The new mark: the save screen's badge is the 44x25 piece at (0, 0),
    # the keyword list's tag the 18x15 piece at (0, 18), so the tag hangs
    # from the badge's lower left corner and its sparkle stays below row 24.
    new, nm = Canvas(44, 33, (220, 60, 60)), Grey(44, 33, 0)
    nm.rect(0, 0, 44, 25, 255, radius=6)
    nm.rect(0, 12, 18, 33, 255, radius=5)
    text(new, (44 - text_width("NEW")) // 2, 9, "NEW", (255, 255, 255))
    for y in range(25, 32):
        half = 3 - abs(y - 28)
        new.rect(9 - half, y, 10 + half, y + 1, (255, 255, 255))
    new.save("new.png")
    nm.save("new_m.png")
    noise = Canvas(400, 300)
    for y in range(300):
        for x in range(400):
            v = rnd.choice((0, 24, 48, 72))
            noise.px[y][x] = [v, v, v]
    noise.save("chatns.png")
    chat, cm = Canvas(800, 600, (12, 16, 28)), Grey(800, 600, 0)
    cm.rect(40, 40, 760, 560, 200, radius=20)
    chat.save("chatwnd.png")
    cm.save("chatwnd_m.png")
    rule = Grey(800, 600)
    for y in range(600):
        rule.px[y] = [min(255, (x + y) * 255 // 1398) for x in range(800)]
    rule.save("SaveEf_m.png")
    fog_mask()

    window_skin(0, (16, 22, 48), (120, 150, 220), (50, 80, 160))
    window_skin(1, (0, 0, 0), (90, 90, 90), (70, 70, 90))
    window_skin(10, (40, 16, 30), (220, 140, 180), (140, 50, 100))
    scene_pictures()
    transition_pictures()
    question_pictures()
    shortcut_pictures()
    image_map()


def image_map():
    """The demo's image-map choice: three doors in a wall over a floor, a
    picture as large as the screen (a smaller one would leave the pages'
    old pictures showing below it), and the id mask that gives each door its
    region id (1, 2, 3) in its grey value."""
    pic, ids = Canvas(800, 600, (24, 30, 52)), Grey(800, 360)
    pic.rect(0, 300, 800, 600, (46, 38, 44))
    pic.rect(0, 300, 800, 306, (70, 58, 62))
    for k, (x0, colour, label) in enumerate(((60, (170, 80, 80), "RED"), (300, (80, 150, 90), "GREEN"),
                                             (540, (80, 100, 180), "BLUE"))):
        pic.rect(x0, 120, x0 + 200, 300, colour, radius=12)
        pic.rect(x0 + 150, 200, x0 + 164, 214, (230, 210, 120))
        text(pic, x0 + 100 - text_width(label) // 2, 132, label, (250, 250, 250))
        ids.rect(x0, 120, x0 + 200, 300, k + 1)
    pic.save("imap.png")
    ids.save("imap_m.png")
    # The door marks hang on a picture layer, placed from its corner: an
    # empty picture at the screen's top left makes their places screen places.
    Canvas(8, 8).save("corner.png")
    Grey(8, 8).save("corner_m.png")


def scene_pictures():
    """The demo scene: a background wider and taller than the screen, two
    characters, an animated lantern and a small mark, each with its mask."""
    rnd = random.Random(11)
    sky = Canvas(1200, 800)
    for y in range(800):
        t = y / 799
        row = [int(20 + 60 * t), int(24 + 90 * t), int(70 + 120 * t)]
        sky.px[y] = [list(row) for _ in range(1200)]
    for _ in range(260):
        x, y = rnd.randrange(1200), rnd.randrange(420)
        v = rnd.choice((180, 220, 255))
        sky.rect(x, y, x + 2, y + 2, (v, v, min(255, v + 20)))
    sky.rect(880, 90, 1000, 210, (250, 240, 200), radius=60)
    for x in range(1200):
        top = int(560 + 60 * math.sin(x / 130.0) + 30 * math.sin(x / 47.0))
        for y in range(top, 800):
            sky.px[y][x] = [30 + (y - top) // 6, 60 + (x // 40 % 2) * 12, 40]
    sky.save("sky.png")
    # The save thumbnail's censor: the moon turns white there.
    censor = Grey(1200, 800)
    censor.rect(880, 90, 1000, 210, 255, radius=60)
    censor.save("sky_mos.png")

    for name, body, trim in (("chara_a", (200, 70, 90), (250, 210, 120)), ("chara_b", (70, 120, 210), (230, 230, 240))):
        pic, mask = Canvas(200, 360), Grey(200, 360)
        for y in range(360):
            for x in range(200):
                head = math.hypot(x - 100, y - 70) / 52
                torso = ((x - 100) / (60 + (y - 130) * 0.2)) ** 2 + ((y - 250) / 120) ** 2
                if head < 1:
                    pic.px[y][x] = [250, 220, 190]
                    mask.px[y][x] = 255 if head < 0.94 else int(255 * (1 - head) / 0.06)
                elif y > 120 and torso < 1:
                    pic.px[y][x] = list(trim) if abs(x - 100) < 8 else list(body)
                    mask.px[y][x] = 255 if torso < 0.9 else int(255 * (1 - torso) / 0.1)
        pic.rect(80, 60, 90, 72, (40, 30, 30))
        pic.rect(110, 60, 120, 72, (40, 30, 30))
        pic.save(name + ".png")
        mask.save(name + "_m.png")

    # The lantern: its body, then three flames laid over it as cels 1 to 3.
    lamp, lm = Canvas(120, 160, (60, 40, 30)), Grey(120, 160)
    lm.rect(20, 10, 100, 150, 255, radius=16)
    lamp.rect(30, 30, 90, 130, (90, 70, 40), radius=10)
    lamp.save("lamp.png")
    lm.save("lamp_m.png")
    for i, colour in enumerate(((255, 200, 80), (255, 150, 60), (255, 240, 160))):
        flame = Canvas(40, 60, (90, 70, 40))
        r = 14 + 3 * i
        for y in range(60):
            for x in range(40):
                d = math.hypot((x - 19.5) / r, (y - 36) / (r * 1.6))
                if d < 1:
                    flame.px[y][x] = [colour[0], int(colour[1] * (1 - 0.3 * d)), int(colour[2] * (1 - d))]
        flame.save("lamp_f%d.png" % (i + 1))

    face("face_a", (250, 220, 190), (90, 50, 40), (40, 30, 30))

    mark, mm = Canvas(40, 40, (255, 230, 90)), Grey(40, 40)
    for y in range(40):
        for x in range(40):
            a = math.atan2(y - 19.5, x - 19.5)
            r = math.hypot(x - 19.5, y - 19.5)
            if r < 10 + 8 * abs(math.cos(2.5 * a)):
                mm.px[y][x] = 255
    mark.save("mark.png")
    mm.save("mark_m.png")
    frame_pictures()


class Rgba(Canvas):
    """A picture with alpha, for the chip layer's containers."""

    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        super().__init__(w, h, fill)

    def label(self, x, y, s, colour, scale):
        for ch in s:
            for dy, row in enumerate(FONT[ch].split()):
                for dx, bit in enumerate(row):
                    if bit == "1":
                        self.rect(x + dx * scale, y + dy * scale, x + (dx + 1) * scale, y + (dy + 1) * scale, colour)
            x += 6 * scale

    def save(self, name):
        write_png(name, self.w, self.h, [[v for p in row for v in p] for row in self.px], alpha=True)


def transition_pictures():
    """What the demo's transitions need: a second background, a rule image for
    the rule-image wipe, and the chip layer's 3D yes/no boxes with their filter."""
    room = Canvas(800, 600)
    for y in range(600):
        wall = (150 - y // 8, 120 - y // 10, 100 - y // 12) if y < 420 else (90 - (y - 420) // 6, 60, 40)
        room.px[y] = [list(wall) for _ in range(800)]
    room.rect(470, 90, 710, 300, (40, 50, 90), radius=6)
    room.rect(480, 100, 700, 290, (70, 110, 170), radius=4)
    room.rect(586, 100, 594, 290, (40, 50, 90))
    room.rect(480, 191, 700, 199, (40, 50, 90))
    room.rect(90, 380, 330, 400, (110, 70, 40))
    for x in (110, 300):
        room.rect(x, 400, x + 14, 500, (90, 55, 30))
    room.save("room.png")

    # The rule image: a clock hand sweeping round the centre.
    wipe = Grey(800, 600)
    for y in range(600):
        wipe.px[y] = [int((math.atan2(x - 399.5, 299.5 - y) + math.pi) / (2 * math.pi) * 255.99) for x in range(800)]
    wipe.save("wipe_m.png")

    Rgba(256, 256, (6, 8, 20, 150)).save("yesno3d_filter.png")
    questions = {1: "OVERWRITE?", 2: "BACK TO TITLE?", 3: "QUIT?", 4: "BACK TO TITLE?", 5: "LOAD?", 6: "LOAD?",
                 7: "RESET?"}
    for kind, question in questions.items():
        box = Rgba(404, 274)
        box.rect(0, 0, 404, 274, (150, 180, 240, 255), radius=18)
        box.rect(4, 4, 400, 270, (18, 26, 58, 235), radius=15)
        box.label((404 - 18 * len(question) + 3) // 2, 70, question, (240, 240, 250, 255), 3)
        box.save("yesno3d_box%d.png" % kind)
    for name, word, face, edge in (("yes", "YES", (40, 70, 140, 255), (150, 180, 240, 255)),
                                   ("no", "NO", (40, 70, 140, 255), (150, 180, 240, 255)),
                                   ("yes_sel", "YES", (230, 190, 70, 255), (255, 240, 180, 255)),
                                   ("no_sel", "NO", (230, 190, 70, 255), (255, 240, 180, 255))):
        button = Rgba(160, 56)
        button.rect(0, 0, 160, 56, edge, radius=12)
        button.rect(3, 3, 157, 53, face, radius=10)
        button.label((160 - 18 * len(word) + 3) // 2, 18, word, (255, 255, 255, 255), 3)
        button.save("yesno3d_%s.png" % name)


def question_pictures():
    """The yes/no question of each type (its box, the yes and no buttons,
    both highlighted), their masks and the hit mask of the two buttons; the
    pointer glides to (338, 343) on the screen, over "yes"."""
    questions = {1: "OVERWRITE?", 2: "BACK TO TITLE?", 3: "QUIT?", 4: "BACK TO TITLE?", 5: "LOAD?",
                 6: "LOAD QUICK SAVE?", 7: "RESET SETTINGS?"}
    for kind, question in questions.items():
        box = Rgba(404, 274)
        box.rect(0, 0, 404, 274, (150, 180, 240, 255), radius=18)
        box.rect(4, 4, 400, 270, (18, 26, 58, 235), radius=15)
        box.label((404 - 18 * len(question) + 3) // 2, 70, question, (240, 240, 250, 255), 3)
        write_png("yesno_box%d.png" % kind, 404, 274, [[v for p in row for v in p[:3]] for row in box.px])
    bm = Grey(404, 274)
    bm.rect(0, 0, 404, 274, 235, radius=18)
    bm.save("yesno_box_m.png")
    for name, word, face, edge in (("yes", "YES", (40, 70, 140), (150, 180, 240)),
                                   ("no", "NO", (40, 70, 140), (150, 180, 240)),
                                   ("yes_sel", "YES", (230, 190, 70), (255, 240, 180)),
                                   ("no_sel", "NO", (230, 190, 70), (255, 240, 180))):
        button = Rgba(150, 56)
        button.rect(0, 0, 150, 56, edge + (255,), radius=12)
        button.rect(3, 3, 147, 53, face + (255,), radius=10)
        button.label((150 - 18 * len(word) + 3) // 2, 18, word, (255, 255, 255, 255), 3)
        write_png("yesno_%s.png" % name, 150, 56, [[v for p in row for v in p[:3]] for row in button.px])
    km = Grey(150, 56)
    km.rect(0, 0, 150, 56, 255, radius=12)
    km.save("yesno_button_m.png")
    hit = Grey(404, 274)
    hit.rect(37, 170, 187, 226, 1, radius=12)
    hit.rect(217, 170, 367, 226, 2, radius=12)
    hit.save("yesnoip_m.png")


# The shortcut menu's items: id, label, place.
SHORTCUT_ITEMS = [(1, "SCREEN", 60, 220), (2, "TEXT", 200, 220), (3, "SOUND", 340, 220), (4, "SAVE", 480, 220),
                  (5, "LOAD", 620, 220), (6, "BACK", 340, 330), (7, "TITLE", 480, 330), (8, "QUIT", 620, 330)]


def shortcut_pictures():
    """The shortcut menu: its backdrop over the game, each item plain and
    lit, item 6 greyed for the title screen; their masks (the backdrop's
    first), and the id mask of the items over the whole screen."""
    back = Canvas(800, 600, (8, 10, 24))
    back.rect(40, 150, 760, 420, (150, 180, 240), radius=18)
    back.rect(44, 154, 756, 416, (18, 26, 58), radius=15)
    text(back, 400 - text_width("MENU") // 2, 170, "MENU", (240, 240, 250))
    back.save("shortcut_bg.png")
    bm = Grey(800, 600, 110)
    bm.rect(40, 150, 760, 420, 235, radius=18)
    bm.save("shortcut_bg_m.png")
    ids = Grey(800, 600)
    for item, word, x, y in SHORTCUT_ITEMS:
        for state, face, edge in (("", (40, 70, 140), (150, 180, 240)), ("_lit", (230, 190, 70), (255, 240, 180)),
                                  ("_off", (50, 54, 64), (90, 94, 104))):
            if state == "_off" and item != 6:
                continue
            button = Rgba(120, 60)
            button.rect(0, 0, 120, 60, edge + (255,), radius=10)
            button.rect(3, 3, 117, 57, face + (255,), radius=8)
            button.label((120 - 12 * len(word) + 2) // 2, 23, word, (255, 255, 255, 255), 2)
            write_png("shortcut%d%s.png" % (item, state), 120, 60, [[v for p in row for v in p[:3]] for row in button.px])
        ids.rect(x, y, x + 120, y + 60, item, radius=10)
    item_mask = Grey(120, 60)
    item_mask.rect(0, 0, 120, 60, 255, radius=10)
    item_mask.save("shortcut_item_m.png")
    ids.save("shortip_m.png")


def frame_pictures():
    """What the screen's decorations need: the sepia full-screen frame, the
    television's frame of four bands, and the overlay picture, a signal lamp
    the script lays over everything."""
    sep, sm = Canvas(800, 600), Grey(800, 600)
    for y in range(600):
        for x in range(800):
            d = math.hypot((x - 399.5) / 400, (y - 299.5) / 300)
            sep.px[y][x] = [int(120 - 40 * d), int(88 - 32 * d), int(52 - 24 * d)]
            sm.px[y][x] = max(0, min(235, int((d - 0.72) / 0.42 * 235)))
    for inset in (10, 16):
        sep.rect(inset, inset, 800 - inset, inset + 2, (200, 170, 110))
        sep.rect(inset, 598 - inset, 800 - inset, 600 - inset, (200, 170, 110))
        sep.rect(inset, inset, inset + 2, 600 - inset, (200, 170, 110))
        sep.rect(798 - inset, inset, 800 - inset, 600 - inset, (200, 170, 110))
        sm.rect(inset, inset, 800 - inset, inset + 2, 255)
        sm.rect(inset, 598 - inset, 800 - inset, 600 - inset, 255)
        sm.rect(inset, inset, inset + 2, 600 - inset, 255)
        sm.rect(798 - inset, inset, 800 - inset, 600 - inset, 255)
    sep.save("sepfrm.png")
    sm.save("sepfrm_m.png")

    tv, tm = Canvas(800, 600), Grey(800, 600)
    for y in range(600):
        for x in range(800):
            v = 26 + (x * 7 + y * 3) % 9
            tv.px[y][x] = [v, v, v + 4]
    for band in ((0, 0, 800, 38), (0, 528, 800, 600), (0, 38, 18, 528), (782, 38, 800, 528)):
        tm.rect(*band, 255)
    tv.rect(30, 14, 42, 26, (230, 40, 40), radius=5)
    text(tv, 50, 16, "REC", (230, 230, 230))
    text(tv, 700, 556, "CH", (120, 220, 120))
    tv.save("tvfrm.png")
    tm.save("tvfrm_m.png")

    signal, gm = Canvas(72, 180, (28, 30, 36)), Grey(72, 180)
    gm.rect(0, 0, 72, 180, 255, radius=12)
    for i, colour in enumerate(((230, 60, 50), (240, 190, 40), (60, 210, 120))):
        cy = 32 + 58 * i
        for y in range(cy - 22, cy + 23):
            for x in range(14, 59):
                d = math.hypot(x - 35.5, y - cy) / 21
                if d <= 1:
                    k = 1 - 0.45 * d
                    signal.px[y][x] = [int(c * k) for c in colour]
    signal.save("signal.png")
    gm.save("signal_m.png")


if __name__ == "__main__":
    main()
