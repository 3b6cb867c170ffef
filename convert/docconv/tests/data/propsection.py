#!/usr/bin/env python3
"""Prints the title and author of a property-set section (from its size field on)."""
import struct
import sys

data = open(sys.argv[1], "rb").read() if len(sys.argv) > 1 else b""
try:
    size, count = struct.unpack_from("<II", data, 0)
except (struct.error, FileNotFoundError):
    sys.exit(0)
names = {2: "title", 4: "author"}
codepage = 1252
values = {}
for i in range(count):
    pid, offset = struct.unpack_from("<II", data, 8 + 8 * i)
    (vtype,) = struct.unpack_from("<I", data, offset)
    if pid == 1 and vtype == 2:
        (codepage,) = struct.unpack_from("<H", data, offset + 4)
    elif vtype == 30:
        (n,) = struct.unpack_from("<I", data, offset + 4)
        raw = data[offset + 8 : offset + 8 + n].split(b"\0")[0]
        values[pid] = raw.decode("cp%d" % codepage if codepage != 65001 else "utf-8", "replace")
for pid in (2, 4):
    if pid in values:
        print("%s=%s" % (names[pid], values[pid]))
