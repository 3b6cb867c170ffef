#!/usr/bin/env python3
"""Writes fopt-fsp.bin: hand-made OfficeArt shape containers (FSP, property table, child
anchor) for figdump --records and the builder's tests. Run from this folder."""
import struct


def rec(ver_inst, rtype, body):
    return struct.pack('<HHI', ver_inst, rtype, len(body)) + body


def opt(props, parts=b''):
    body = b''.join(struct.pack('<HI', i, v & 0xFFFFFFFF) for i, v in props) + parts
    return rec(len(props) << 4 | 3, 0xF00B, body)


def shape(stype, spid, flags, props, anchor, parts=b''):
    fsp = rec(stype << 4 | 2, 0xF00A, struct.pack('<II', spid, flags))
    child = rec(0, 0xF00F, struct.pack('<iiii', *anchor))
    return rec(0xF, 0xF004, fsp + opt(props, parts) + child)


FILLED = (0x01BF, 0x00100010)
UNFILLED = (0x01BF, 0x00100000)
shapes = [
    # A filled rectangle.
    shape(1, 1024, 0, [(0x0181, 0x0000FF), FILLED], (1000, 1000, 6000, 4000)),
    # A line with a triangle at its end.
    shape(20, 1025, 0, [(0x01D1, 1), (0x01CB, 19050)], (1000, 5000, 9000, 7000)),
    # A flipped, turned ellipse with a linear gradient.
    shape(3, 1026, 0x40, [(0x0004, 30 << 16), (0x0180, 7), (0x0181, 0xFF0000), (0x0183, 0x00FFFF),
                          (0x018B, 0), (0x018C, 100), FILLED], (10000, 1000, 16000, 5000)),
    # A diamond and a rounded rectangle.
    shape(4, 1027, 0, [FILLED, (0x0181, 0x00FF00)], (1000, 8000, 5000, 12000)),
    shape(2, 1028, 0, [FILLED, (0x0147, 5400)], (6000, 8000, 12000, 12000)),
    # An octagon turned a quarter, its box turned with it.
    shape(10, 1029, 0, [(0x0004, 90 << 16), UNFILLED], (13000, 8000, 19000, 10000)),
]
# A filled free form: a triangle in a 21600 space.
vertices = [(0, 21600), (10800, 0), (21600, 21600), (0, 21600)]
varr = struct.pack('<HHH', len(vertices), len(vertices), 4) + b''.join(struct.pack('<HH', *v) for v in vertices)
segs = b'\0' * 8 + b''.join(b'\0\0\0\0' for _ in vertices)
shapes.append(shape(0, 1030, 0, [FILLED, (0x0181, 0x808080), (0xC145, len(varr) - 6), (0xC146, len(segs))],
                    (1000, 13000, 7000, 18000), varr + segs))
# A type without a handler.
shapes.append(shape(129, 1031, 0, [], (0, 0, 100, 100)))

drawing = rec(0xF, 0xF002, rec(0xF, 0xF003, b''.join(shapes)))
with open('fopt-fsp.bin', 'wb') as f:
    f.write(drawing)
