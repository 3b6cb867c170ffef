#!/usr/bin/env python3
"""Expected values of the cipher test, computed apart from the library: the key form of a key
text (FNV-1a 64 over the 32-byte buffer, then two SplitMix64 outputs as four little-endian
words, then the tag "SUNKEY01") and one XTEA block under it (32 cycles, words little-endian).

Usage: keyform.py KEYTEXT [BLOCKHEX]"""
import struct
import sys

M64 = (1 << 64) - 1
M32 = (1 << 32) - 1


def key_form(text):
    buf = text.encode("ascii").ljust(32, b"\0")
    h = 0xCBF29CE484222325
    for b in buf:
        h = ((h ^ b) * 0x100000001B3) & M64
    words = []
    for _ in range(2):
        h = (h + 0x9E3779B97F4A7C15) & M64
        z = h
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & M64
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & M64
        z ^= z >> 31
        words += [z & M32, z >> 32]
    return struct.pack("<4I", *words) + b"SUNKEY01" + bytes(8)


def xtea(block, key):
    k = struct.unpack("<4I", key[:16])
    v0, v1 = struct.unpack("<2I", block)
    s = 0
    for _ in range(32):
        v0 = (v0 + ((((v1 << 4) ^ (v1 >> 5)) + v1) ^ (s + k[s & 3]))) & M32
        s = (s + 0x9E3779B9) & M32
        v1 = (v1 + ((((v0 << 4) ^ (v0 >> 5)) + v0) ^ (s + k[(s >> 11) & 3]))) & M32
    return struct.pack("<2I", v0, v1)


if __name__ == "__main__":
    form = key_form(sys.argv[1])
    print("key form:", ", ".join("0x%02X" % b for b in form))
    if len(sys.argv) > 2:
        out = xtea(bytes.fromhex(sys.argv[2]), form)
        print("block:   ", ", ".join("0x%02X" % b for b in out))
