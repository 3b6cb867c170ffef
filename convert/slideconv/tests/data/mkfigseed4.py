#!/usr/bin/env python3
# Writes fuzz-slideconv_pp4/figure: a "PP40" stream whose master and two slides hold a filled
# rectangle with text, a line with arrows, a polygon, a rotated arc through its extension
# record, a filled arc, an ellipse, a basic shape and a group (the layout pp4figure_test.cpp
# builds).
import struct, pathlib
objects = [b'\0' * 4]
def add(o): objects.append(o); return len(objects) - 1
def obj(flags, flags2, box, word=0, value=0, fill=(0, 0, 0)):
    return struct.pack('<HH4hBBBBxBxxxxxxhh4x', flags, flags2, *box, fill[0], fill[1], fill[2], 2, 1, word, value)
def group(box, lead, children): return struct.pack('<HH4h12xII', 1 | 4, 0, *box, lead, children)
def block(text): return bytes(54) + struct.pack('<I', len(text)) + text + b'\x0c' + bytes(5) + struct.pack('<HI', 1, 3) + b'abc' + b'\x0c' + bytes(5) + struct.pack('<HI', 0, 0)
texts = [block(b'one'), block(b'two\rlines')]
special = block(b'title')
body = b''.join(texts)
text_list = struct.pack('<IIHI', 14 + len(body), 0, 0, 14 + len(body) + len(special)) + body + special
objs = (obj(1 | 1 << 6 | 1 << 3, 1 | 4, (-100, -50, 100, 50), 4093, fill=(0x23, 3, 9)) +
        obj(0 | 2 << 6, 0x18, (0, 0, 200, 100)) +
        obj(2 | 1 << 6 | 3 << 3, 0, (0, 0, 100, 100), fill=(5, 1, 2)) +
        obj(3 | 1 << 6, 4 | 0x08, (-100, -50, 100, 50), -1440, 1440) +
        obj(3 | 1 << 6 | 1 << 3, 1 | 2 << 13, (-100, -50, 100, 50), 0, 1440, fill=(0, 4, 4)) +
        group((0, 0, 10, 10), 0, 1) + obj(1 | 1 << 6, 0, (0, 0, 9, 9), 4095) + obj(1 | 1 << 6, 0x1000, (0, 0, 50, 50), 3 | 2 << 12, 5400))
ext = struct.pack('<HH6xhhh4xh4x', 0x16, 0, 300, 20, 10, 240) + struct.pack('<HH6xhhh4xh4x', 0x10, 0, 0, 0, 0, 900)
poly = struct.pack('<HH4h', 3, 1, 0, 0, 10, 10) + struct.pack('<6h', 0, 0, 10, 0, 5, 10)
olist = add(objs); tlist = add(text_list); elist = add(ext); plist = add(poly)
slide = add(struct.pack('<II', tlist, olist) + bytes(22) + struct.pack('<II', elist, plist))
ref = add(struct.pack('<III', 0, 0, slide))
scheme = add(bytes(54) + b''.join(struct.pack('<HHHH', 0, i * 0x2000, 0xFF00 - i * 0x1000, i * 0x1100) for i in range(8)))
schemes = add(bytes(20) + struct.pack('<IH', scheme, 0))
colours = add(bytes(8) + b''.join(struct.pack('<HHHH', 0, i * 0x0800, 0x8000, 0xFFFF - i * 0x0400) for i in range(16)))
slist = add(struct.pack('<H', 2) + bytes(14) + (bytes(12) + struct.pack('<I', ref)) * 2)
holder = add(bytes(6) + struct.pack('<I', slist))
doc = bytearray(120)
doc[34:38] = struct.pack('<I', holder); doc[42:46] = struct.pack('<I', ref)
doc[82:86] = struct.pack('<I', schemes); doc[86:90] = struct.pack('<I', colours)
doc[110:114] = struct.pack('<HH', 5760, 4320); doc[116:118] = struct.pack('<H', 0)
document = add(bytes(doc))
body = b''; directory = b''; at = 28
for o in objects:
    directory += struct.pack('<II', len(o) | 0x80000000, at); body += o; at += len(o)
head = struct.pack('<IIIH6xHH4x', 0, 4, at, len(objects), 102, document)
pathlib.Path(__file__).with_name('fuzz-slideconv_pp4').joinpath('figure').write_bytes(head + body + directory)
