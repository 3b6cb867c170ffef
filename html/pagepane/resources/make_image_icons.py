#!/usr/bin/env python3
"""Writes the picture placeholders, 16 x 16: a picture that failed (242, a sheet with a small
landscape torn by a red tear) and one still loading (243, the sheet with a blue hourglass).
Run it again after changing a picture."""
from make_plugin_icons import write_bmp

GREY, DARK, WHITE, BLUE, RED, GREEN = (192, 192, 192), (96, 96, 96), (255, 255, 255), (0, 0, 192), (208, 0, 0), (0, 128, 0)


def sheet(x, y):
    inside = 2 <= x <= 13 and 1 <= y <= 14 and x - y <= 9
    edge = inside and (x in (2, 13) or y in (1, 14) or x - y == 9)
    return DARK if edge else WHITE if inside else GREY


def broken(x, y):
    if 4 <= x <= 11 and 9 <= y <= 12 and y >= 12 - (x % 4):
        return GREEN
    if 3 <= x <= 12 and abs(y - (6 + (x % 3) - 1)) == 0:
        return RED
    return sheet(x, y)


def loading(x, y):
    glass = 4 <= y <= 11 and abs(x - 7.5) <= abs(y - 7.5) - 0.5 + 0.5 and 5 <= x <= 10
    return BLUE if glass or (5 <= x <= 10 and y in (3, 12)) else sheet(x, y)


write_bmp("imgfail.bmp", broken)
write_bmp("imgwait.bmp", loading)
