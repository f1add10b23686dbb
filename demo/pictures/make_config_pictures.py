#!/usr/bin/env python3
"""Draws the demo's configuration screen as PNG sources (run once; the PNGs
are committed in png/config beside frames.txt). config_screen.cmake turns
them into "cfgbg.yip" (92 frames), "cfgbg.msk" (the background's alpha, then
one alpha per frame after it) and the three button masks "cfg_p1m.msk" to
"cfg_p3m.msk". Standard library only."""
import os

import make_pictures as mp

OUT = os.path.join(mp.OUT, "config")
os.makedirs(OUT, exist_ok=True)

DIGITS = {
    "0": "01110 10001 10011 10101 11001 10001 01110", "1": "00100 01100 00100 00100 00100 00100 01110",
    "2": "01110 10001 00001 00010 00100 01000 11111", "3": "11110 00001 00001 01110 00001 00001 11110",
    "4": "00010 00110 01010 10010 11111 00010 00010", "5": "11111 10000 11110 00001 00001 10001 01110",
    "J": "00111 00010 00010 00010 00010 10010 01100", "Z": "11111 00001 00010 00100 01000 10000 11111",
    "-": "00000 00000 00000 11111 00000 00000 00000", "<": "00010 00100 01000 10000 01000 00100 00010",
    ">": "01000 00100 00010 00001 00010 00100 01000", ".": "00000 00000 00000 00000 00000 01100 01100",
    "'": "00100 00100 01000 00000 00000 00000 00000", ":": "00000 01100 01100 00000 01100 01100 00000",
    ",": "00000 00000 00000 00000 01100 00100 01000",
}
mp.FONT.update(DIGITS)

BG = (34, 40, 64)
PANEL = (48, 58, 92)
LABEL = (200, 210, 235)
NORMAL = (66, 80, 124)
HOVER = (112, 144, 206)
FORCE = (226, 150, 60)
DIM = (44, 46, 58)
OUTLINE = (150, 166, 214)
UNAVAILABLE = (110, 110, 120)
NOTE = (150, 160, 190)

frames = {}  # frame number -> (file, x, y)


def rgb(name, w, h, fill):
    return mp.Canvas(w, h, fill), name


def save(frame, canvas, name, x, y, alpha=255, mask=None):
    canvas.save(os.path.join("config", name + ".png"))
    m = mask or mp.Grey(canvas.w, canvas.h, alpha)
    m.save(os.path.join("config", name + "_m.png"))
    frames[frame] = (name, x, y)


def centred(c, x0, y0, x1, y1, s, colour):
    mp.text(c, x0 + (x1 - x0 - mp.text_width(s)) // 2, y0 + (y1 - y0 - 7) // 2, s, colour)


# ---- Common buttons 101..110 (frames 1..21) -----------------------------------------
COMMON = [("SCREEN", 40, 24, 120), ("TEXT", 170, 24, 120), ("SOUND", 300, 24, 120), ("SAVE", 470, 24, 95),
          ("LOAD", 575, 24, 95), ("MENU", 680, 24, 95), ("RESET", 150, 548, 120), ("BACK", 280, 548, 120),
          ("TITLE", 410, 548, 120), ("QUIT", 540, 548, 120)]
COMMON_RECTS = {}
for i, (label, x, y, w) in enumerate(COMMON):
    COMMON_RECTS[101 + i] = (x, y, x + w, y + 30)
    for state, colour in ((1, NORMAL), (2, HOVER)):
        c = mp.Canvas(w, 30, colour)
        centred(c, 0, 0, w, 30, label, LABEL if state == 1 else (255, 255, 255))
        m = mp.Grey(w, 30, 0)
        m.rect(0, 0, w, 30, 255, radius=6)
        save(2 * i + state, c, "common%d_%d" % (101 + i, state), x, y, mask=m)
# Frame 21 stands for button 108 while the script opened the screen, and the
# demo's script opens it only on the title, where saving is refused as well
# (the title's shortcut menu and load screen open it as the script would):
# the frame reaches from the back tab up to the save tab and shows both
# unavailable, its alpha clear everywhere else.
BY_SCRIPT = (280, 24)  # the back tab's left, the save tab's top
BY_SCRIPT_TABS = [(COMMON_RECTS[104], "SAVE"), (COMMON_RECTS[108], "BACK")]
bw = max(r[2] for r, _ in BY_SCRIPT_TABS) - BY_SCRIPT[0]
bh = max(r[3] for r, _ in BY_SCRIPT_TABS) - BY_SCRIPT[1]
c = mp.Canvas(bw, bh, (0, 0, 0))
m = mp.Grey(bw, bh, 0)
for (x0, y0, x1, y1), label in BY_SCRIPT_TABS:
    x0, y0, x1, y1 = x0 - BY_SCRIPT[0], y0 - BY_SCRIPT[1], x1 - BY_SCRIPT[0], y1 - BY_SCRIPT[1]
    c.rect(x0, y0, x1, y1, DIM)
    centred(c, x0, y0, x1, y1, label, UNAVAILABLE)
    m.rect(x0, y0, x1, y1, 255, radius=6)
save(21, c, "by_script", *BY_SCRIPT, mask=m)

# ---- Background (frame 0) -----------------------------------------------------------
bg = mp.Canvas(800, 600, BG)
bg.rect(20, 70, 780, 540, (40, 48, 76), radius=10)
save(0, bg, "bg", 0, 0, alpha=232)

# ---- The pages: panels, state frames, ids --------------------------------------------
ids = {0: mp.Grey(800, 600, 0), 1: mp.Grey(800, 600, 0), 2: mp.Grey(800, 600, 0)}
for page in range(3):
    for i, rect in COMMON_RECTS.items():
        ids[page].rect(*rect, i)


def state_frames(first, size, place, buttons, page, extra=None):
    """Normal, hovered and in-force frames of one page: each button a box with its label."""
    w, h = size
    for state, colour in enumerate((NORMAL, HOVER, FORCE)):
        c = mp.Canvas(w, h, (0, 0, 0))
        m = mp.Grey(w, h, 0)
        for (bid, (x0, y0, x1, y1), label) in buttons:
            c.rect(x0, y0, x1, y1, colour)
            m.rect(x0, y0, x1, y1, 255, radius=4)
            if label:
                centred(c, x0, y0, x1, y1, label, (255, 255, 255) if state else LABEL)
        if extra:
            extra(c, m, state)
        save(first + state, c, "p%d_state%d" % (page + 1, state), *place, mask=m)
    for (bid, (x0, y0, x1, y1), label) in buttons:
        ids[page].rect(place[0] + x0, place[1] + y0, place[0] + x1, place[1] + y1, bid)


def outlined(c, m, x0, y0, x1, y1, s, fill, ink):
    """A button without state pictures, outlined to set it apart from the
    buttons that have them, at (x0, y0)-(x1, y1) of the canvas."""
    c.rect(x0, y0, x1, y1, OUTLINE, radius=4)
    c.rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill, radius=3)
    centred(c, x0, y0, x1, y1, s, ink)
    m.rect(x0, y0, x1, y1, 255, radius=4)


def panel(frame, page, labels, links=(), hole=None, notes=(), draw=None):
    """A page's panel: its row labels, the buttons that have no state
    pictures (drawn here whole, so at rest they never show an option in
    force), notes in a paler ink, and a hole where a picture drawn before it
    is to be seen whole; `draw` adds to it in the panel's own coordinates."""
    c = mp.Canvas(760, 470, PANEL)
    m = mp.Grey(760, 470, 0)
    m.rect(0, 0, 760, 470, 150, radius=8)
    if draw:
        draw(c, m)
    if hole:
        x, y, w, h = hole
        m.rect(x - 20, y - 70, x - 20 + w, y - 70 + h, 0)
    for (x, y, s), ink in [(t, LABEL) for t in labels] + [(t, NOTE) for t in notes]:
        mp.text(c, x - 20, y - 70, s, ink)
        m.rect(x - 22, y - 72, x - 20 + mp.text_width(s) + 2, y - 61, 255)
    for (bid, (x0, y0, x1, y1), s) in links:
        outlined(c, m, x0 - 20, y0 - 70, x1 - 20, y1 - 70, s, NORMAL, LABEL)
        ids[page].rect(x0, y0, x1, y1, bid)
    save(frame, c, "panel%d" % (page + 1), 20, 70, mask=m)


# Page 1: screen and system. The aspect (3-6) and window style (7, 8)
# buttons have no state pictures: the panel carries them, in the two rows
# below the others.
P1 = (330, 110)
P1_BUTTONS = [
    (1, (0, 0, 90, 28), "WINDOW"), (2, (108, 0, 266, 28), "FULL SCREEN"), (9, (0, 38, 80, 66), "NORMAL"),
    (10, (98, 38, 178, 66), "FAST"), (11, (196, 38, 276, 66), "SKIP"), (14, (0, 76, 80, 104), "ON"),
    (15, (98, 76, 178, 104), "OFF"), (18, (0, 114, 80, 142), "AFTER 5 S"), (19, (98, 114, 178, 142), "AFTER 30 S"),
    (20, (196, 114, 276, 142), "NEVER"), (23, (0, 152, 122, 180), "HIDE WINDOW"), (24, (140, 152, 242, 180), "BACKLOG"),
    (25, (260, 152, 340, 180), "MINIMISE"), (12, (0, 190, 80, 218), "SHOW"), (13, (98, 190, 178, 218), "HIDE"),
    (16, (0, 228, 80, 256), "ASK"), (17, (98, 228, 178, 256), "NO"), (21, (0, 266, 80, 294), "PLAY"),
    (22, (98, 266, 178, 294), "PAUSE")]
state_frames(23, (340, 294), P1, P1_BUTTONS, 0)


def row(ids_labels, x, y, w=80, gap=18, h=28):
    """Panel buttons side by side from (x, y), in screen coordinates."""
    return [(bid, (x + i * (w + gap), y, x + i * (w + gap) + w, y + h), s) for i, (bid, s) in enumerate(ids_labels)]


# The screen lets no pointer onto the option in force and draws these rows
# no states: at rest they cannot show which option is in force. What the
# pointer lights is their description frames' doing (below), so the one that
# does not light up is the one in force, as the note under them says.
ASPECT_ROW = row([(3, "STRETCH"), (4, "BARS"), (5, "SIDE CUT"), (6, "UNSCALED")], P1[0], P1[1] + 304)
STYLE_ROW = row([(7, "NORMAL"), (8, "SIMPLE")], P1[0], P1[1] + 342)
panel(22, 0, [(60, 120, "DISPLAY"), (60, 158, "EFFECTS"), (60, 196, "CURSOR GLIDE"), (60, 234, "CURSOR HIDE"),
              (60, 272, "RIGHT BUTTON"), (60, 310, "SKIP ICON"), (60, 348, "QUESTIONS"), (60, 386, "INACTIVE"),
              (60, 424, "ASPECT"), (60, 462, "WINDOW STYLE")],
      ASPECT_ROW + STYLE_ROW, notes=[(P1[0], P1[1] + 377, "THE ONE IN USE DOES NOT LIGHT UP WHEN POINTED AT")])

# Page 2: text.
P2 = (180, 110)
P2_BUTTONS = [
    (1, (103, 0, 183, 29), "SLOW"), (2, (194, 0, 274, 29), "2"), (3, (284, 0, 365, 29), "3"),
    (4, (376, 0, 456, 29), "4"), (5, (467, 0, 547, 29), "FAST"), (7, (0, 76, 91, 104), "STANDARD"),
    (8, (102, 76, 182, 104), "CHOSEN"), (9, (188, 108, 206, 126), None), (10, (188, 173, 206, 191), None),
    (11, (0, 203, 91, 231), "READ"), (12, (102, 203, 182, 231), "ALL"), (14, (0, 272, 81, 300), "ON"),
    (15, (92, 272, 172, 300), "OFF"), (16, (348, 272, 429, 300), "ON"), (17, (440, 272, 520, 300), "OFF")]


# The font list: the screen draws the face in use at the top of its list and
# the two before it below, and takes no click on a name: the next face (9)
# and the one before (10) are chosen with the two arrows beside the list,
# which scroll it like a list's own arrows, up and down.
def arrows(c, m, state):
    ink = (255, 255, 255) if state else LABEL
    for (bid, (x0, y0, x1, y1), _) in P2_BUTTONS:
        if bid not in (9, 10):
            continue
        for k in range(6):
            y = y0 + 6 + k if bid == 9 else y1 - 7 - k
            c.rect(x0 + 9 - k - 1, y, x0 + 9 + k + 1, y + 1, ink)


state_frames(27, (547, 301), P2, P2_BUTTONS, 1, arrows)
FONT_LIST = (84, 218, 362, 301)  # the face names' place (the preview's left end), to the arrows
FACE_ROW = 25  # the names stand 25 pixels apart from y 223, the one in use first


def font_list(c, m):
    x0, y0, x1, y1 = FONT_LIST[0] - 20, FONT_LIST[1] - 70, FONT_LIST[2] - 20, FONT_LIST[3] - 70
    c.rect(x0, y0, x1, y1, OUTLINE, radius=4)
    c.rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, (36, 44, 72), radius=3)
    c.rect(x0 + 2, y0 + 3, x1 - 2, y0 + 3 + FACE_ROW, (70, 86, 140), radius=3)  # the face in use
    m.rect(x0, y0, x1, y1, 255, radius=4)


panel(26, 1, [(60, 120, "TEXT SPEED"), (60, 160, "WINDOW ALPHA"), (60, 196, "FONT"), (60, 323, "SKIP"),
              (440, 327, "AUTO WAIT"), (60, 392, "SKIP AFTER CHOICE"), (390, 392, "AUTO AFTER CHOICE")],
      notes=[(P2[0] + 194, P2[1] + 87, "WITH CHOSEN, THE ARROWS PICK THE FONT")], draw=font_list)
TRACK_TEXT = (283, 160)
for state, colour in ((0, (90, 100, 140)), (1, (150, 170, 220))):
    c = mp.Canvas(430, 174, (0, 0, 0))
    m = mp.Grey(430, 174, 0)
    for (x0, y0, x1, y1) in ((0, 0, 166, 9), (264, 165, 430, 174)):
        c.rect(x0, y0, x1, y1, colour)
        m.rect(x0, y0, x1, y1, 255, radius=4)
    save(30 + state, c, "p2_track%d" % state, *TRACK_TEXT, mask=m)
# Each slider's row: from its knob's place at the first step to its track's end.
ids[1].rect(TRACK_TEXT[0] - 11, TRACK_TEXT[1], TRACK_TEXT[0] + 166, TRACK_TEXT[1] + 20, 6)
ids[1].rect(TRACK_TEXT[0] + 252, TRACK_TEXT[1] + 164, TRACK_TEXT[0] + 430, TRACK_TEXT[1] + 184, 13)
knob = mp.Canvas(20, 20, (240, 240, 250))
km = mp.Grey(20, 20, 0)
km.rect(0, 0, 20, 20, 255, radius=9)
save(32, knob, "p2_knob", TRACK_TEXT[0] - 10, TRACK_TEXT[1] - 5, mask=km)

# Page 3: sound. The buttons' frame stands left of the sliders' origin by
# more than the buttons' width, so that no slider's row, which reaches from
# its track's start to its knob's end, runs over a button: the on and off
# buttons end before the volume tracks begin and the cast's buttons before
# the cast's volume. The pan buttons (18, 19) and the system voice (38)
# have no state pictures: the panel carries them.
P3 = (44, 100)
SHEET = (300, 110)  # frame 40: the sliders' origin
TRACKS3 = (SHEET[0] + 4, SHEET[1] + 5)
CELLS = [(0, 229), (72, 229), (144, 229), (216, 229), (288, 229), (0, 252), (72, 252), (144, 252), (216, 252),
         (288, 252), (0, 275), (144, 275), (288, 275), (0, 298), (144, 298), (288, 298)]
SELECT = [(18, 227, 51, 245), (87, 227, 105, 245), (159, 227, 194, 245), (236, 227, 270, 245), (305, 227, 340, 245),
          (18, 250, 50, 268), (87, 250, 120, 268), (159, 250, 194, 268), (236, 250, 270, 268), (305, 250, 340, 268),
          (18, 273, 110, 291), (159, 273, 250, 291), (305, 273, 381, 291), (18, 297, 110, 314), (159, 297, 250, 314),
          (305, 297, 340, 314)]
NAMES = "ABCDEFGHIKLMNOPQ"
P3_BUTTONS = [
    (1, (193, 0, 273, 28), "ON"), (2, (284, 0, 364, 28), "OFF"), (4, (148, 37, 197, 57), "ON"),
    (5, (204, 37, 253, 57), "OFF"), (7, (148, 65, 197, 85), "ON"), (8, (204, 65, 253, 85), "OFF"),
    (10, (148, 93, 197, 113), "ON"), (11, (204, 93, 253, 113), "OFF"), (13, (148, 120, 197, 141), "ON"),
    (14, (204, 120, 253, 141), "OFF"), (16, (233, 157, 313, 185), "STOP"), (17, (324, 157, 404, 185), "PLAY ON")]
P3_BUTTONS += [(39 + i, r, NAMES[i] if r[2] - r[0] < 40 else "CAST " + NAMES[i]) for i, r in enumerate(SELECT)]


def cells(c, m, state):
    for (x, y) in CELLS:
        if state == 2:
            c.rect(x + 2, y + 2, x + 11, y + 12, (120, 230, 140))
            m.rect(x + 2, y + 2, x + 11, y + 12, 255)
        else:
            c.rect(x, y, x + 13, y + 14, (20, 24, 40))
            c.rect(x + 1, y + 1, x + 12, y + 13, (90, 100, 140))
            m.rect(x, y, x + 13, y + 14, 255)


state_frames(34, (404, 314), P3, P3_BUTTONS, 2, cells)
for l, (x, y) in enumerate(CELLS):
    ids[2].rect(P3[0] + x, P3[1] + y, P3[0] + x + 13, P3[1] + y + 14, 20 + l)
# The selected cast's picture stands at the right, seen through a hole in the panel.
CAST_PICTURE = (600, 140, 180, 150)
panel(33, 2, [(60, 111, "SYSTEM VOLUME"), (60, 144, "MUSIC"), (60, 172, "EFFECTS"), (60, 200, "OTHER"),
              (60, 227, "VOICES"), (60, 268, "VOICE ON CLICK"), (60, 303, "VOICE PLACE"),
              (460, 384, "CAST VOLUME")],
      row([(18, "PAN"), (19, "NO PAN")], P3[0] + 233, P3[1] + 192, gap=11)
      + row([(38, "SYSTEM VOICE")], 460, 342, w=96), hole=CAST_PICTURE,
      notes=[(460, P3[1] + 203, "POINT AT ONE: IF NOT IN USE, IT SAYS SO BELOW")])
for state, colour in ((0, (60, 62, 74)), (1, (90, 100, 140)), (2, (150, 170, 220))):
    c = mp.Canvas(326, 296, (0, 0, 0))
    m = mp.Grey(326, 296, 0)
    for (x0, y0, x1, y1) in ((136, 0, 302, 9), (0, 33, 166, 42), (0, 61, 166, 70), (0, 89, 166, 98),
                             (0, 117, 166, 126), (160, 287, 326, 296)):
        c.rect(x0, y0, x1, y1, colour)
        m.rect(x0, y0, x1, y1, 255, radius=4)
    save(37 + state, c, "p3_track%d" % state, *TRACKS3, mask=m)
sheet = mp.Canvas(178, 306, (0, 0, 0))
sm = mp.Grey(178, 306, 0)
for (x, y, h) in [(130, 0, 20), (158, 286, 20)] + [(0, 33 + 27 * r, 22) for r in range(4)]:
    sheet.rect(x, y, x + 20, y + h, (240, 240, 250))
    sm.rect(x, y, x + 20, y + h, 255, radius=9)
save(40, sheet, "p3_knobs", *SHEET, mask=sm)
# Each slider's row: from its knob's place at the first step to its end.
ids[2].rect(SHEET[0] + 119, SHEET[1], SHEET[0] + 306, SHEET[1] + 20, 3)
for r in range(4):
    ids[2].rect(SHEET[0], SHEET[1] + 33 + 27 * r, SHEET[0] + 176, SHEET[1] + 53 + 27 * r, 6 + 3 * r)
ids[2].rect(SHEET[0] + 148, SHEET[1] + 286, SHEET[0] + 334, SHEET[1] + 306, 37)

# The characters' pictures (frames 41..55; frame 56 is also the first
# description): a figure in the character's colour.
for ch in range(16):
    hue = [(200, 120, 120), (120, 200, 140), (120, 150, 220), (220, 200, 110)][ch % 4]
    x, y, w, h = CAST_PICTURE
    c = mp.Canvas(w, h, (0, 0, 0))
    m = mp.Grey(w, h, 0)
    shade = tuple(max(0, v - 20 * (ch // 4)) for v in hue)
    c.rect(60, 10, 120, 70, shade)
    m.rect(60, 10, 120, 70, 255, radius=28)
    c.rect(40, 72, 140, 150, shade)
    m.rect(40, 72, 140, 150, 255, radius=16)
    centred(c, 40, 100, 140, 120, "CAST " + NAMES[ch], (20, 20, 30))
    if ch < 15:
        save(41 + ch, c, "cast%d" % ch, x, y, mask=m)

# ---- Descriptions (frames 56..91) --------------------------------------------------------
DESCRIPTIONS = [
    "PLAY IN A WINDOW", "PLAY ON THE WHOLE SCREEN",
    "STRETCH, NOT IN USE: THE PICTURE FILLS THE WHOLE SCREEN",
    "BARS, NOT IN USE: THE PICTURE KEEPS 4:3, WITH BLACK BARS AROUND IT",
    "SIDE CUT, NOT IN USE: THE PICTURE KEEPS 4:3 AND FILLS THE SCREEN, ITS LONG SIDE CUT",
    "UNSCALED, NOT IN USE: THE PICTURE AT ITS OWN SIZE IN THE MIDDLE",
    "THE WINDOW IS SIMPLE NOW. NORMAL: THE MESSAGE WINDOW IN ITS NORMAL STYLE",
    "THE WINDOW IS NORMAL NOW. SIMPLE: THE MESSAGE WINDOW IN ITS SIMPLE STYLE",
    "EFFECTS PLAY WHOLE", "EFFECTS PLAY FAST", "EFFECTS ARE SKIPPED", "SHOW THE SKIP AND AUTO ICONS",
    "THE POINTER GLIDES ONTO EACH QUESTION", "ASK BEFORE SAVING OVER OR QUITTING",
    "HIDE A STILL POINTER AFTER 5 OR 30 SECONDS, OR NEVER", "KEEP PLAYING WHILE ANOTHER WINDOW IS IN FRONT",
    "PAUSE WHILE ANOTHER WINDOW IS IN FRONT", "THE RIGHT BUTTON HIDES THE WINDOW, OPENS THE BACKLOG OR MINIMISES",
    "HOW FAST THE TEXT APPEARS", "HOW CLEAR THE MESSAGE WINDOW IS", "THE STANDARD FONT",
    "THE FONT CHOSEN WITH THE ARROWS", "SKIP ONLY READ TEXT", "SKIP ALL TEXT", "SKIP GOES ON AFTER A CHOICE",
    "HOW LONG AUTO WAITS", "AUTO GOES ON AFTER A CHOICE", "THE COMPUTER'S OWN VOLUME", "MUSIC", "SOUND EFFECTS",
    "OTHER SOUNDS", "ALL VOICES", "WHEN THE TEXT GOES ON, THE VOICE STOPS OR PLAYS ON",
    "THIS ONE IS NOT IN USE. PAN: SOUNDS COME FROM WHERE THEY STAND. NO PAN: ALL FROM THE MIDDLE",
    "EACH CAST'S VOICE: A BOX SWITCHES IT ON OR OFF, A NAME PICKS ITS VOLUME", "THE VOICE OF THE SYSTEM"]
DESCRIBED = (40, 496, 760, 536)  # where every description stands


def description(frame, s, lit=()):
    """Frame `frame`: the text `s`, and over the panel the buttons of `lit`,
    (button, fill, ink) each, the frame reaching up to the highest of them."""
    top = min([DESCRIBED[1]] + [b[1][1] for b, _, _ in lit])
    w, h = DESCRIBED[2] - DESCRIBED[0], DESCRIBED[3] - top
    c = mp.Canvas(w, h, (26, 30, 48))
    m = mp.Grey(w, h, 0)
    band = DESCRIBED[1] - top
    m.rect(0, band, w, h, 230, radius=6)
    mp.text(c, 16, band + 16, s, (255, 230, 170))
    for (bid, (x0, y0, x1, y1), label), fill, ink in lit:
        outlined(c, m, x0 - DESCRIBED[0], y0 - top, x1 - DESCRIBED[0], y1 - top, label, fill, ink)
    save(frame, c, "desc%d" % frame, DESCRIBED[0], top, mask=m)


# The buttons the screen only describes: it shows the description of one
# only while the pointer is on it, which it never is on the option in force.
# So the aspect's description lights the button pointed at, as a hovered
# button lights; and pointing at one window style tells that the other is in
# force, which its description shows lit as in force beside it.
WHITE = (255, 255, 255)
LIT = {}
for b in ASPECT_ROW:
    LIT[b[0]] = [(b, HOVER, WHITE)]
for b, other in ((STYLE_ROW[0], STYLE_ROW[1]), (STYLE_ROW[1], STYLE_ROW[0])):
    LIT[b[0]] = [(b, HOVER, WHITE), (other, FORCE, WHITE)]
for i, s in enumerate(DESCRIPTIONS):
    frame = 56 + i
    description(frame, s, LIT.get(frame - 55, ()) if 58 <= frame <= 63 else ())  # ids 3..8 of page 1

for page in range(3):
    ids[page].save(os.path.join("config", "ids%d.png" % (page + 1)))

with open(os.path.join(OUT, "frames.txt"), "w") as f:
    for k in range(92):
        name, x, y = frames[k]
        f.write("%s %d %d\n" % (name, x, y))


def main():
    pass


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
