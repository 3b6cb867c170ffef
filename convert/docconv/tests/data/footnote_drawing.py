#!/usr/bin/env python3
"""Moves the one drawn shape of a LibreOffice .doc into its footnote, as Word stores such a shape.

LibreOffice does not write shapes that stand in a footnote, so the fixture starts from its
footnote-drawing-source.doc (the rectangle anchored at CP 0 of the main text, a footnote whose
text holds a '#'): the '#' becomes the anchor character 8 with the anchor's special-character
properties, the main text's anchor becomes a plain space, and the shape's FSPA moves to the
'#''s CP. Every stream keeps its size.
usage: footnote_drawing.py SOURCE.doc OUT.doc
"""
import shutil
import struct
import sys

import olefile

source, out = sys.argv[1], sys.argv[2]
shutil.copyfile(source, out)
ole = olefile.OleFileIO(out, write_mode=True)
wd = bytearray(ole.openstream("WordDocument").read())
table_name = "1Table" if (wd[0x0B] & 0x02) else "0Table"
table = bytearray(ole.openstream(table_name).read())

(ccp_text,) = struct.unpack_from("<I", wd, 0x4C)
fc_clx, lcb_clx = struct.unpack_from("<II", wd, 0x1A2)
clx = table[fc_clx : fc_clx + lcb_clx]
assert clx[0] == 2 and (len(clx) - 5 - 4) // 12 == 1, "one piece expected"
_, piece_fc, _ = struct.unpack_from("<HIH", clx, 5 + 8)
assert not piece_fc & 0x40000000, "16-bit text expected"
text = wd[piece_fc:].decode("utf-16le", "ignore")
assert text[0] == "\x08"
hash_cp = text.index("#", ccp_text)
hash_fc = piece_fc + 2 * hash_cp
wd[piece_fc : piece_fc + 2] = " ".encode("utf-16le")
wd[hash_fc : hash_fc + 2] = "\x08".encode("utf-16le")

# The character runs: the anchor's properties move with it.
fc_bte, lcb_bte = struct.unpack_from("<II", wd, 0x0FA)
assert lcb_bte == 12, "one character page expected"
(pn,) = struct.unpack_from("<I", table, fc_bte + 8)
page = wd[pn * 512 : (pn + 1) * 512]
crun = page[511]
fcs = list(struct.unpack_from("<%dI" % (crun + 1), page, 0))
rgb = list(page[4 * (crun + 1) : 4 * (crun + 1) + crun])
assert fcs[0] == piece_fc and fcs[1] == piece_fc + 2 and rgb[0] != 0
special = rgb[0]
rgb[0] = 0
runs = []
for i in range(crun):
    a, b = fcs[i], fcs[i + 1]
    if a <= hash_fc < b:
        assert rgb[i] == 0
        for x, y, r in ((a, hash_fc, 0), (hash_fc, hash_fc + 2, special), (hash_fc + 2, b, 0)):
            if x < y:
                runs.append((x, y, r))
    else:
        runs.append((a, b, rgb[i]))
crun = len(runs)
head = struct.pack("<%dI" % (crun + 1), *([r[0] for r in runs] + [runs[-1][1]])) + bytes(r[2] for r in runs)
assert len(head) <= 2 * min(r[2] for r in runs if r[2])
page[: len(head)] = head
page[511] = crun
wd[pn * 512 : (pn + 1) * 512] = page

# The shape's anchor CP.
fc_spa, lcb_spa = struct.unpack_from("<II", wd, 0x1DA)
assert lcb_spa == 34, "one FSPA expected"
assert struct.unpack_from("<I", table, fc_spa)[0] == 0
struct.pack_into("<I", table, fc_spa, hash_cp)

ole.write_stream("WordDocument", bytes(wd))
ole.write_stream(table_name, bytes(table))
ole.close()
