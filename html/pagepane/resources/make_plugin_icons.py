#!/usr/bin/env python3
"""Writes the plug-in placeholders, 16 x 16: waiting for the plug-in (240, a grey puzzle piece
with a blue dot) and no plug-in (241, the piece crossed out in red). Run it again after
changing a picture."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
GREY, DARK, WHITE, BLUE, RED = (192, 192, 192), (96, 96, 96), (255, 255, 255), (0, 0, 192), (208, 0, 0)


def write_bmp(name, pixel):
    data = bytearray()
    for y in range(15, -1, -1):
        for x in range(16):
            r, g, b = pixel(x, y)
            data += bytes((b, g, r))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, 16, 16, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(header + info + data)


def piece(x, y):
    inside = 2 <= x <= 12 and 4 <= y <= 13 or (6 <= x <= 8 and 1 <= y <= 3) or (13 <= x <= 14 and 7 <= y <= 9)
    edge = inside and (x in (2, 12) or y in (4, 13))
    return DARK if edge else GREY if inside else WHITE


def waiting(x, y):
    return BLUE if 6 <= x <= 8 and 7 <= y <= 9 else piece(x, y)


def failed(x, y):
    return RED if abs(x - y) <= 1 or abs(x + y - 15) <= 1 else piece(x, y)


if __name__ == "__main__":
    write_bmp("plugwait.bmp", waiting)
    write_bmp("plugfail.bmp", failed)
