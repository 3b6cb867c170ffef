#!/usr/bin/env python3
# Writes fuzz-slideconv_ppt95/figure: a PowerPoint 95 "PowerPoint Document" stream whose main
# and title masters and three slides carry shapes, a placeholder, a line with arrows, a polygon,
# arcs, text and headers and footers (the layout ppt95figure_test.cpp builds).
import struct, pathlib
def rec(t, c, fourth=0): return struct.pack('<IIII', t, 0, len(c), fourth) + c
def i32(*v): return struct.pack('<%di' % len(v), *v)
def props(colour=0xFE0000FF, fill=False):
    d = bytearray(44); d[1] = 1; d[3] = 1; d[4:8] = struct.pack('<I', colour); d[12] = 0 if fill else 1
    d[13] = 5 if fill else 0; d[16] = 2; d[19] = 1; d[20:24] = struct.pack('<I', 2)
    return rec(3005, bytes(d))
def geometry(t, *box): return rec(3009, struct.pack('<H', t) + bytes(10) + i32(*box) + i32(0))
def shape(t, *box, extra=b''): return rec(3008, props() + geometry(t, *box) + extra)
def arc(s, w, fill, style=0): return rec(3018, props(fill=fill) + rec(3019, i32(-100, -50, 100, 50, s, w, 240) + bytes([style, 0, 0, 0])))
line = rec(3014, props() + rec(3015, i32(0, 0, 200, 100)) + rec(3007, b'\x01\x01'))
poly = rec(3016, props(fill=True) + rec(3017, i32(0, 0, 100, 100, 0, 0, 10, 10, 3, 1)) + rec(3035, b'\0\0' + i32(0, 0, 10, 0, 5, 10)))
text = rec(4001, rec(4064, rec(2030, b'ab\rc')))
def colours(*c): return rec(2031, struct.pack('<I', len(c)) + b''.join(struct.pack('<I', v) for v in c))
atom = bytearray(44); atom[0:8] = i32(5760, 4320); atom[32:36] = struct.pack('<I', 3)
env = rec(1010, colours(0, 0xFFFFFF, 0xFF) + rec(2005, rec(4022, rec(4023, bytes(28) + b'Arial' + bytes(27)))))
def slide(master, drawing): return rec(1006, rec(1007, i32(0, master)) + rec(1012, colours(0x102030, 0x405060)) + rec(1015, rec(3000, drawing)))
slides = rec(3, i32(3)) + slide(1, shape(4095, -100, -50, 100, 50) + line + rec(3010, props() + geometry(4093, 0, 0, 9, 9))) + \
    slide(2, arc(-1440, 1440, False) + arc(0, 1440, True) + poly) + slide(1, shape(1, 0, 0, 100, 100, extra=text) + rec(3001, shape(4094, 0, 0, 50, 50)))
hf = rec(4057, rec(4058, b'\x01\x01\0\0\0\x01\0\0') + rec(4026, b'date', 46) + rec(4026, b'foot', 48))
main = rec(1016, rec(1007, i32(1)) + rec(1012, colours(0xAAAAAA)) + rec(1015, rec(3000, shape(4093, -1000, -500, 1000, 500) + rec(3010, props() + geometry(4095, 0, 0, 10, 10)))) + hf)
title = rec(1006, rec(1007, i32(2)) + rec(1015, rec(3000, shape(4095, 0, 0, 10, 10))))
s = rec(3, b'') + rec(1000, rec(1001, bytes(atom)) + env + rec(2000, slides) + rec(2000, rec(3, i32(2)) + main + title))
pathlib.Path(__file__).with_name('fuzz-slideconv_ppt95').joinpath('figure').write_bytes(s)
