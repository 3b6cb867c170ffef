#!/usr/bin/env python3
"""Reads a registration-info file with configparser and base64, apart from the library: each
section on its own (the file repeats section names), CP932, and prints one line per section:
the section name and its keys in file order, the Option data decoded and shown in hex.

Usage: readhfr.py FILE"""
import base64
import configparser
import sys

text = open(sys.argv[1], encoding="cp932", newline="").read()
assert "\r\n" in text, "CR LF line ends"
chunks, cur = [], []
for line in text.split("\r\n"):
    if line.startswith("[") and cur:
        chunks.append(cur)
        cur = []
    cur.append(line)
chunks.append(cur)
for chunk in chunks:
    cp = configparser.ConfigParser(interpolation=None, strict=True)
    cp.optionxform = str
    body = "\n".join(chunk)
    if not body.lstrip().startswith("["):
        continue  # the leading comment
    cp.read_string(body)
    for name in cp.sections():
        items = []
        for k, v in cp.items(name):
            if k == "Option":
                v = base64.b64decode(v, validate=True).hex()
            items.append("%s=%s" % (k, v))
        print(name + " " + " ".join(items))
