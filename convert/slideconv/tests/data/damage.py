#!/usr/bin/python3
# Damaged copies of PowerPoint 97 files: damage.py OUTDIR FILE.ppt[.gz]...
# Each copy carries one fault in "PowerPoint Document": the type of a record that the slide
# walk leans on changed (the document, the slide lists and their slide entries, a slide, the
# persist directory, the user edit), a length byte of such a record flipped, a persist offset
# or the current user's edit offset moved, or the file cut short. Prints one line a copy:
# NAME WHAT.
import gzip
import os
import struct
import sys

import olefile

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
NAMES = {1000: 'document', 4080: 'slidelist', 1011: 'slidepersist', 1006: 'slide', 1016: 'mainmaster',
         6002: 'persistdir', 4085: 'useredit', 1008: 'notes', 4000: 'textchars', 4008: 'textbytes'}


def records(data, at, end, depth, found):
    while at + 8 <= end:
        verinst, rtype, length = struct.unpack_from('<HHI', data, at)
        if at + 8 + length > end:
            return
        found.append((at, rtype, depth))
        if verinst & 0xF == 0xF and depth < 6:
            records(data, at + 8, at + 8 + length, depth + 1, found)
        at += 8 + length


def variants(path):
    raw = open(path, 'rb').read()
    if path.endswith('.gz'):
        raw = gzip.decompress(raw)
    stem = os.path.basename(path).split('.')[0]
    plain = os.path.join(out, stem + '.ppt')
    open(plain, 'wb').write(raw)
    ole = olefile.OleFileIO(plain)
    doc = bytearray(ole.openstream('PowerPoint Document').read())
    user = bytearray(ole.openstream('Current User').read())
    ole.close()
    found = []
    records(doc, 0, len(doc), 0, found)
    changes = []
    seen = {}
    for at, rtype, depth in found:
        if rtype not in NAMES or rtype in (4000, 4008):
            continue
        n = seen.get(rtype, 0)
        seen[rtype] = n + 1
        if n >= 3:
            continue
        label = '%s%d' % (NAMES[rtype], n)
        changes.append(('doc', at + 2, label + '-type', 0x01))
        changes.append(('doc', at + 4, label + '-length', 0x04))
        if rtype == 1011:
            changes.append(('doc', at + 8, label + '-ref', 0x03))
        if rtype == 6002:
            changes.append(('doc', at + 12, label + '-offset0', 0x40))
            changes.append(('doc', at + 16, label + '-offset1', 0x08))
    if len(user) >= 20:
        changes.append(('user', 16, 'currentuser-edit-offset', 0x10))
    for stream, at, what, xor in changes:
        data = bytearray(doc if stream == 'doc' else user)
        if at >= len(data):
            continue
        data[at] ^= xor
        name = os.path.join(out, '%s-%s.ppt' % (stem, what))
        open(name, 'wb').write(raw)
        ole = olefile.OleFileIO(name, write_mode=True)
        ole.write_stream('PowerPoint Document' if stream == 'doc' else 'Current User', bytes(data))
        ole.close()
        print(name, what)
    for part in (0.97, 0.75, 0.5):
        name = os.path.join(out, '%s-cut%d.ppt' % (stem, int(part * 100)))
        open(name, 'wb').write(raw[:int(len(raw) * part)])
        print(name, 'cut to %d%%' % int(part * 100))


for p in sys.argv[2:]:
    variants(p)
