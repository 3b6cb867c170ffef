#!/usr/bin/env python3
"""Writes the picture strips of boxkeeper and boxwidgets as 24-bit BMP files.

The pictures are plain: a coloured body on the strip's ground, one colour per picture, so
that tests can tell the pictures apart by a pixel. Run it again after changing a colour."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
WIDGETS = os.path.join(HERE, "..", "..", "boxwidgets", "resources")


def write_bmp(path, width, height, pixel):
    row = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        line += b"\0" * (row - width * 3)
        data += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def box_colour(i):
    # The colour of box icon i (0..25); the English half is darker.
    base = [(200, 200, 200), (120, 160, 220), (250, 200, 40), (220, 40, 40), (140, 140, 140),
            (40, 120, 220), (40, 60, 200), (250, 150, 40), (200, 60, 120), (90, 90, 90),
            (60, 180, 180), (40, 140, 140), (170, 120, 220)]
    r, g, b = base[i % 13]
    return (r // 2, g // 2, b // 2) if i >= 13 else (r, g, b)


def strip(path, count, size, ground, colour, inset):
    def pixel(x, y):
        i, px = divmod(x, size)
        if inset <= px < size - inset and inset <= y < size - inset:
            return colour(i)
        return ground
    write_bmp(path, count * size, size, pixel)


GREEN, MAGENTA = (0, 255, 0), (255, 0, 255)
KINDS = [(40, 120, 220), (220, 180, 40), (230, 200, 90), (60, 160, 60)]  # web, mail, file, log
strip(os.path.join(HERE, "boxes.bmp"), 26, 32, GREEN, box_colour, 4)
strip(os.path.join(HERE, "kinds.bmp"), 4, 16, MAGENTA, lambda i: KINDS[i], 2)
BUTTONS = [(40, 140, 60), (200, 50, 50), (150, 170, 150), (190, 150, 150)]  # add, delete, disabled
strip(os.path.join(HERE, "buttons.bmp"), 4, 38, GREEN, lambda i: BUTTONS[i], 6)
TOOLS = [(60, 140, 220), (120, 80, 200), (220, 160, 40), (60, 170, 80), (200, 90, 60)]
strip(os.path.join(HERE, "toolbar.bmp"), 5, 16, (192, 192, 192), lambda i: TOOLS[i], 2)

# boxwidgets: the check boxes and the 11-picture strip of the source trees with its mask.
def check(on):
    def pixel(x, y):
        if x in (0, 12) or y in (0, 12):
            return (128, 128, 128)
        if on and (x - y in (0, 1) or x + y in (12, 13)) and 2 <= x <= 10:
            return (0, 0, 0)
        return (255, 255, 255)
    return pixel
write_bmp(os.path.join(WIDGETS, "unchecked.bmp"), 13, 13, check(False))
write_bmp(os.path.join(WIDGETS, "checked.bmp"), 13, 13, check(True))
PICTURES = [(40, 120, 220), (40, 60, 200), (90, 120, 240), (230, 230, 230), (200, 200, 170), (120, 170, 230),
            (220, 180, 40), (230, 200, 90), (250, 220, 120), (60, 160, 160), (200, 120, 90)]
strip(os.path.join(WIDGETS, "pictures.bmp"), 11, 16, MAGENTA, lambda i: PICTURES[i], 2)
strip(os.path.join(WIDGETS, "picturemask.bmp"), 11, 16, (255, 255, 255), lambda i: (0, 0, 0), 2)
