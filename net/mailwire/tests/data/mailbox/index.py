#!/usr/bin/env python3
"""Mailbox index files with the struct module, apart from the library's own archive code.

index.py make DIR        writes the golden files of every version and their data file
index.py dump INDEX      prints each record of a version-1.00 index, one field a tab apart
"""
import struct
import sys

DELIMITER = (b"=" * 20 + b"KeyABCabc0123456789XYZxyz-Mailer-MailBox-Delmit-Line-Do-Not-Edit-Pellucrane"
             + b"=" * 20 + b"\r\n")
assert len(DELIMITER) == 117

VERSIONS = {"1.00": b"MailBoxFileVersion:1.00\r\n", "0.20": b"MailBoxFileVersion:0.20\r\n",
            "0.10": b"MailBoxFileVersion:0.10\r\n", "0.001": b"MailBoxFileVersion:0.001\r\n"}
# Field names in stored order, with the versions that leave them out.
FIELDS = [("id", "s", ()), ("added", "i", ()), ("app1", "i", ()), ("app2", "i", ()), ("priority", "i", ()),
          ("recipients", "i", ("0.001",)), ("box1", "i", ("0.10", "0.001")), ("box2", "i", ("0.10", "0.001")),
          ("reply", "s", ("0.001",)), ("sender", "s", ()), ("to", "s", ()), ("subject", "s", ()),
          ("sent", "i", ()), ("attachments", "i", ()), ("text1", "s", ()), ("text2", "s", ()), ("text3", "s", ()),
          ("offset", "i", ()), ("length", "i", ())]


def string(b):
    n = len(b)
    if n < 0xFF:
        return struct.pack("<B", n) + b
    if n < 0xFFFE:
        return struct.pack("<BH", 0xFF, n) + b
    return struct.pack("<BHI", 0xFF, 0xFFFF, n) + b


def index(version, records):
    out = string(VERSIONS[version]) + struct.pack("<i", len(records))
    for r in records:
        for name, kind, absent in FIELDS:
            if version in absent:
                continue
            out += string(r[name]) if kind == "s" else struct.pack("<i", r[name])
    return out


def make(folder):
    texts = [b"From: Alice <a@example.com>\r\nTo: b@example.com, c@example.com\r\nSubject: one\r\n"
             b"Message-ID: <m1@x>\r\nIn-Reply-To: <m0@x>\r\n\r\nbody one\r\n",
             b"From: Bob <b@example.com>\r\nTo: a@example.com\r\nCc: d@example.com, e@example.com\r\n"
             b"Subject: two\r\nMessage-ID: <m2@x>\r\nReferences: <r1@x> <r2@x>\r\n\r\nbody two\r\n"]
    data, records = b"", []
    for i, t in enumerate(texts):
        seg = DELIMITER + t
        records.append(dict(id=b"<m%d@x>" % (i + 1), added=1000 + i, app1=11 + i, app2=21 + i, priority=2 + i,
                            recipients=9, box1=7, box2=8, reply=b"<stored@x>", sender=b"Sender %d" % i,
                            to=b"To %d" % i, subject=b"Subject %d" % i, sent=5000 + i, attachments=i,
                            text1=b"t1", text2=b"t2", text3=b"t3", offset=len(data), length=len(seg)))
        data += seg
    open(folder + "/box.dat", "wb").write(data)
    for v in VERSIONS:
        open(folder + "/v" + v.replace(".", "") + ".idx", "wb").write(index(v, records))
    blank = dict(id=b"", added=0, app1=0, app2=0, priority=3, recipients=0, box1=-1, box2=0, reply=b"",
                 sender=b"", to=b"", subject=b"", sent=0, attachments=0, text1=b"", text2=b"", text3=b"",
                 offset=0, length=0)
    lengths = [0, 254, 255, 65534, 65535]
    open(folder + "/strings.idx", "wb").write(
        index("1.00", [dict(blank, subject=b"s" * n, id=b"<%d@x>" % n) for n in lengths]))


def dump(path):
    raw = open(path, "rb").read()
    pos = 0

    def take(fmt):
        nonlocal pos
        v = struct.unpack_from(fmt, raw, pos)
        pos += struct.calcsize(fmt)
        return v[0]

    def text():
        n = take("<B")
        if n == 0xFF:
            n = take("<H")
            if n == 0xFFFF:
                n = take("<I")
        nonlocal pos
        b = raw[pos:pos + n]
        pos += n
        return b

    assert text() == VERSIONS["1.00"]
    count = take("<i")
    for _ in range(count):
        values = []
        for name, kind, _absent in FIELDS:
            values.append(text().decode("cp932") if kind == "s" else str(take("<i")))
        print("\t".join(values))
    assert pos == len(raw), "bytes after the last record"


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    else:
        dump(sys.argv[2])
