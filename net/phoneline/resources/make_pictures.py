#!/usr/bin/env python3
"""Writes phoneline's pictures: the login picture (148), the two frames of the telephone
(169, 170) and the connected and not-connected icons (153, 154). Plain shapes, so that tests
tell the frames apart by a pixel. Run it again after changing a picture."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def rows(width, height, pixel):
    row = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        data += line + b"\0" * (row - width * 3)
    return data


def write_bmp(name, width, height, pixel):
    data = rows(width, height, pixel)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(header + info + data)


def write_ico(name, size, pixel):
    data = rows(size, size, pixel)
    mask_row = ((size + 31) // 32) * 4
    mask = b"\0" * (mask_row * size)
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 24, 0, len(data) + len(mask), 0, 0, 0, 0)
    image = info + data + mask
    head = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, 1, 24, len(image), 22)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(head + image)


def telephone(ring):
    # A handset on its base; the ringing frame lifts the handset and shows sound waves.
    def pixel(x, y):
        lift = 6 if ring else 0
        if 8 <= x < 40 and 30 <= y < 44:
            return (40, 40, 40)  # base
        if 4 <= x < 44 and 20 - lift <= y < 27 - lift:
            return (200, 30, 30)  # handset
        if ring and (x - 24) ** 2 + (y - 10) ** 2 in range(16 * 16 - 20, 16 * 16 + 20):
            return (30, 90, 220)
        return (192, 192, 192)
    return pixel


def login(x, y):
    sky = (70 + y // 2, 120 + y // 3, 200)
    if (x - 60) ** 2 + (y - 40) ** 2 < 400:
        return (250, 210, 60)
    if y > 60 + (x % 40) // 4:
        return (60, 140, 70)
    return sky


def dot(colour):
    def pixel(x, y):
        if (x - 7.5) ** 2 + (y - 7.5) ** 2 < 36:
            return colour
        return (255, 255, 255)
    return pixel


write_bmp("login.bmp", 120, 80, login)
write_bmp("tel_ring.bmp", 48, 48, telephone(True))
write_bmp("tel_rest.bmp", 48, 48, telephone(False))
write_ico("connected.ico", 16, dot((20, 170, 40)))
write_ico("idle.ico", 16, dot((150, 150, 150)))
