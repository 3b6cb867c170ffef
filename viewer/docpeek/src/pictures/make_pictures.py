#!/usr/bin/env python3
"""Writes the palette's button pictures: the icons 240 to 248 of the document, display-mode and
highlight buttons (16 x 16, 24-bit, with a mask where the button face shows through) and the
bitmap 218 that stands for a user button without a picture (16 x 16 on the face grey).
Run it again after changing a picture."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SIZE = 16
INK = (0, 0, 128)        # arrows
PAGE = (255, 255, 255)   # the sheet
EDGE = (64, 64, 64)      # its outline and text lines
MARK = (255, 224, 0)     # a highlighted term
SUMMARY = (255, 96, 96)  # a highlighted sentence
FACE = (192, 192, 192)


def sheet(x, y):
    """A page with a folded corner: its outline, ground and the rows where text lines go."""
    if x < 2 or x > 13 or y < 1 or y > 14:
        return None
    if x + (14 - y) > 24 - 2 and x > 10 and y < 4:  # the folded corner
        return EDGE if x == 10 or y == 3 else None
    if x in (2, 13) or y in (1, 14):
        return EDGE
    return PAGE


def lines(rows, colour_of):
    def pixel(x, y):
        p = sheet(x, y)
        if p != PAGE:
            return p
        if y in rows and 4 <= x <= 11:
            return colour_of(x, y)
        return p
    return pixel


def arrow(direction):
    """A filled arrow head with a shaft, pointing left, right, up or down."""
    def pixel(x, y):
        u, v = {"left": (x, y), "right": (15 - x, y), "up": (y, x), "down": (15 - y, x)}[direction]
        if 2 <= u <= 8 and abs(v - 7.5) <= (u - 1.5):
            return INK
        if 8 < u <= 13 and 6 <= v <= 9:
            return INK
        return None
    return pixel


def marked_arrow(direction):
    head = arrow(direction)

    def pixel(x, y):
        if 1 <= x <= 14 and 7 <= y <= 8:
            p = head(x, y)
            return p if p else MARK
        return head(x, y)
    return pixel


def rows_bottom_up(pixel):
    out = []
    for y in range(SIZE - 1, -1, -1):
        out.append([pixel(x, y) for x in range(SIZE)])
    return out


def write_ico(name, pixel):
    rows = rows_bottom_up(pixel)
    data = bytearray()
    mask = bytearray()
    mask_row = ((SIZE + 31) // 32) * 4
    for row in rows:
        line = bytearray()
        bits = 0
        mline = bytearray()
        for x, p in enumerate(row):
            r, g, b = p if p else (0, 0, 0)
            line += bytes((b, g, r))
            bits = (bits << 1) | (0 if p else 1)
            if x % 8 == 7:
                mline.append(bits)
                bits = 0
        data += line + b"\0" * ((4 - len(line) % 4) % 4)
        mask += mline + b"\0" * (mask_row - len(mline))
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 24, 0, len(data) + len(mask), 0, 0, 0, 0)
    image = info + data + mask
    head = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 24, len(image), 22)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(head + image)


def write_bmp(name, pixel):
    data = bytearray()
    for row in rows_bottom_up(pixel):
        line = bytearray()
        for p in row:
            r, g, b = p if p else FACE
            line += bytes((b, g, r))
        data += line + b"\0" * ((4 - len(line) % 4) % 4)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(header + info + data)


def user_button(x, y):
    """A raised square with a dot: a button that has no picture of its own."""
    if not (2 <= x <= 13 and 2 <= y <= 13):
        return None
    if x == 13 or y == 13:
        return (128, 128, 128)
    if x == 2 or y == 2:
        return (255, 255, 255)
    if (x - 7.5) ** 2 + (y - 7.5) ** 2 <= 6:
        return INK
    return None


EVERY_ROW = (4, 6, 8, 10, 12)
write_ico("prevdoc.ico", arrow("left"))                                             # 241
write_ico("nextdoc.ico", arrow("right"))                                            # 242
write_ico("terms.ico", lines(EVERY_ROW, lambda x, y: MARK if y == 8 and 6 <= x <= 9 else EDGE))  # 243
write_ico("summary.ico", lines(EVERY_ROW, lambda x, y: SUMMARY if y in (6, 10) else EDGE))       # 245
write_ico("summaryonly.ico", lines((6, 10), lambda x, y: SUMMARY))                  # 246
write_ico("prevmark.ico", marked_arrow("up"))                                       # 248
write_ico("nextmark.ico", marked_arrow("down"))                                     # 240
write_bmp("userbutton.bmp", user_button)                                            # 218
