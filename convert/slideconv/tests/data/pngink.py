#!/usr/bin/python3
# pngink.py FILE X0,Y0,X1,Y1...: the number of black pixels in each rectangle of an 8-bit RGB
# or RGBA PNG, one number a line (the picture is decoded here, with zlib).
import struct
import sys
import zlib

data = open(sys.argv[1], 'rb').read()
at, idat = 8, b''
while at < len(data):
    length, kind = struct.unpack('>I4s', data[at:at + 8])
    body = data[at + 8:at + 8 + length]
    if kind == b'IHDR':
        width, height, depth, colour = struct.unpack('>IIBB', body[:10])
    elif kind == b'IDAT':
        idat += body
    at += 12 + length
bpp = {2: 3, 6: 4}[colour]
raw, stride, rows, prior = zlib.decompress(idat), width * bpp, [], bytearray(width * bpp)
for y in range(height):
    f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - bpp] if i >= bpp else 0
        b, c = prior[i], prior[i - bpp] if i >= bpp else 0
        if f == 1: line[i] = (line[i] + a) & 255
        elif f == 2: line[i] = (line[i] + b) & 255
        elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(line)
    prior = line
for box in sys.argv[2:]:
    x0, y0, x1, y1 = map(int, box.split(','))
    print(sum(1 for y in range(y0, y1) for x in range(x0, x1) if rows[y][x * bpp:x * bpp + 3] == b'\0\0\0'))
