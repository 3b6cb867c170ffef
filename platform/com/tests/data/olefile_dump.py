# Lists a compound file with olefile, one line per element, for the storage tests:
#   storage<TAB>path | stream<TAB>path<TAB>sha256 | meta<TAB>title|author<TAB>text
# Control characters in names are written as \xNN; text is UTF-8.
import hashlib
import sys

import olefile


def esc(name):
    return "".join("\\x%02x" % ord(c) if ord(c) < 0x20 else c for c in name)


def text(value, codepage):
    if value is None:
        return ""
    if isinstance(value, str):
        return value
    cp = codepage & 0xFFFF if codepage is not None else 1252
    enc = {65001: "utf-8", 1200: "utf-16-le", 932: "cp932"}.get(cp, "cp%d" % cp)
    return value.decode(enc, "replace")


def main(src, out):
    ole = olefile.OleFileIO(src)
    lines = []
    for entry in ole.listdir(streams=True, storages=True):
        path = "/".join(esc(part) for part in entry)
        if ole.get_type(entry) == olefile.STGTY_STREAM:
            digest = hashlib.sha256(ole.openstream(entry).read()).hexdigest()
            lines.append("stream\t%s\t%s" % (path, digest))
        else:
            lines.append("storage\t%s" % path)
    if ole.exists("\x05SummaryInformation"):
        meta = ole.get_metadata()
        lines.append("meta\ttitle\t%s" % text(meta.title, meta.codepage))
        lines.append("meta\tauthor\t%s" % text(meta.author, meta.codepage))
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
