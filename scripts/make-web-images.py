#!/usr/bin/env python3
"""Draws the images of the browser pages as GIF files into the worker's content folder.

Writes worker/content/*.gif: the spacer, the month navigator's arrows, the task list's done
marks and overdue background, the options form's buttons and the 16 x 16 symbols of calendar
objects (priorities, confirmation states, reminder, recurrence, note, types, private), the
symbols drawn like the desktop's (scripts/make-object-bitmaps.py). The files are kept in the
repository; run this again after changing a picture.

    scripts/make-web-images.py [repository folder]
"""
import importlib.util
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("objectbitmaps", os.path.join(HERE, "make-object-bitmaps.py"))
ob = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(ob)

PALETTE = ob.PALETTE
NONE = ob.NONE
BLACK, NAVY, SILVER, GREY, RED, WHITE, YELLOW, BLUE, DARKGREEN, OLIVE = (
    ob.BLACK, ob.NAVY, ob.SILVER, ob.GREY, ob.RED, ob.WHITE, ob.YELLOW, ob.BLUE, ob.DARKGREEN, ob.OLIVE)
TRANSPARENT = 16          # the palette entry GIF shows as transparent
LIGHTBLUE = 17            # the options form's background, #D7EBFF
PALE_RED = 18             # the overdue background
GIF_PALETTE = PALETTE + [(255, 255, 255), (0xD7, 0xEB, 0xFF), (255, 214, 214)]


class Canvas:
    def __init__(self, width, height, background=NONE):
        self.width, self.height = width, height
        self.px = [[background] * width for _ in range(height)]

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.px[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, colour)

    def frame(self, x0, y0, x1, y1, colour):
        self.rect(x0, y0, x1, y0, colour)
        self.rect(x0, y1, x1, y1, colour)
        self.rect(x0, y0, x0, y1, colour)
        self.rect(x1, y0, x1, y1, colour)

    def pattern(self, rows, colours, dx=0, dy=0):
        for y, row in enumerate(rows):
            for x, ch in enumerate(row):
                if ch in colours:
                    self.set(dx + x, dy + y, colours[ch])

    def paste(self, picture, dx=0, dy=0):
        for y, row in enumerate(picture.px):
            for x, c in enumerate(row):
                if c != NONE:
                    self.set(dx + x, dy + y, c)


def from_picture(picture):
    c = Canvas(picture.size, picture.size)
    c.paste(picture)
    return c


# ---- GIF ----------------------------------------------------------------------------------------

def lzw(indices, min_code_size):
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    out, bits, nbits = bytearray(), 0, 0
    code_size = min_code_size + 1

    def emit(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += code_size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    table = {(i,): i for i in range(clear)}
    next_code = end + 1
    emit(clear)
    current = ()
    for index in indices:
        candidate = current + (index,)
        if candidate in table:
            current = candidate
            continue
        emit(table[current])
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            if next_code > (1 << code_size) and code_size < 12:
                code_size += 1
        else:
            emit(clear)
            table = {(i,): i for i in range(clear)}
            next_code = end + 1
            code_size = min_code_size + 1
        current = (index,)
    if current:
        emit(table[current])
    emit(end)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def gif(canvas):
    colours = len(GIF_PALETTE)
    depth = 1
    while (1 << depth) < colours:
        depth += 1
    table = b"".join(bytes(c) for c in GIF_PALETTE) + b"\0\0\0" * ((1 << depth) - colours)
    indices = [TRANSPARENT if c == NONE else c for row in canvas.px for c in row]
    min_code_size = max(2, depth)
    data = lzw(indices, min_code_size)
    blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255))
    return (b"GIF89a" + struct.pack("<HHBBB", canvas.width, canvas.height, 0x80 | ((depth - 1) << 4) | (depth - 1),
                                    0, 0)
            + table
            + b"\x21\xf9\x04\x01\x00\x00" + bytes([TRANSPARENT]) + b"\x00"   # transparency
            + b"\x2c" + struct.pack("<HHHHB", 0, 0, canvas.width, canvas.height, 0)
            + bytes([min_code_size]) + blocks + b"\x00\x3b")


# ---- the pictures -------------------------------------------------------------------------------

LETTERS = {   # 3 x 5 capitals for the buttons
    "O": ["###", "#.#", "#.#", "#.#", "###"], "K": ["#.#", "#.#", "##.", "#.#", "#.#"],
    "C": ["###", "#..", "#..", "#..", "###"], "A": [".#.", "#.#", "###", "#.#", "#.#"],
    "N": ["##.", "#.#", "#.#", "#.#", "#.#"], "E": ["###", "#..", "##.", "#..", "###"],
    "L": ["#..", "#..", "#..", "#..", "###"],
}


def button(width, text):
    c = Canvas(width, 26, SILVER)
    c.frame(0, 0, width - 1, 25, BLACK)
    c.rect(1, 1, width - 3, 1, WHITE)
    c.rect(1, 1, 1, 23, WHITE)
    c.rect(1, 24, width - 2, 24, GREY)
    c.rect(width - 2, 1, width - 2, 24, GREY)
    scale = 2
    text_width = len(text) * 4 * scale - scale
    x = (width - text_width) // 2
    for ch in text:
        for y, row in enumerate(LETTERS[ch]):
            for dx, bit in enumerate(row):
                if bit == "#":
                    c.rect(x + dx * scale, 8 + y * scale, x + dx * scale + scale - 1, 8 + y * scale + scale - 1, NAVY)
        x += 4 * scale
    return c


def month_arrow(direction):
    c = Canvas(20, 20)
    for i in range(6):
        x = 7 + i if direction == "left" else 12 - i
        c.rect(x, 10 - i - 1, x, 9 + i, NAVY)
    return c


def done_mark(done):
    c = Canvas(13, 11)
    c.rect(1, 1, 9, 9, WHITE)
    c.frame(1, 1, 9, 9, NAVY)
    if done:
        c.pattern(["...........#", "..........##", ".........##.", "#.......##..", "##.....##...",
                   ".##...##....", "..##.##.....", "...###......", "....#......."], {"#": DARKGREEN}, 1, 0)
    return c


def due_background():
    c = Canvas(16, 16, PALE_RED)
    for i in range(16):
        c.set(i, (15 - i), RED)
    return c


def info():
    c = from_picture(ob.Picture(16))
    p = ob.Picture(16)
    p.disc(8, 8, 6.5, BLUE, NAVY)
    c.paste(p)
    c.rect(7, 4, 8, 5, WHITE)
    c.rect(7, 7, 8, 12, WHITE)
    return c


def exclamation():
    c = Canvas(16, 16)
    for y in range(1, 15):
        half = (y - 1) * 7 // 13
        c.rect(8 - 1 - half, y, 8 + half, y, YELLOW)
    c.rect(0, 14, 15, 14, BLACK)
    c.rect(7, 5, 8, 10, BLACK)
    c.rect(7, 12, 8, 13, BLACK)
    return c


def stop():
    c = Canvas(16, 16)
    for y in range(1, 15):
        inset = max(0, 4 - y, y - 11)
        c.rect(1 + inset, y, 14 - inset, y, RED)
    c.rect(4, 7, 11, 8, WHITE)
    return c


def images():
    yield "pixtrans.gif", Canvas(1, 1)
    yield "arrowleft.gif", month_arrow("left")
    yield "arrowright.gif", month_arrow("right")
    yield "donehead.gif", from_picture(ob.check(7, BLACK))
    yield "done.gif", done_mark(True)
    yield "notdone.gif", done_mark(False)
    yield "Due.gif", due_background()
    yield "buttonok.gif", button(36, "OK")
    yield "buttonabbrechen.gif", button(59, "CANCEL")
    for p in range(1, 11):
        yield "priority%d.gif" % p, from_picture(ob.priority(p, 16))
    # Confirmation states: (the state of this calendar, another denied, another still open).
    states = {"askset": (1, False, False), "asksetotherno": (1, True, False), "asksetyes": (2, False, False),
              "asksetyesotherno": (2, True, False), "asksetno": (3, False, False),
              "askother": (0, False, True), "askotherno": (0, True, False), "askotheryes": (0, False, False)}
    for name, (state, denied, still_open) in states.items():
        picture = from_picture(ob.confirmation(state, denied, still_open, 16))
        if name == "askotheryes":
            picture.paste(ob.check(16, DARKGREEN))
        yield name + ".gif", picture
    yield "alarm.gif", from_picture(ob.reminder(16))
    yield "serie.gif", from_picture(ob.recurrence(16))
    yield "notice.gif", from_picture(ob.note(16))
    yield "info.gif", info()
    yield "question.gif", from_picture(ob.question(16, BLUE))
    yield "exclamation.gif", exclamation()
    yield "stop.gif", stop()
    yield "private.gif", from_picture(ob.private(16))


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(HERE)
    folder = os.path.join(root, "worker", "content")
    os.makedirs(folder, exist_ok=True)
    for name, canvas in images():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(gif(canvas))


if __name__ == "__main__":
    main()
