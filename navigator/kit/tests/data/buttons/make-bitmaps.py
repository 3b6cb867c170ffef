#!/usr/bin/env python3
# The buttons' and labels' test pictures: 16 x 12 bitmaps of one colour each (101..105, 24 bits)
# and one 8-bit DIB with a colour table (106).
import struct

def bmp(path, w, h, bits, pixels, table=b""):
    stride = (w * bits // 8 + 3) & ~3
    data = b"".join(row.ljust(stride, b"\0") for row in pixels)
    off = 14 + 40 + len(table)
    head = struct.pack("<2sIHHI", b"BM", off + len(data), 0, 0, off)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, len(data), 2835, 2835, len(table) // 4, 0)
    open(path, "wb").write(head + info + table + data)

colours = {101: (255, 0, 0), 102: (0, 160, 0), 103: (0, 0, 255), 104: (255, 255, 0), 105: (255, 0, 255)}
for ident, (r, g, b) in colours.items():
    bmp("pic%d.bmp" % ident, 16, 12, 24, [bytes([b, g, r]) * 16] * 12)
table = struct.pack("<4B", 0, 0, 0, 0) + struct.pack("<4B", 200, 200, 0, 0)  # black, teal (BGR)
bmp("dib106.bmp", 16, 12, 8, [bytes([1]) * 16] * 12, table)
