#!/usr/bin/env python3
"""Expected values of the credential-cipher tests, computed apart from the library from the
format's description: the DES-table block function (least significant bit first, shifted key
halves, reversed S-box choice), FEAL with the FEAL-8 key schedule and 16 rounds, the layer
cascade, the 24-byte envelope, and credential blobs sealed with fixed "random" bytes, so the
library's opening side can be checked against them. The key material is read from
src/keymaterial.cpp.

Usage: credref.py  (prints C++ initialisers for credcipher_test.cpp)"""
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = open(os.path.join(HERE, "..", "..", "src", "keymaterial.cpp")).read()


def table(name):
    body = re.search(name + r"\[\d+\] = \{(.*?)\};", SRC, re.S).group(1)
    return bytes(int(x, 16) for x in re.findall(r"0x([0-9A-F]{2})", body))


USER, PASSW, NUMBER, HEADER = (table(n) for n in ("kUserKey", "kPasswordKey", "kNumberKey", "kHeaderKey"))
EXT, DES_IV, FEAL_IV = table("kExtension"), table("kDesChain"), table("kFealChain")

IP = [58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4, 62, 54, 46, 38, 30, 22, 14, 6,
      64, 56, 48, 40, 32, 24, 16, 8, 57, 49, 41, 33, 25, 17, 9, 1, 59, 51, 43, 35, 27, 19, 11, 3,
      61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7]
FP = [IP.index(i) + 1 for i in range(1, 65)]
E = [32, 1, 2, 3, 4, 5, 4, 5, 6, 7, 8, 9, 8, 9, 10, 11, 12, 13, 12, 13, 14, 15, 16, 17,
     16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1]
P = [16, 7, 20, 21, 29, 12, 28, 17, 1, 15, 23, 26, 5, 18, 31, 10,
     2, 8, 24, 14, 32, 27, 3, 9, 19, 13, 30, 6, 22, 11, 4, 25]
PC1 = [57, 49, 41, 33, 25, 17, 9, 1, 58, 50, 42, 34, 26, 18, 10, 2, 59, 51, 43, 35, 27,
       19, 11, 3, 60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7, 62, 54, 46, 38, 30, 22,
       14, 6, 61, 53, 45, 37, 29, 21, 13, 5, 28, 20, 12, 4]
PC2 = [14, 17, 11, 24, 1, 5, 3, 28, 15, 6, 21, 10, 23, 19, 12, 4, 26, 8, 16, 7, 27, 20, 13, 2,
       41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32]
SHIFTS = [1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1]
SBOX = [
    "14 4 13 1 2 15 11 8 3 10 6 12 5 9 0 7 0 15 7 4 14 2 13 1 10 6 12 11 9 5 3 8 4 1 14 8 13 6 2 11 15 12 9 7 3 10 5 0 15 12 8 2 4 9 1 7 5 11 3 14 10 0 6 13",
    "15 1 8 14 6 11 3 4 9 7 2 13 12 0 5 10 3 13 4 7 15 2 8 14 12 0 1 10 6 9 11 5 0 14 7 11 10 4 13 1 5 8 12 6 9 3 2 15 13 8 10 1 3 15 4 2 11 6 7 12 0 5 14 9",
    "10 0 9 14 6 3 15 5 1 13 12 7 11 4 2 8 13 7 0 9 3 4 6 10 2 8 5 14 12 11 15 1 13 6 4 9 8 15 3 0 11 1 2 12 5 10 14 7 1 10 13 0 6 9 8 7 4 15 14 3 11 5 2 12",
    "7 13 14 3 0 6 9 10 1 2 8 5 11 12 4 15 13 8 11 5 6 15 0 3 4 7 2 12 1 10 14 9 10 6 9 0 12 11 7 13 15 1 3 14 5 2 8 4 3 15 0 6 10 1 13 8 9 4 5 11 12 7 2 14",
    "2 12 4 1 7 10 11 6 8 5 3 15 13 0 14 9 14 11 2 12 4 7 13 1 5 0 15 10 3 9 8 6 4 2 1 11 10 13 7 8 15 9 12 5 6 3 0 14 11 8 12 7 1 14 2 13 6 15 0 9 10 4 5 3",
    "12 1 10 15 9 2 6 8 0 13 3 4 14 7 5 11 10 15 4 2 7 12 9 5 6 1 13 14 0 11 3 8 9 14 15 5 2 8 12 3 7 0 4 10 1 13 11 6 4 3 2 12 9 5 15 10 11 14 1 7 6 0 8 13",
    "4 11 2 14 15 0 8 13 3 12 9 7 5 10 6 1 13 0 11 7 4 9 1 10 14 3 5 12 2 15 8 6 1 4 11 13 12 3 7 14 10 15 6 8 0 5 9 2 6 11 13 8 1 4 10 7 9 5 0 15 14 2 3 12",
    "13 2 8 4 6 15 11 1 10 9 3 14 5 0 12 7 1 15 13 8 10 3 7 4 12 5 6 11 0 14 9 2 7 11 4 1 9 12 14 2 0 6 10 13 15 3 5 8 2 1 14 7 4 10 8 13 15 12 9 0 3 5 6 11",
]
SBOX = [[int(v) for v in s.split()] for s in SBOX]


# Bit strings as integers whose bit p-1 is table position p (the cipher's numbering is
# exactly little-endian reading of the bytes).
def perm(x, tab):
    return sum(((x >> (t - 1)) & 1) << i for i, t in enumerate(tab))


def des_subkeys(key):
    cd = perm(int.from_bytes(key, "little"), PC1)
    c, d = cd & 0xFFFFFFF, cd >> 28
    keys = []
    for s in SHIFTS:
        c, d = (c << s) & 0xFFFFFFF, (d << s) & 0xFFFFFFF
        keys.append(perm(c | d << 28, PC2))
    return keys


def des_f(r, k):
    x = perm(r, E) ^ k
    out = 0
    for i in range(8):
        g = (x >> (6 * i)) & 63
        row = (g >> 4) & 3
        col = (g >> 1) & 15
        out |= SBOX[7 - i][row * 16 + col] << (4 * i)
    return perm(out, P)


def des_block(key, block, decipher=False):
    ks = des_subkeys(key)
    if decipher:
        ks = ks[::-1]
    x = perm(int.from_bytes(block, "little"), IP)
    l, r = x & 0xFFFFFFFF, x >> 32
    for k in ks:
        l, r = r, l ^ des_f(r, k)
    return perm(r | l << 32, FP).to_bytes(8, "little")


def rot2(v):
    return ((v << 2) | (v >> 6)) & 0xFF


def s_(a, b, d):
    return rot2((a + b + d) & 0xFF)


def feal_f(a, b):
    f1 = a[1] ^ b[0] ^ a[0]
    f2 = a[2] ^ b[1] ^ a[3]
    f1 = s_(f1, f2, 1)
    f2 = s_(f2, f1, 0)
    return [s_(a[0], f1, 0), f1, f2, s_(a[3], f2, 1)]


def feal_fk(a, b):
    k1 = a[1] ^ a[0]
    k2 = a[2] ^ a[3]
    k1 = s_(k1, k2 ^ b[0], 1)
    k2 = s_(k2, k1 ^ b[1], 0)
    return [s_(a[0], k1 ^ b[2], 0), k1, k2, s_(a[3], k2 ^ b[3], 1)]


def feal_subkeys(key):
    a, b, d = list(key[:4]), list(key[4:]), [0] * 4
    out = []
    for _ in range(8):
        nb = feal_fk(a, [x ^ y for x, y in zip(b, d)])
        d, a, b = a, b, nb
        out += [nb[0:2], nb[2:4]]
    return out  # sixteen 2-byte subkeys


def feal_block(key, block, rounds=16, decipher=False):
    k = feal_subkeys(key)
    w1 = sum(k[8:12], []) if not decipher else sum(k[12:16], [])
    w2 = sum(k[12:16], []) if not decipher else sum(k[8:12], [])
    rk = k[:rounds] if not decipher else k[:rounds][::-1]
    x = [p ^ q for p, q in zip(block, w1)]
    l, r = x[:4], x[4:]
    r = [p ^ q for p, q in zip(r, l)]
    for kk in rk:
        l, r = r, [p ^ q for p, q in zip(l, feal_f(r, kk))]
    out = r + [p ^ q for p, q in zip(l, r)]
    return bytes(p ^ q for p, q in zip(out, w2))


def parity(b, kind):
    if kind == 0:
        return b
    b &= 0x7F
    odd = bin(b).count("1") % 2
    return b | (0x80 if (odd if kind == 1 else not odd) else 0)


def working_key(key, salt):
    return bytes(key) + bytes(EXT[(salt + i) % 256] for i in range(64 - len(key)))


def layer_keys(methods, wk, kind):
    keys, s = [], 0
    for m in methods:
        if m in (2, 4):
            k = wk[8 * (s % 8):8 * (s % 8) + 8]
            s += 1
        elif m in (64, 128):
            k = bytes(sum(wk[j::8]) % 256 for j in range(8))
        else:
            keys.append(None)
            continue
        if m in (4, 64):
            k = bytes(parity(v, kind) for v in k)
        keys.append(k)
    return keys


def rotr64(k):
    v = int.from_bytes(k, "little")
    return (((v >> 1) | (v << 63)) & (2**64 - 1)).to_bytes(8, "little")


def chained(fn, iv, key, data, decipher):
    out, cv = b"", iv
    for i in range(0, len(data), 8):
        blk = data[i:i + 8]
        if decipher:
            o = bytes(p ^ q for p, q in zip(fn(key, blk, True), cv))
            cv = blk
        else:
            o = fn(key, bytes(p ^ q for p, q in zip(blk, cv)), False)
            cv = o
        out += o
        key = rotr64(key)
    return out


def layer(m, wk, k, data, decipher=False):
    if m == 1:
        return bytes((b + (-1 if decipher else 1) * wk[i % 64]) % 256 for i, b in enumerate(data))
    if m == 8:
        return bytes(b ^ wk[i % 64] for i, b in enumerate(data))
    if m == 16:
        return bytes(((b + (-0x33 if decipher else 0x33)) % 256) if wk[i % 64] & 1 else (~b & 0xFF)
                     for i, b in enumerate(data))
    if m == 32:
        n = len(data) * 8
        if n == 0:
            return data
        r = 1 if sum(wk) % 2 == 0 else 2
        v = int.from_bytes(data, "little")
        if decipher:
            v = ((v << r) | (v >> (n - r))) & ((1 << n) - 1)
        else:
            v = ((v >> r) | (v << (n - r))) & ((1 << n) - 1)
        return v.to_bytes(len(data), "little")
    if not decipher and len(data) % 8:
        data = data + bytes(8 - len(data) % 8)
    if m in (4, 64):
        return chained(lambda kk, b, d: des_block(kk, b, d), DES_IV, k, data, decipher)
    return chained(lambda kk, b, d: feal_block(kk, b, 16, d), FEAL_IV, k, data, decipher)


def cascade(methods, key, salt, kind, data, decipher=False):
    wk = working_key(key, salt)
    ks = layer_keys(methods, wk, kind)
    order = list(range(len(methods)))
    for i in (order[::-1] if decipher else order):
        data = layer(methods[i], wk, ks[i], data, decipher)
    return data


HEADER_METHODS = [1, 128, 4, 4, 4, 4, 4, 4, 4, 4, 64]


def seal(methods, key, kind, plain, salt, rnd):
    """rnd supplies byte 1, bytes 16..23 and the padding, in that order."""
    block = any(m in (2, 4, 64, 128) for m in methods)
    n = len(plain)
    total = 24 + ((n + 7) // 8 * 8 if block else n)
    env = bytearray(total)
    env[1] = rnd[0]
    env[2] = salt
    env[5:15] = b"%10d" % n
    env[16:24] = rnd[1:9]
    env[24:24 + n] = plain
    pad = total - 24 - n
    env[24 + n:] = rnd[9:9 + pad]
    env[0] = sum(env[1:]) % 256
    return cascade(HEADER_METHODS, HEADER, 0, 2, bytes(env[:16])) + cascade(methods, key, salt, kind, bytes(env[16:]))


def credential_pair(user, password, number, rnd):
    name = bytearray(rnd[:32]); name[:len(user) + 1] = user + b"\0"
    pw = bytearray(rnd[32:49]); pw[:len(password) + 1] = password + b"\0"
    num = b"%10d\0" % number
    r = rnd[49:]
    sn = seal([1, 4], USER, 2, bytes(name), 0, r)
    sp = seal([8, 4], PASSW, 2, bytes(pw), 0, r)
    sm = seal([16, 4], NUMBER, 2, num, 0, r)
    return sn + sm, sp + sm


def c_bytes(b):
    return "{" + ", ".join("0x%02X" % x for x in b) + "}"


if __name__ == "__main__":
    key8 = bytes.fromhex("0123456789ABCDEF")
    blk = bytes.fromhex("4E6F772069732074")
    print("// DES-table block, key 0123456789ABCDEF, block 4E6F772069732074")
    print("kDesTable =", c_bytes(des_block(key8, blk)) + ";")
    print("// FEAL, 16 rounds, key 0123456789ABCDEF, block 0000000000000000")
    print("kFeal16 =", c_bytes(feal_block(key8, bytes(8))) + ";")
    print("// FEAL, 8 rounds (published FEAL-8 vector)")
    print("kFeal8 =", c_bytes(feal_block(key8, bytes(8), 8)) + ";")
    rnd = bytes((i * 37 + 11) % 256 for i in range(200))
    key = bytes(range(1, 10))  # 9-byte key: the extension table fills the rest
    plain = b"Pellucrane!"
    for m in (1, 2, 4, 8, 16, 32, 64, 128):
        s = seal([m], key, 2, plain, 0x9C, rnd)
        print("// layer %d, key 01..09, salt 0x9C, plaintext 'Pellucrane!'" % m)
        print("{%d, %s}," % (m, c_bytes(s)))
    u, p = credential_pair(b"alice", b"s3cret", 42, rnd)
    print("// credential pair alice / s3cret / 42")
    print("kUserBlob =", c_bytes(u) + ";")
    print("kPasswordBlob =", c_bytes(p) + ";")
