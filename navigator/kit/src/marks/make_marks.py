#!/usr/bin/env python3
"""Writes the two mark pictures of the marked text controls (bitmaps 32000 and 32001):
22 x 11 pixels in 16 colours, the left half the mask (white where the item shows through),
the right half the picture (black there). 32000 is a red disc, 32001 a blue check mark.
Run it again after changing a picture."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
           (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
           (255, 0, 255), (0, 255, 255), (255, 255, 255)]
WHITE, BLACK = 15, 0


def disc(x, y):
    return (x - 5) ** 2 + (y - 5) ** 2 <= 16


CHECK = {(1, 5), (2, 6), (3, 7), (4, 8), (1, 6), (2, 7), (3, 8), (4, 9), (5, 7), (6, 6), (7, 5), (8, 4), (9, 3),
         (5, 8), (6, 7), (7, 6), (8, 5), (9, 4), (10, 2), (10, 3)}


def write(name, inside, colour):
    width, height = 22, 11
    row = ((width * 4 + 31) // 32) * 4
    data = bytearray()
    for y in range(height - 1, -1, -1):
        px = []
        for x in range(width):
            on = inside(x % 11, y)
            px.append((BLACK if on else WHITE) if x < 11 else (colour if on else BLACK))
        line = bytearray()
        for i in range(0, width, 2):
            line.append((px[i] << 4) | (px[i + 1] if i + 1 < width else 0))
        data += line + b"\0" * (row - len(line))
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(data), 2835, 2835, 16, 0)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(header + info + palette + data)


write("mark1.bmp", disc, 9)
write("mark2.bmp", lambda x, y: (x, y) in CHECK, 12)
