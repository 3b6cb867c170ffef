# Lists a compound file with olefile for the tests: "storage<TAB>path" or
# "stream<TAB>path<TAB>hex of its bytes", one line per element, sorted.
import sys

import olefile

ole = olefile.OleFileIO(sys.argv[1])
lines = []
for entry in ole.listdir(streams=True, storages=True):
    path = "/".join("".join("\\x%02x" % ord(c) if ord(c) < 0x20 else c for c in part) for part in entry)
    if ole.get_type(entry) == olefile.STGTY_STREAM:
        lines.append("stream\t%s\t%s" % (path, ole.openstream(entry).read().hex()))
    else:
        lines.append("storage\t%s" % path)
print("\n".join(sorted(lines)))
