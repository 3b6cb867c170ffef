#!/usr/bin/python3
"""PNG fixtures for the decoder tests, written by PIL and by pnmtopng, each with libpng's pixels
read back by pngtopnm. Usage: png_fixtures.py FOLDER. Writes NAME.png, NAME.rgb (top-down
8-bit RGB after the decoder's rules) and a list "NAME WIDTH HEIGHT BITS" a line in cases.txt."""
import os
import subprocess
import sys

from PIL import Image

out = sys.argv[1]
cases = []


def pnm_pixels(data):
    """RGB bytes of a PBM, PGM or PPM: 16-bit samples give their high byte, smaller ranges the
    gray ramp's level."""
    fields, at = [], 2
    magic = data[:2]
    want = 3 if magic == b'P4' else 4
    while len(fields) < want - 1:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b'#':
            at = data.index(b'\n', at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(int(data[at:end]))
        at = end
    at += 1
    w, h = fields[0], fields[1]
    rgb = bytearray()
    if magic == b'P4':
        stride = (w + 7) // 8
        for y in range(h):
            for x in range(w):
                bit = data[at + y * stride + x // 8] >> (7 - x % 8) & 1
                rgb += bytes([0 if bit else 255] * 3)
        return w, h, bytes(rgb)
    maxval = fields[2]
    channels = 1 if magic == b'P5' else 3
    size = 2 if maxval > 255 else 1
    for i in range(w * h * channels):
        if size == 2:
            v = data[at + 2 * i]
        else:
            v = data[at + i] * 255 // maxval
        rgb += bytes([v] * (3 if channels == 1 else 1))
    return w, h, bytes(rgb)


def record(name, bits):
    png = os.path.join(out, name + '.png')
    ref = subprocess.run(['pngtopnm', png], check=True, capture_output=True).stdout
    w, h, rgb = pnm_pixels(ref)
    with open(os.path.join(out, name + '.rgb'), 'wb') as f:
        f.write(rgb)
    cases.append(f'{name} {w} {h} {bits}')


def pattern(w, h, f):
    return [f(x, y) for y in range(h) for x in range(w)]


def pil(name, mode, size, f, outbits, **save):
    im = Image.new(mode, size)
    im.putdata(pattern(size[0], size[1], f))
    if mode == 'P':
        im.putpalette([(i * 37) % 256 for i in range(768)])
    im.save(os.path.join(out, name + '.png'), **save)
    record(name, outbits)


def netpbm(name, header, samples, bits, flags=(), alpha=None):
    src = os.path.join(out, name + '.pnm')
    with open(src, 'wb') as f:
        f.write(header + samples)
    args = ['pnmtopng', *flags]
    if alpha is not None:
        a = os.path.join(out, name + '.alpha.pgm')
        with open(a, 'wb') as f:
            f.write(alpha)
        args += ['-alpha', a]
    with open(os.path.join(out, name + '.png'), 'wb') as f:
        subprocess.run(args + [src], check=True, stdout=f, stderr=subprocess.DEVNULL)
    record(name, bits)


# PIL's writer: bilevel, gray, palettes of 2, 4 and 8 bits, RGB, RGBA, gray with alpha, 16-bit gray.
pil('pil-1', '1', (13, 6), lambda x, y: 255 * ((x + y) % 3 == 0), 8)
pil('pil-l', 'L', (9, 7), lambda x, y: (x * 29 + y * 7) % 256, 8)
pil('pil-p4', 'P', (7, 5), lambda x, y: (x + 2 * y) % 16, 8, bits=4)
pil('pil-p2', 'P', (5, 3), lambda x, y: (x + y) % 4, 8, bits=2)
pil('pil-p8', 'P', (11, 4), lambda x, y: (x * 23 + y) % 256, 8)
pil('pil-rgb', 'RGB', (10, 6), lambda x, y: (x * 25, y * 40, (x * y) % 256), 24)
pil('pil-rgba', 'RGBA', (6, 5), lambda x, y: (x * 40, 200 - y * 30, 77, (x * y * 9) % 256), 24)
pil('pil-la', 'LA', (5, 4), lambda x, y: (x * 50 + y, 255 - x), 8)
pil('pil-i16', 'I;16', (6, 3), lambda x, y: x * 10000 + y * 301, 24)
pil('pil-rgb1', 'RGB', (1, 4), lambda x, y: (y * 60, 1, 2), 24)


# pnmtopng: gray of every depth, RGB of 8 and 16 bits, an automatic palette, alpha of 8 and 16
# bits; each once interlaced.
def gray(w, h, maxval, f):
    size = 2 if maxval > 255 else 1
    s = b''.join(f(x, y).to_bytes(size, 'big') for y in range(h) for x in range(w))
    return b'P5 %d %d %d\n' % (w, h, maxval), s


def colour(w, h, maxval, f):
    size = 2 if maxval > 255 else 1
    s = b''.join(v.to_bytes(size, 'big') for y in range(h) for x in range(w) for v in f(x, y))
    return b'P6 %d %d %d\n' % (w, h, maxval), s


sources = {
    'g1': (gray(13, 9, 1, lambda x, y: (x ^ y) & 1), 8),
    'g2': (gray(5, 11, 3, lambda x, y: (x + y) % 4), 8),
    'g4': (gray(17, 10, 15, lambda x, y: (x * 3 + y) % 16), 8),
    'g8': (gray(19, 12, 255, lambda x, y: (x * 13 + y * 5) % 256), 8),
    'g16': (gray(9, 13, 65535, lambda x, y: (x * 7001 + y * 333) % 65536), 24),
    'rgb8': (colour(23, 17, 255, lambda x, y: ((x * 11) % 256, (y * 15) % 256, (x * y) % 256)), 24),
    'rgb16': (colour(10, 9, 65535, lambda x, y: (x * 6000, y * 7000, (x * y * 999) % 65536)), 24),
    'pal': (colour(15, 9, 255, lambda x, y: [(255, 0, 0), (0, 0, 255), (10, 200, 30)][(x + y) % 3]), 8),
}
for key, ((header, samples), bits) in sources.items():
    for interlaced in (False, True):
        name = 'nb-' + key + ('-i' if interlaced else '')
        netpbm(name, header, samples, bits, ['-interlace'] if interlaced else [])
w, h = 20, 16
ah, a8 = gray(w, h, 255, lambda x, y: (x * 20 + y) % 256)
ga = gray(w, h, 255, lambda x, y: (x * 9 + y * 30) % 256)
netpbm('nb-ga8-i', *ga, 8, ['-interlace'], alpha=ah + a8)
g16 = gray(w, h, 65535, lambda x, y: x * 3000 + y * 11)
a16h, a16 = gray(w, h, 65535, lambda x, y: y * 4000 + x)
netpbm('nb-ga16', *g16, 24, [], alpha=a16h + a16)
ch = colour(w, h, 65535, lambda x, y: (x * 3000, 60000 - y * 3000, 12345))
a16h, a16 = gray(w, h, 65535, lambda x, y: x * 3000)
netpbm('nb-rgba16', *ch, 24, [], alpha=a16h + a16)

with open(os.path.join(out, 'cases.txt'), 'w') as f:
    f.write('\n'.join(cases) + '\n')
