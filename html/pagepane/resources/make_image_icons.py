#!/usr/bin/env python3
"""Writes the picture placeholders, 16 x 16: a picture that failed (242, a sheet with a small
landscape torn by a red tear) and one still loading (243, the sheet with a blue hourglass).
Run it again after changing a picture."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
GREY, DARK, WHITE, BLUE, RED, GREEN = (192, 192, 192), (96, 96, 96), (255, 255, 255), (0, 0, 192), (208, 0, 0), (0, 128, 0)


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


def sheet(x, y):
    inside = 2 <= x <= 13 and 1 <= y <= 14 and x - y <= 9
    edge = inside and (x in (2, 13) or y in (1, 14) or x - y == 9)
    return DARK if edge else WHITE if inside else GREY


def broken(x, y):
    if 4 <= x <= 11 and 9 <= y <= 12 and y >= 12 - (x % 4):
        return GREEN
    if 3 <= x <= 12 and abs(y - (6 + (x % 3) - 1)) == 0:
        return RED
    return sheet(x, y)


def loading(x, y):
    glass = 4 <= y <= 11 and abs(x - 7.5) <= abs(y - 7.5) - 0.5 + 0.5 and 5 <= x <= 10
    return BLUE if glass or (5 <= x <= 10 and y in (3, 12)) else sheet(x, y)


write_bmp("imgfail.bmp", broken)
write_bmp("imgwait.bmp", loading)
