#!/usr/bin/env python3
"""Draws the arrow icons of the calendar selections dialog's move buttons.

Writes client/dialogs/admin/res/MoveRight.ico (icon 102), MoveLeft.ico (120), MoveUp.ico (121)
and MoveDown.ico (122): each a 16x16 and a 32x32 picture, 32 bits a pixel with alpha and the
matching AND mask. Run it again after changing a picture here; the files are kept in the
repository so that a build needs no Python.

    scripts/make-selection-icons.py [repository folder]
"""
import os
import struct
import sys

ARROW = (0, 0, 128)         # navy, as the program's other arrows
EDGE = (0, 0, 64)


def arrow_pixels(size, direction):
    """The right-pointing arrow, turned to direction; a dict (x, y) -> colour."""
    px = {}
    s = size / 16.0
    mid = size / 2.0
    # Shaft from the left edge to the middle, head from the middle to the right edge.
    shaft_half = 2.0 * s
    for y in range(size):
        for x in range(size):
            cx, cy = x + 0.5, y + 0.5
            inside = False
            if 2.0 * s <= cx <= 8.5 * s and abs(cy - mid) <= shaft_half:
                inside = True
            head_len = 13.5 * s - 7.0 * s
            if 7.0 * s <= cx <= 13.5 * s:
                reach = (13.5 * s - cx) / head_len * 6.0 * s
                if abs(cy - mid) <= reach:
                    inside = True
            if inside:
                px[(x, y)] = ARROW
    # A darker edge where an inside pixel borders an outside one.
    edged = {}
    for (x, y), colour in px.items():
        border = any((x + dx, y + dy) not in px for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
        edged[(x, y)] = EDGE if border else colour
    turned = {}
    for (x, y), colour in edged.items():
        if direction == "right":
            p = (x, y)
        elif direction == "left":
            p = (size - 1 - x, y)
        elif direction == "up":
            p = (y, size - 1 - x)
        else:
            p = (y, x)
        turned[p] = colour
    return turned


def image(size, direction):
    px = arrow_pixels(size, direction)
    colour = bytearray()
    for y in range(size - 1, -1, -1):          # bottom-up rows
        for x in range(size):
            if (x, y) in px:
                r, g, b = px[(x, y)]
                colour += bytes((b, g, r, 255))
            else:
                colour += bytes((0, 0, 0, 0))
    row_bytes = ((size + 31) // 32) * 4
    mask = bytearray()
    for y in range(size - 1, -1, -1):
        row = bytearray(row_bytes)
        for x in range(size):
            if (x, y) not in px:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return header + bytes(colour) + bytes(mask)


def icon(direction):
    images = [image(32, direction), image(16, direction)]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, data in zip((32, 16), images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    return bytes(out)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    folder = os.path.join(root, "client", "dialogs", "admin", "res")
    for name, direction in (("MoveRight", "right"), ("MoveLeft", "left"), ("MoveUp", "up"), ("MoveDown", "down")):
        with open(os.path.join(folder, name + ".ico"), "wb") as f:
            f.write(icon(direction))


if __name__ == "__main__":
    main()
