#!/usr/bin/python3
# Damaged copies of Word97 files: damage.py OUTDIR FILE.doc...
# Each copy carries one fault at a structure offset: a byte of a FIB field flipped (the text
# bounds, the story lengths, the piece table's and the bin tables' places and sizes), a byte of
# the piece table (its CPs, a piece's fc and prm, an fc made odd), a bin page's count byte,
# a field character (0x13) put into the body, or the file cut short. Prints one line a copy:
# NAME WHAT.
import os
import shutil
import struct
import sys

import olefile

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def u32(b, at):
    return struct.unpack_from('<I', b, at)[0]


def variants(path):
    ole = olefile.OleFileIO(path)
    doc = bytearray(ole.openstream('WordDocument').read())
    table_name = '1Table' if doc[0x0B] & 0x02 else '0Table'
    table = bytearray(ole.openstream(table_name).read())
    ole.close()
    found = []

    def flip(stream, at, what, xor=0xFF):
        found.append((stream, at, what, xor))

    for name, at in (('fcMin', 0x18), ('fcMac', 0x1C), ('ccpText', 0x4C), ('ccpFtn', 0x50), ('ccpHdd', 0x54),
                     ('fcPlcfbteChpx', 0xFA), ('lcbPlcfbteChpx', 0xFE), ('fcPlcfbtePapx', 0x102),
                     ('lcbPlcfbtePapx', 0x106), ('fcClx', 0x1A2), ('lcbClx', 0x1A6), ('fcPlcfhdd', 0xF2),
                     ('lcbPlcfhdd', 0xF6), ('fcPlcffldMom', 0x11A)):
        flip('doc', at, name + '.0')
        flip('doc', at + 1, name + '.1', 0x01)
    flip('doc', 0x0B, 'table-stream-bit', 0x02)
    clx, lcb = u32(doc, 0x1A2), u32(doc, 0x1A6)
    at = clx
    while at < clx + lcb and table[at] == 1:
        at += 3 + struct.unpack_from('<H', table, at + 1)[0]
    if at < clx + lcb and table[at] == 2:
        flip('table', at, 'clx-type', 0x03)
        plc = at + 5
        n = (u32(table, at + 1) - 4) // 12
        flip('table', at + 1, 'plcpcd-size', 0x10)
        for i in range(min(n + 1, 3)):
            flip('table', plc + 4 * i, 'piece-cp%d' % i, 0x01)
            flip('table', plc + 4 * i + 1, 'piece-cp%d.1' % i, 0x10)
        for i in range(min(n, 3)):
            pcd = plc + 4 * (n + 1) + 8 * i
            flip('table', pcd + 2, 'piece%d-fc-odd' % i, 0x01)
            flip('table', pcd + 3, 'piece%d-fc.1' % i, 0x04)
            flip('table', pcd + 5, 'piece%d-fc-compressed' % i, 0x40)
            flip('table', pcd + 6, 'piece%d-prm' % i, 0x7F)
    for name, fib in (('chpx', 0xFA), ('papx', 0x102)):
        fc, lcb = u32(doc, fib), u32(doc, fib + 4)
        if lcb >= 12:
            pn = u32(table, fc + 8)
            if (pn + 1) * 512 <= len(doc):
                flip('doc', pn * 512 + 511, name + '-crun', 0x7F)
                flip('doc', pn * 512 + 511 - 1, name + '-last-offset', 0xFF)
    # A field begun in the body and not ended.
    fc_min = u32(doc, 0x18)
    body = doc[fc_min:u32(doc, 0x1C)]
    wide = b'\x00' in body[1:40:2]
    text_at = fc_min + (body.find(b' \x00') if wide else body.find(b' '))
    if text_at > fc_min:
        found.append(('doc', text_at, 'stray-field-begin', 0x20 ^ 0x13))
    stem = os.path.splitext(os.path.basename(path))[0]
    for stream, at, what, xor in found:
        data = bytearray(doc if stream == 'doc' else table)
        if at >= len(data):
            continue
        data[at] ^= xor
        name = os.path.join(out, '%s-%s.doc' % (stem, what))
        shutil.copyfile(path, name)
        ole = olefile.OleFileIO(name, write_mode=True)
        ole.write_stream('WordDocument' if stream == 'doc' else table_name, bytes(data))
        ole.close()
        print(name, what)
    size = os.path.getsize(path)
    for part in (0.97, 0.75, 0.5):
        name = os.path.join(out, '%s-cut%d.doc' % (stem, int(part * 100)))
        with open(path, 'rb') as f, open(name, 'wb') as g:
            g.write(f.read(int(size * part)))
        print(name, 'cut to %d%%' % int(part * 100))


for p in sys.argv[2:]:
    variants(p)
