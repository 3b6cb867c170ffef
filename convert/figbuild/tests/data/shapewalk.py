#!/usr/bin/python3
"""Lists the drawn shapes of a Word97 file from its records, written from the file formats
alone: the FIB's table stream, the main document's shape anchors (PlcfSpa) and the OfficeArt
records of the main drawing (FSP, property table). One line per shape that has an anchor:
  source: id=<spid> type=<type> anchor=<l>,<t>,<r>,<b> rotation=<deg> flip=<h|v> adjust=<n:v;...>
usage: shapewalk.py FILE.doc"""
import struct
import sys

import olefile

NO_HANDLER = {14, 17, 18, 75, 100, 129} | set(range(24, 32)) | set(range(136, 176))


def u16(b, o):
    return struct.unpack_from('<H', b, o)[0]


def u32(b, o):
    return struct.unpack_from('<I', b, o)[0]


def records(b, start, end):
    at = start
    while at + 8 <= end:
        vi, rtype, length = struct.unpack_from('<HHI', b, at)
        if at + 8 + length > end:
            return
        yield at, vi, rtype, length
        at += 8 + length


def shapes(b, start, end):
    for at, vi, rtype, length in records(b, start, end):
        if rtype == 0xF004:
            yield at + 8, at + 8 + length
        if vi & 0xF == 0xF:
            yield from shapes(b, at + 8, at + 8 + length)


def main(path):
    ole = olefile.OleFileIO(path)
    doc = ole.openstream('WordDocument').read()
    table = ole.openstream('1Table' if u16(doc, 0x0A) & 0x0200 else '0Table').read()
    fc, lcb = u32(doc, 0x1DA), u32(doc, 0x1DE)
    n = (lcb - 4) // 30 if lcb >= 4 else 0
    anchors = {}
    for i in range(n):
        e = fc + 4 * (n + 1) + 26 * i
        spid, l, t, r, btm = struct.unpack_from('<Iiiii', table, e)
        anchors[spid] = (l, t, r, btm)
    fc, lcb = u32(doc, 0x22A), u32(doc, 0x22E)
    dgg = table[fc:fc + lcb]
    at = 8 + u32(dgg, 4)
    while at + 9 <= len(dgg):
        label = dgg[at]
        length = u32(dgg, at + 5)
        if label == 0:
            for s, e in shapes(dgg, at + 1, at + 9 + length):
                report(dgg, s, e, anchors)
        at += 9 + length


def report(b, start, end, anchors):
    fsp = opt = None
    for at, vi, rtype, length in records(b, start, end):
        if rtype == 0xF00A and fsp is None:
            fsp = (vi >> 4, u32(b, at + 8), u32(b, at + 12))
        elif rtype == 0xF00B and fsp is not None and opt is None:
            opt = (at + 8, vi >> 4, length)
    if fsp is None:
        return
    stype, spid, flags = fsp
    if spid not in anchors or stype in NO_HANDLER or stype > 200:
        return
    rotation, adjust = 0, {}
    if opt:
        body, count, length = opt
        for k in range(min(count, length // 6)):
            pid, value = struct.unpack_from('<HI', b, body + 6 * k)
            if pid == 0x0004:
                deg = struct.unpack('<h', struct.pack('<H', value >> 16))[0]
                rotation = deg + 360 if deg < 0 else deg
            elif 0x0147 <= pid <= 0x014E:
                adjust[pid - 0x0147 + 1] = struct.unpack('<i', struct.pack('<I', value))[0]
    l, t, r, btm = anchors[spid]
    flip = ('h' if flags & 0x40 else '') + ('v' if flags & 0x80 else '')
    print('  source: id=%d type=%d anchor=%d,%d,%d,%d rotation=%d flip=%s adjust=%s' % (
        spid, stype, l, t, r, btm, rotation, flip, ''.join('%d:%d;' % kv for kv in sorted(adjust.items()))))


if __name__ == '__main__':
    main(sys.argv[1])
