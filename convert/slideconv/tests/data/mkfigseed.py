#!/usr/bin/env python3
# Writes fuzz-slideconv_ppt97/figure: a "PowerPoint Document" stream whose master and slide
# carry shapes, a nested group with child anchors, a placeholder, a text box, an ellipse
# with text and free forms.
import struct, pathlib
def rec(vi, t, c): return struct.pack('<HHI', vi, t, len(c)) + c
def i16(*v): return struct.pack('<%dh' % len(v), *v)
def i32(*v): return struct.pack('<%di' % len(v), *v)
def props(*p): return rec(0x3 | len(p) << 4, 0xF00B, b''.join(struct.pack('<HI', i, v) for i, v in p))
def shape(t, anchor, client=False, text=b''):
    box = rec(0x0F, 0xF00D, rec(0, 4000, text.decode().encode('utf-16-le'))) if text else b''
    return rec(0x0F, 0xF004, rec(t << 4 | 2, 0xF00A, i32(1025, 0xA00)) + props((0x1FF, 0x80008), (0x1BF, 0x10), (0x181, 0x08000002)) + anchor + (rec(0x0F, 0xF011, b'') if client else b'') + box)
def client(l, t, r, b): return rec(0, 0xF010, i16(t, l, r, b))
def child(*v): return rec(0, 0xF00F, i32(*v))
def group(system, anchor, members):
    return rec(0x0F, 0xF003, rec(0x0F, 0xF004, rec(1, 0xF009, i32(*system)) + rec(2, 0xF00A, i32(1024, 0x201)) + anchor) + members)
def drawing(members):
    pat = rec(0x0F, 0xF004, rec(1, 0xF009, i32(0, 0, 0, 0)) + rec(2, 0xF00A, i32(1024, 5)))
    return rec(0x0F, 1036, rec(0x0F, 0xF002, rec(0, 0xF008, bytes(8)) + rec(0x0F, 0xF003, pat + members)))
def freeform(anchor, filled):
    v = [(0, 0), (21600, 0), (21600, 10800), (10800, 21600), (0, 21600), (0, 10800), (5400, 5400)]
    verts = struct.pack('<HHH', len(v), len(v), 4) + b''.join(struct.pack('<HH', x, y) for x, y in v)
    segs = bytes(8) + b''.join(bytes([0, 0, 0, k]) for k in (0, 0x20, 0, 0))
    p = [(0x1FF, 0x80008), (0x142, 21600), (0x143, 21600), (0xC145, len(verts) - 6), (0xC146, len(segs)), (0x1D0, 1), (0x1D1, 2)]
    if filled: p.append((0x1BF, 0x10))
    opt = rec(0x3 | len(p) << 4, 0xF00B, b''.join(struct.pack('<HI', i, v) for i, v in p) + verts + segs)
    return rec(0x0F, 0xF004, rec(0 << 4 | 2, 0xF00A, i32(1030, 0xA00)) + opt + anchor)
scheme = rec(0x10, 2032, b''.join(struct.pack('<I', 0x20 + i * 0x010101) for i in range(8)))
def atom(master, flags): return rec(2, 1007, bytes(12) + struct.pack('<IIHH', master, 0, flags, 0))
def persist(i, sid): return rec(0, 1011, struct.pack('<5I', i, 0, 0, sid, 0))
doc = rec(0x0F, 1000, rec(1, 1001, i32(5760, 4320) + bytes(26) + struct.pack('<H', 0) + bytes(4)) +
          rec(0x1F, 4080, persist(2, 0x80000000)) + rec(0x0F, 4080, persist(3, 0x100) + persist(4, 0x101)) +
          rec(0x0F, 4057, rec(0, 4058, struct.pack('<HH', 0, 0x2D)) + rec(0, 4026, 'd'.encode('utf-16-le')) + rec(0x20, 4026, 'f'.encode('utf-16-le'))) +
          rec(0, 1002, b''))
s = doc; offs = [0, len(s)]
s += rec(0x0F, 1016, atom(0, 0) + drawing(shape(1, client(0, 0, 100, 100), True) + shape(202, client(5, 5, 50, 50))) + scheme)
inner = group((0, 0, 1000, 1000), child(0, 0, 1000, 1000), shape(3, child(500, 500, 1000, 1000)))
offs.append(len(s)); s += rec(0x0F, 1006, atom(0x80000000, 0) + drawing(group((0, 0, 1000, 1000), client(100, 100, 600, 350), inner) + shape(1, client(0, 0, 9, 9)) + shape(3, client(1000, 1000, 1800, 1400), text=b'oval') + freeform(client(10, 10, 300, 300), False) + freeform(client(20, 20, 200, 200), True)) + scheme)
offs.append(len(s)); s += rec(0x0F, 1006, atom(0x80000000, 6) + drawing(shape(202, client(1, 1, 2, 2))) + scheme)
s += rec(0, 6002, struct.pack('<I', 1 | len(offs) << 20) + b''.join(struct.pack('<I', o) for o in offs))
pathlib.Path(__file__).with_name('fuzz-slideconv_ppt97').joinpath('figure').write_bytes(s)
