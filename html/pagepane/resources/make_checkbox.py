#!/usr/bin/env python3
# Writes the form check box's faces, 12 by 12, 24-bit: checkbox_off.bmp and checkbox_on.bmp
# (a sunken white box, with a check mark for the checked one).
import struct

WHITE, SHADOW, DARK, LIGHT, MARK = (255, 255, 255), (128, 128, 128), (0, 0, 0), (192, 192, 192), (0, 0, 0)


def write_bmp(path, pixels):  # pixels[y][x] = (r, g, b), top row first
    height, width = len(pixels), len(pixels[0])
    row = (width * 3 + 3) // 4 * 4
    data = b''
    for y in range(height - 1, -1, -1):
        line = b''.join(bytes((b, g, r)) for (r, g, b) in pixels[y])
        data += line + b'\0' * (row - len(line))
    header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(header + info + data)


def face(checked, n=12):
    px = [[WHITE] * n for _ in range(n)]
    for i in range(n):
        px[0][i] = px[i][0] = SHADOW
        px[n - 1][i] = px[i][n - 1] = WHITE
    for i in range(1, n - 1):
        px[1][i] = px[i][1] = DARK
        px[n - 2][i] = px[i][n - 2] = LIGHT
    px[n - 1][0] = px[0][n - 1] = WHITE
    if checked:
        for x, y in [(3, 5), (4, 6), (5, 7), (6, 6), (7, 5), (8, 4)]:
            for dy in range(3):
                if 2 <= y + dy <= 9:
                    px[y + dy][x] = MARK
    return px


if __name__ == '__main__':
    write_bmp('checkbox_off.bmp', face(False))
    write_bmp('checkbox_on.bmp', face(True))
