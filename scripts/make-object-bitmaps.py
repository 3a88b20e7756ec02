#!/usr/bin/env python3
"""Draws the client's object symbols and arrows as bitmap resources.

Writes client/frame/res/bitmaps/bNNN.bmp (16-colour pictures, monochrome masks: black shows
the picture, white is transparent) and client/frame/KalBitmaps.rc, which names each file under
its resource id. Run it again after changing a picture here; the files are kept in the
repository so that a build needs no Python.

    scripts/make-object-bitmaps.py [repository folder]
"""
import os
import struct
import sys

# The 16 colours of the pictures (the classic 16-colour palette).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, DARKRED, DARKGREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER, GREY, RED, GREEN, YELLOW, BLUE, \
    MAGENTA, CYAN, WHITE = range(16)
NONE = -1   # transparent


class Picture:
    def __init__(self, size, background=NONE):
        self.size = size
        self.px = [[background] * size for _ in range(size)]

    def set(self, x, y, colour):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.px[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, colour)

    def frame(self, x0, y0, x1, y1, colour):
        for x in range(x0, x1 + 1):
            self.set(x, y0, colour)
            self.set(x, y1, colour)
        for y in range(y0, y1 + 1):
            self.set(x0, y, colour)
            self.set(x1, y, colour)

    def disc(self, cx, cy, r, colour, ring=None):
        for y in range(self.size):
            for x in range(self.size):
                d = (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2
                if d <= r * r:
                    self.set(x, y, colour)
                    if ring is not None and d > (r - 1.2) ** 2:
                        self.set(x, y, ring)

    def pattern(self, rows, colours, dx=0, dy=0):
        """Draws a text pattern: one character a pixel, '.' left alone."""
        for y, row in enumerate(rows):
            for x, ch in enumerate(row):
                if ch in colours:
                    self.set(dx + x, dy + y, colours[ch])

    def inverted(self):
        """The form for a selected row: light on dark."""
        out = Picture(self.size)
        for y in range(self.size):
            for x in range(self.size):
                c = self.px[y][x]
                out.px[y][x] = NONE if c == NONE else (WHITE if c in (BLACK, NAVY, DARKRED, DARKGREEN, GREY, PURPLE, TEAL, OLIVE, BLUE) else NAVY)
        return out


def write_bmp(path, picture, mask=False):
    size = picture.size
    if mask:
        bits, colours = 1, [(0, 0, 0), (255, 255, 255)]
        value = lambda c: 1 if c == NONE else 0
    else:
        bits, colours = 4, PALETTE
        value = lambda c: WHITE if c == NONE else c
    stride = ((size * bits + 31) // 32) * 4
    rows = []
    for y in range(size - 1, -1, -1):   # bottom-up
        row = bytearray(stride)
        for x in range(size):
            v = value(picture.px[y][x])
            if bits == 4:
                row[x // 2] |= v << (4 if x % 2 == 0 else 0)
            else:
                row[x // 8] |= v << (7 - x % 8)
        rows.append(bytes(row))
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in colours)
    image = b"".join(rows)
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(image), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, size, size, 1, bits, 0, len(image), 2835, 2835, len(colours), 0)
    with open(path, "wb") as f:
        f.write(header + info + palette + image)


def mask_of(picture):
    return picture   # the mask marks every drawn pixel


# ---- the pictures -------------------------------------------------------------------------------

def member(size):
    p = Picture(size)
    if size == 16:
        p.disc(8, 5, 3.2, BLUE, BLACK)
        p.pattern(["...BBBBBBBBBB...", "..BCCCCCCCCCCB..", ".BCCCCCCCCCCCCB.", ".BCCCCCCCCCCCCB.",
                   ".BBBBBBBBBBBBBB."], {"B": BLACK, "C": BLUE}, 0, 10)
    else:
        p.pattern(["..BBBB..", "..BCCB..", "..BBBB..", ".BBBBBB.", "BCCCCCCB", "BBBBBBBB"],
                  {"B": BLACK, "C": BLUE}, 0, 1)
    return p


def reminder(size):
    p = Picture(size)
    if size == 16:
        p.pattern(["......BB........", ".....BYYB.......", "....BYYYYB......", "...BYYYYYYB.....",
                   "...BYYYYYYB.....", "...BYYYYYYB.....", "..BYYYYYYYYB....", "..BYYYYYYYYB....",
                   ".BYYYYYYYYYYB...", ".BBBBBBBBBBBB...", ".....BBB........"],
                  {"B": BLACK, "Y": YELLOW}, 1, 2)
    else:
        p.pattern(["...BB...", "..BYYB..", ".BYYYYB.", ".BYYYYB.", "BYYYYYYB", "BBBBBBBB", "...BB..."],
                  {"B": BLACK, "Y": YELLOW}, 0, 0)
    return p


def recurrence(size):
    p = Picture(size)
    if size == 16:
        p.pattern(["....GGGGGG......", "..GG......GG.G..", ".G..........GG..", ".G.........GGG..",
                   "G..........GGGG.", "G...............", "G...............", "...............G",
                   "...............G", ".GGGG..........G", "..GGG.........G.", "..GG..........G.",
                   "..G.GG......GG..", "......GGGGGG...."], {"G": DARKGREEN}, 0, 1)
    else:
        p.pattern(["..GGGG.G", ".G....GG", "G....GGG", "G.......", ".......G", "GGG....G", "GG....G.",
                   "G.GGGG.."], {"G": DARKGREEN})
    return p


def note(size):
    p = Picture(size)
    if size == 16:
        p.rect(3, 1, 12, 14, WHITE)
        p.frame(3, 1, 12, 14, BLACK)
        for y in (4, 6, 8, 10, 12):
            p.rect(5, y, 10, y, GREY)
    else:
        p.rect(1, 0, 6, 7, WHITE)
        p.frame(1, 0, 6, 7, BLACK)
        for y in (2, 4, 6):
            p.rect(2, y, 5, y, GREY)
    return p


def type_symbol(kind, size):
    colours = {1: RED, 2: GREEN, 3: BLUE, 4: MAGENTA}
    c = colours[kind]
    p = Picture(size)
    s = size
    if kind == 1:
        p.disc(s / 2, s / 2, s / 2 - (1.5 if s == 16 else 0.5), c, BLACK)
    elif kind == 2:
        for y in range(s // 8, s - s // 8):
            half = (y - s // 8) * (s // 2) // (s - s // 4)
            p.rect(s // 2 - 1 - half, y, s // 2 + half, y, c)
        p.rect(0, s - s // 8 - 1, s - 1, s - s // 8 - 1, BLACK)
    elif kind == 3:
        m = s // 8
        p.rect(m, m, s - 1 - m, s - 1 - m, c)
        p.frame(m, m, s - 1 - m, s - 1 - m, BLACK)
    else:
        for y in range(s):
            half = min(y, s - 1 - y)
            p.rect(s // 2 - 1 - half, y, s // 2 + half, y, c)
    return p


def private(size):
    p = Picture(size)
    if size == 16:
        p.pattern(["....BBBBB.......", "...B.....B......", "...B.....B......", "...B.....B......",
                   ".BBBBBBBBBBB....", ".BOOOOOOOOOB....", ".BOOOOBOOOOB....", ".BOOOBBBOOOB....",
                   ".BOOOOBOOOOB....", ".BOOOOBOOOOB....", ".BOOOOOOOOOB....", ".BBBBBBBBBBB...."],
                  {"B": BLACK, "O": OLIVE}, 2, 2)
    else:
        p.pattern(["..BBB...", ".B...B..", ".B...B..", "BBBBBBB.", "BOOBOOB.", "BOOBOOB.", "BOOOOOB.",
                   "BBBBBBB."], {"B": BLACK, "O": OLIVE})
    return p


def check(size, colour=BLACK, background=NONE):
    p = Picture(size, background)
    if size == 16:
        p.pattern(["............CC", "...........CC.", "..........CC..", ".........CC...",
                   "CC......CC....", ".CC....CC.....", "..CC..CC......", "...CCCC.......",
                   "....CC........"], {"C": colour}, 1, 3)
    elif size == 7:
        p.pattern(["......C", ".....C.", "C...C..", ".C.C...", "..C...."], {"C": colour}, 0, 1)
    else:
        p.pattern([".......C", "......C.", "C....C..", ".C..C...", "..CC...."], {"C": colour}, 0, 1)
    return p


def cross(size, colour):
    p = Picture(size)
    for i in range(size // 8, size - size // 8):
        p.set(i, i, colour)
        p.set(size - 1 - i, i, colour)
        if size == 16:
            p.set(i + 1, i, colour)
            p.set(size - 2 - i, i, colour)
    return p


def question(size, colour):
    p = Picture(size)
    if size == 16:
        p.pattern(["..QQQQQ..", ".QQ...QQ.", ".QQ...QQ.", "......QQ.", ".....QQ..", "....QQ...",
                   "....QQ...", ".........", "....QQ...", "....QQ..."], {"Q": colour}, 3, 2)
    else:
        p.pattern([".QQQQ.", "Q....Q", "....Q.", "...Q..", "...Q..", "......", "...Q.."], {"Q": colour}, 1, 0)
    return p


def confirmation(state, denied_elsewhere, open_elsewhere, size):
    """1 open, 2 accepted, 3 denied, 0 none here; a red corner when denied elsewhere."""
    if state == 1:
        p = question(size, OLIVE)
    elif state == 2:
        p = check(size, DARKGREEN)
    elif state == 3:
        p = cross(size, RED)
    else:
        p = Picture(size)
        r = size / 2 - (1.5 if size == 16 else 0.5)
        p.disc(size / 2, size / 2, r, NONE, GREY)
        if open_elsewhere:
            p.disc(size / 2, size / 2, r / 2.5, OLIVE)
    if denied_elsewhere and state != 3:
        corner = 4 if size == 16 else 2
        p.rect(size - corner, 0, size - 1, corner - 1, RED)
    return p


def arrow(direction, background=SILVER, colour=BLACK, behind=False):
    p = Picture(7, background)
    for i in range(4):
        for j in range(-i, i + 1):
            x, y = {"right": (3 + (3 - i) - 1, 3 + j), "left": (i + 1, 3 + j),
                    "up": (3 + j, i + 1), "down": (3 + j, 3 + (3 - i) - 1)}[direction]
            p.set(x, y, colour)
    if behind:
        x = 0 if direction == "right" else 6
        p.rect(x, 0, x, 6, colour)
    return p


def header_picture():
    return check(7, BLACK, SILVER)


def overdue(selected):
    p = Picture(8, NAVY if selected else WHITE)
    for i in range(8):
        p.set(i, (i + 4) % 8, RED)
        p.set(i, i, RED if not selected else YELLOW)
    return p


FONT = {   # 3 x 5 digits
    "0": ["###", "#.#", "#.#", "#.#", "###"], "1": [".#.", "##.", ".#.", ".#.", "###"],
    "2": ["###", "..#", "###", "#..", "###"], "3": ["###", "..#", ".##", "..#", "###"],
    "4": ["#.#", "#.#", "###", "..#", "..#"], "5": ["###", "#..", "###", "..#", "###"],
    "6": ["###", "#..", "###", "#.#", "###"], "7": ["###", "..#", "..#", ".#.", ".#."],
    "8": ["###", "#.#", "###", "#.#", "###"], "9": ["###", "#.#", "###", "..#", "###"],
}
PRIORITY_COLOURS = [GREEN, GREEN, DARKGREEN, TEAL, BLUE, NAVY, PURPLE, MAGENTA, DARKRED, RED]


def priority(p_value, size):
    colour = PRIORITY_COLOURS[p_value - 1]
    p = Picture(size)
    if size == 16:
        p.rect(0, 2, 15, 13, colour)
        p.frame(0, 2, 15, 13, BLACK)
        text = str(p_value)
        width = 4 * len(text) - 1
        x = (16 - width) // 2
        for ch in text:
            p.pattern(FONT[ch], {"#": WHITE}, x, 5)
            x += 4
    else:
        # A bar as high as the priority (1 lowest .. 10 highest) in its colour.
        height = 1 + (p_value - 1) * 7 // 9
        p.frame(0, 0, 7, 7, BLACK)
        p.rect(1, 7 - height, 6, 6, colour)
        p.frame(0, 0, 7, 7, BLACK)
    return p


def pictures():
    """Resource id -> (picture, with its mask under which id, or None)."""
    out = {}

    def pair(image_id, mask_id, picture):
        out[image_id] = picture
        if mask_id is not None:
            out.setdefault(("mask", mask_id), picture)

    out[3] = arrow("right")
    out[4] = arrow("left")
    out[103] = header_picture()
    pair(114, 115, member(16))
    pair(134, 135, member(8))
    out[142] = member(16).inverted()
    out[143] = member(8).inverted()
    pair(116, 117, reminder(16))
    pair(128, 129, reminder(8))
    for kind, (large, large_mask, small, small_mask) in {
            1: (118, 119, 132, 133), 2: (121, 120, 137, 136), 3: (123, 122, 130, 131),
            4: (140, 125, 124, 141)}.items():
        pair(large, large_mask, type_symbol(kind, 16))
        pair(small, small_mask, type_symbol(kind, 8))
    pair(126, 127, recurrence(16))
    pair(139, 138, recurrence(8))
    out[148] = recurrence(16).inverted()
    out[151] = recurrence(8).inverted()
    pair(144, 145, note(16))
    pair(147, 146, note(8))
    out[149] = note(16).inverted()
    out[150] = note(8).inverted()
    out[152] = check(16, BLACK, WHITE)
    pair(153, 154, arrow("up", NONE))
    out[157] = arrow("up", BLACK, WHITE)
    pair(155, 156, arrow("down", NONE))
    out[158] = arrow("down", BLACK, WHITE)
    out[159] = arrow("right", behind=True)
    out[160] = arrow("left", behind=True)
    # Confirmation states: (state, denied elsewhere, open elsewhere) -> small pair, large pair.
    for key, (small, small_mask, large, large_mask) in {
            (1, True, False): (193, 194, 183, 184), (1, False, False): (165, 172, 174, 173),
            (2, True, False): (189, 190, 185, 186), (2, False, False): (187, 188, 175, 177),
            (3, False, False): (195, 196, 176, 178), (0, True, False): (197, 198, 181, 182),
            (0, False, True): (168, 169, 171, 170), (0, False, False): (191, 192, 179, 180)}.items():
        pair(small, small_mask, confirmation(*key, 8))
        pair(large, large_mask, confirmation(*key, 16))
    pair(199, 200, private(16))
    pair(201, 202, private(8))
    out[203] = overdue(False)
    out[204] = overdue(True)
    for p_value in range(1, 11):
        step = 4 * (p_value - 1)
        pair(205 + step, 206 + step, priority(p_value, 8))
        pair(208 + step, 207 + step, priority(p_value, 16))
    return out


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    folder = os.path.join(root, "client", "frame", "res", "bitmaps")
    os.makedirs(folder, exist_ok=True)
    lines = ["// The object symbols and arrows of the panes and printouts (generated by",
             "// scripts/make-object-bitmaps.py; do not edit). Bitmaps: 16-colour pictures, monochrome",
             "// masks (black shows the picture, white is transparent).", ""]
    entries = {}
    for key, picture in pictures().items():
        if isinstance(key, tuple):
            image_id, is_mask = key[1], True
        else:
            image_id, is_mask = key, False
        name = "b%03d.bmp" % image_id
        write_bmp(os.path.join(folder, name), picture, mask=is_mask)
        entries[image_id] = name
    for image_id in sorted(entries):
        lines.append('%d BITMAP "res/bitmaps/%s"' % (image_id, entries[image_id]))
    with open(os.path.join(root, "client", "frame", "KalBitmaps.rc"), "w") as f:
        f.write("\n".join(lines) + "\n")
    print("%d bitmaps in %s" % (len(entries), folder))


if __name__ == "__main__":
    main()
