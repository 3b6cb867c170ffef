#!/usr/bin/env python3
"""Writes flowcallouts.bin: one hand-made OfficeArt shape of every flowchart and callout type,
with the arcs, for figdump --records and the builder's tests. Run from this folder."""
import struct

src = open('fopt-fsp.py').read().split('FILLED =')[0]
exec(src)

FILLED = (0x01BF, 0x00100010)
types = [19, 95, 61, 62, 63, 106] + list(range(41, 53)) + list(range(178, 182)) + \
    list(range(109, 129)) + list(range(130, 136)) + [176, 177]
shapes = []
for i, t in enumerate(types):
    x, y = 300 + (i % 8) * 2600, 300 + (i // 8) * 2400
    props = [FILLED, (0x0181, 0xFFE0C0), (0x01C0, 0x402000)]
    if t in (61, 62, 63, 106):
        props.append((0x0147, 3000)), props.append((0x0148, 30000))
    if t == 19:
        props.append((0x01D1, 1))  # an arrow at the arc's end
    shapes.append(shape(t, 1024 + i, 0x40 if t in (111, 122) else 0, props, (x, y, x + 2000, y + 1400)))
drawing = rec(0xF, 0xF002, rec(0xF, 0xF003, b''.join(shapes)))
with open('flowcallouts.bin', 'wb') as f:
    f.write(drawing)
