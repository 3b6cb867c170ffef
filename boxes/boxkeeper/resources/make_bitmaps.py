#!/usr/bin/env python3
"""Draws the pictures of boxkeeper, boxwidgets and boxguide in the sixteen colours of the era.

Run it again after changing a picture; it writes the BMP files beside each program's resource
file (boxkeeper, ../../boxwidgets/resources, ../../boxguide/resources). Every picture is our own,
drawn here from shapes. Mask colours of the strips are not used inside their pictures: lime for
the box icons and the source buttons, magenta for the kind icons and the tree pictures."""
import os

from pixelart import Canvas, save, save_icon, strip

HERE = os.path.dirname(os.path.abspath(__file__))
WIDGETS = os.path.join(HERE, "..", "..", "boxwidgets", "resources")
GUIDE = os.path.join(HERE, "..", "..", "boxguide", "resources")


# ---- small things, drawn at the top-left of a canvas at (x, y)

def globe(c, x, y, d, land="g"):
    """A globe d pixels across: the sea, two lands, a highlight. (The box icons' strip has a lime
    ground: globes there take green land.)"""
    r = d / 2
    cx, cy = x + r, y + r
    c.ellipse(cx, cy, r, r, fill="b")
    c.polygon([(x + d * .12, y + d * .35), (x + d * .40, y + d * .12), (x + d * .58, y + d * .30),
               (x + d * .45, y + d * .50), (x + d * .50, y + d * .68), (x + d * .25, y + d * .62)], fill=land)
    c.polygon([(x + d * .62, y + d * .58), (x + d * .90, y + d * .45), (x + d * .88, y + d * .72),
               (x + d * .66, y + d * .92)], fill=land)
    c.ellipse(cx, cy, r, r, edge="K")
    c.put(int(x + d * .72), int(y + d * .22), "W")
    c.put(int(x + d * .78), int(y + d * .28), "c")


def envelope(c, x, y, w, h, flap="K"):
    c.rect(x, y, x + w, y + h, "W")
    c.line(x, y, x + w // 2, y + h // 2, flap)
    c.line(x + w - 1, y, x + w // 2, y + h // 2, flap)
    c.line(x, y + h - 1, x + w // 3, y + h // 2, "S")
    c.line(x + w - 1, y + h - 1, x + w - 1 - w // 3, y + h // 2, "S")
    c.frame(x, y, x + w, y + h, "K")


def document(c, x, y, w, h, lines="D", ink="K"):
    """A page with its top-right corner folded and lines of text."""
    f = max(3, w // 4)
    c.polygon([(x, y), (x + w - f, y), (x + w, y + f), (x + w, y + h), (x, y + h)], fill="W")
    for yy in range(y + 3, y + h - 2, 2):
        c.rect(x + 2, yy, x + w - 2 - (3 if yy < y + f + 1 else 0), yy + 1, lines)
    c.rect(x, y, x + w - f, y + 1, ink)
    c.rect(x, y, x + 1, y + h, ink)
    c.rect(x, y + h - 1, x + w, y + h, ink)
    c.rect(x + w - 1, y + f, x + w, y + h, ink)
    c.line(x + w - f, y, x + w - 1, y + f - 1, ink)
    c.line(x + w - f, y, x + w - f, y + f, ink)
    c.line(x + w - f, y + f, x + w - 1, y + f, ink)
    c.polygon([(x + w - f + 1, y + 1), (x + w - 1, y + f - 1), (x + w - f + 1, y + f - 1)], fill="S")


def folder(c, x, y, w, h, body="y", shade="O", open_=False):
    tab = max(3, w // 3)
    c.rect(x + 1, y, x + 1 + tab, y + 2, body)
    c.frame(x, y, x + 2 + tab, y + 3, "K")
    c.rect(x, y + 2, x + w, y + h, shade)
    c.frame(x, y + 2, x + w, y + h, "K")
    if open_:
        # The front leaf falls forward, lower and to the right of the back.
        c.polygon([(x + 3, y + 5), (x + w, y + 5), (x + w - 3, y + h - 1), (x, y + h - 1)], fill=body, edge="K")
    else:
        c.rect(x + 1, y + 4, x + w - 1, y + h - 1, body)
        c.rect(x + 1, y + 3, x + w - 1, y + 4, "W")


def clock(c, x, y, d, face="W", rim="K"):
    r = d / 2
    cx, cy = x + r, y + r
    c.ellipse(cx, cy, r, r, fill=face, edge=rim)
    for k in range(12):
        import math
        a = k * math.pi / 6
        px, py = cx + math.sin(a) * (r - 2), cy - math.cos(a) * (r - 2)
        if k % 3 == 0 or d >= 20:
            c.put(int(px), int(py), "K" if k % 3 == 0 else "D")
    ix, iy = int(cx), int(cy)
    c.line(ix, iy, ix, int(cy - r * .65), "N", 1 if d < 20 else 2)
    c.line(ix, iy, int(cx + r * .45), iy, "N", 1 if d < 20 else 2)
    c.put(ix, iy, "r")


# The marks of the box icons and the toolbar, as text (the letters are pixelart.py's colours).
PADLOCK = [
    "..KKKK..",
    ".KD..DK.",
    ".K....K.",
    "KKKKKKKK",
    "KyyyyyOK",
    "KyyKKyOK",
    "KyyKKyOK",
    "KyyyyyOK",
    "KOOOOOOK",
    "KKKKKKKK",
]


CROSS = [
    "KK....KK",
    "KrK..KrK",
    ".KrKKrK.",
    "..KrrK..",
    "..KrrK..",
    ".KrKKrK.",
    "KrK..KrK",
    "KK....KK",
]


TICK = [
    "......KK",
    ".....KGK",
    "K...KGK.",
    "KK.KGK..",
    "KGKGK...",
    ".KGK....",
    "..K.....",
]


# The update: a round arrow turning back on itself, on a white disc.
ARROWS = [
    "....KKKK....",
    "..KKWWWWKK..",
    ".KWWbbbWbWK.",
    ".KWbWWWWbbK.",
    "KWbWWWWbbbWK",
    "KWbWWWWWWWWK",
    "KWbWWWWWWWWK",
    "KWbWWWWWWbWK",
    ".KWbWWWWbWK.",
    ".KWWbbbbWWK.",
    "..KKWWWWKK..",
    "....KKKK....",
]


PENCIL = [
    "........KK",
    ".......KrrK",
    "......KyKrK",
    ".....KyyyKK",
    "....KyyyyK.",
    "...KyyyyK..",
    "..KyyyyK...",
    ".KSyyyK....",
    "KSSSKK.....",
    "KKKK.......",
]


HOURGLASS = [
    "KKKKKKKK",
    ".KyyyyK.",
    ".KyyyyK.",
    "..KyyK..",
    "...KK...",
    "..K.yK..",
    ".K..y.K.",
    ".KyyyyK.",
    "KKKKKKKK",
]


def sparkle(c, x, y, colour="y"):
    c.put(x, y - 2, colour)
    c.put(x, y + 2, colour)
    c.put(x - 2, y, colour)
    c.put(x + 2, y, colour)
    c.rect(x - 1, y - 1, x + 2, y + 2, colour)
    c.put(x, y, "W")


# ---- the information box: an open carton, seen from the front and a little above

JAPANESE = dict(front="y", side="O", inner="R", lid="y", edge="K")
ENGLISH = dict(front="c", side="T", inner="N", lid="c", edge="K")


def box(c, x, y, w, h, colours, full=False):
    """An open box whose front is w x h with its top-left at (x, y); full: pages stand in it."""
    d = max(3, w // 4)  # the depth shown above and to the right
    f, s, i, e = colours["front"], colours["side"], colours["inner"], colours["edge"]
    c.polygon([(x, y), (x + d, y - d), (x + w + d, y - d), (x + w, y)], fill=i, edge=e)
    if full:
        # Pages standing in the box, their tops showing over the front.
        pw = max(4, w // 3)
        for k in range(3):
            px = x + 2 + k * (w - pw - 2) // 2 + (d // 2 if k == 1 else 0)
            top = y - d - 3 + (k % 2) * 2
            c.rect(px, top, px + pw, y + 1, "W")
            c.frame(px, top, px + pw, y + 2, e)
            for yy in range(top + 2, y - 1, 2):
                c.rect(px + 1, yy, px + pw - 1, yy + 1, "S")
    c.polygon([(x + w, y), (x + w + d, y - d), (x + w + d, y + h - d), (x + w, y + h)], fill=s, edge=e)
    c.rect(x, y, x + w + 1, y + h + 1, f)
    c.frame(x, y, x + w + 1, y + h + 1, e)
    # The front's lower shade and a handle hole.
    c.rect(x + 1, y + h - max(1, h // 5), x + w, y + h, s)
    if h >= 8:
        c.rect(x + w // 2 - w // 6, y + 3, x + w // 2 + w // 6, y + 5, i)


def box_icon(index):
    """Box icon `index` of the 26 (13 on for an English box), 32 x 32 on the lime ground."""
    colours = ENGLISH if index >= 13 else JAPANESE
    state = index % 13
    c = Canvas(32, 32, "g")
    full = state in (5, 6, 7, 8, 9, 10, 11)
    box(c, 2, 12, 20, 15, colours, full=full)
    if state == 12:  # sources chosen, nothing built: a page waits beside the box
        document(c, 22, 2, 9, 12)
    if state in (1, 6, 11):
        clock(c, 20, 19, 12)
    if state == 2:
        c.sprite(23, 19, HOURGLASS)
    if state == 3 or state == 8:
        c.sprite(23, 21, CROSS)
    if state == 4 or state == 9:
        c.sprite(23, 20, PADLOCK)
    if state == 7:
        c.sprite(20, 19, ARROWS)
    if state in (10, 11):
        c.sprite(20, 2, PENCIL) if state == 11 else c.sprite(21, 19, PENCIL)
    return c


# ---- the kinds of source: web, mail, file, communication log

def kind_icon(kind, ground):
    c = Canvas(16, 16, ground)
    if kind == 0:
        globe(c, 1, 1, 14)
    elif kind == 1:
        envelope(c, 0, 3, 16, 11)
    elif kind == 2:
        folder(c, 0, 2, 15, 12)
        document(c, 5, 5, 8, 10)
    else:
        # A log book: a bound page of lines with a pencil across it.
        c.rect(2, 1, 13, 15, "W")
        c.rect(2, 1, 4, 15, "T")
        for yy in range(4, 14, 2):
            c.rect(5, yy, 12, yy + 1, "D")
        c.frame(2, 1, 14, 15, "K")
        c.sprite(8, 8, ["......K", ".....KK", "....KyK", "...KyK.", "..KyK..", ".KyK...", "KKK...."])
    return c


def tree_pictures(ground):
    """The 11 pictures of the source trees: web page, blue folder closed and open, web document,
    stack of pages, stack of web pages, mail, yellow folder closed and open, linked pages,
    window with a person."""
    out = []
    c = Canvas(16, 16, ground); document(c, 2, 0, 12, 16); globe(c, 5, 6, 9); out.append(c)
    c = Canvas(16, 16, ground); folder(c, 0, 2, 16, 12, body="c", shade="T"); out.append(c)
    c = Canvas(16, 16, ground); folder(c, 0, 2, 15, 12, body="c", shade="T", open_=True); out.append(c)
    c = Canvas(16, 16, ground); document(c, 2, 0, 12, 16, lines="b"); out.append(c)
    c = Canvas(16, 16, ground)
    for k in (0, 2, 4):
        document(c, 1 + k, 4 - k, 10, 12)
    out.append(c)
    c = Canvas(16, 16, ground)
    for k in (0, 2, 4):
        document(c, 1 + k, 4 - k, 10, 12, lines="b")
    globe(c, 8, 8, 7)
    out.append(c)
    c = Canvas(16, 16, ground); envelope(c, 0, 3, 16, 11); out.append(c)
    c = Canvas(16, 16, ground); folder(c, 0, 2, 16, 12); out.append(c)
    c = Canvas(16, 16, ground); folder(c, 0, 2, 15, 12, open_=True); out.append(c)
    c = Canvas(16, 16, ground)
    document(c, 0, 0, 9, 11, lines="b")
    document(c, 7, 5, 9, 11, lines="b")
    c.line(5, 11, 9, 7, "r")
    out.append(c)
    c = Canvas(16, 16, ground)
    c.rect(0, 1, 16, 14, "W")
    c.rect(0, 1, 16, 4, "N")
    c.frame(0, 1, 16, 14, "K")
    c.ellipse(8, 7.5, 2, 2, fill="y", edge="K")
    c.polygon([(4, 13), (5, 10), (11, 10), (12, 13)], fill="b", edge="K")
    out.append(c)
    return out


# ---- the manager's toolbar: new box, wizard, schedule list, update now, source column

def toolbar():
    ground = "S"
    pics = []
    c = Canvas(16, 16, ground)
    box(c, 1, 7, 10, 7, JAPANESE)
    sparkle(c, 12, 3)
    pics.append(c)
    c = Canvas(16, 16, ground)  # the wizard: a wand with its sparkles
    c.line(2, 14, 10, 6, "K", 2)
    c.rect(9, 5, 12, 8, "W")
    c.frame(9, 5, 12, 8, "K")
    sparkle(c, 13, 2)
    sparkle(c, 5, 4, "r")
    c.put(14, 8, "b")
    pics.append(c)
    c = Canvas(16, 16, ground)  # the schedule list: a calendar leaf with a clock
    c.rect(0, 1, 12, 13, "W")
    c.rect(0, 1, 12, 4, "r")
    c.frame(0, 1, 12, 13, "K")
    for yy in (6, 9):
        for xx in (2, 5, 8):
            c.rect(xx, yy, xx + 2, yy + 2, "D")
    clock(c, 7, 7, 9)
    pics.append(c)
    c = Canvas(16, 16, ground)  # update now: the box with the two green arrows
    box(c, 1, 8, 9, 6, JAPANESE, full=True)
    c.sprite(4, 0, ARROWS)
    pics.append(c)
    c = Canvas(16, 16, ground)  # the source column: a window split, a list on the right
    c.rect(0, 1, 16, 15, "W")
    c.rect(0, 1, 16, 3, "N")
    c.frame(0, 1, 16, 15, "K")
    c.rect(6, 3, 7, 15, "K")
    for yy in (5, 8, 11):
        c.rect(8, yy, 10, yy + 2, "T")
        c.rect(11, yy + 1, 14, yy + 2, "D")
    c.rect(2, 5, 4, 8, "y")
    c.rect(2, 10, 4, 13, "y")
    pics.append(c)
    return strip(pics, ground)


# ---- the source view's add and delete buttons (38 x 38 on lime), enabled and disabled

def source_buttons():
    add = Canvas(38, 38, "g")
    document(add, 6, 4, 20, 26)
    add.rect(20, 19, 24, 33, "K")
    add.rect(15, 24, 29, 28, "K")
    add.rect(21, 20, 23, 32, "G")
    add.rect(16, 25, 28, 27, "G")
    delete = Canvas(38, 38, "g")
    document(delete, 6, 4, 20, 26)
    delete.sprite(17, 18, CROSS, 2)
    return strip([add, delete, add.grey("g"), delete.grey("g")], "g")


# ---- the wizard's pictures

def backdrop(w, h):
    """The pages' ground: navy at the top thinning through teal to a lighter foot."""
    c = Canvas(w, h, "N")
    bands = [("N", "N"), ("N", "T"), ("T", "T"), ("T", "c")]
    step = h / len(bands)
    for k, (a, b) in enumerate(bands):
        c.dither(0, int(k * step), w, int((k + 1) * step), a, b)
    # A few stars in the dark part.
    for sx, sy in ((0.2, 0.04), (0.7, 0.09), (0.45, 0.16), (0.85, 0.2), (0.1, 0.23)):
        c.put(int(w * sx), int(h * sy), "W")
    return c


def big_kind(c, kind, x, y, s):
    """A kind icon drawn s times over."""
    k = kind_icon(kind, ".")
    for j in range(16):
        for i in range(16):
            if k.px[j][i] != ".":
                c.rect(x + i * s, y + j * s, x + (i + 1) * s, y + (j + 1) * s, k.px[j][i])


def page_picture(w, h, emblem):
    """A tall page picture: the backdrop, the page's emblem at the top, the box at the foot."""
    c = backdrop(w, h)
    emblem(c, w)
    bw = w * 9 // 16
    box(c, (w - bw) // 2 - 4, h - bw * 3 // 4 - 14, bw, bw * 3 // 4, JAPANESE, full=True)
    return c


def centred_kind(kind):
    def draw(c, w):
        s = max(2, (w - 16) // 16)
        big_kind(c, kind, (w - 16 * s) // 2, 28, s)
        # Things falling from the source into the box.
        for k in range(3):
            document(c, w // 2 - 5 + (k - 1) * (w // 5), 100 + k * 34, 10, 13)
    return draw


def links_emblem(c, w):
    """The link collection: a folder of sites."""
    folder(c, 8, 30, w - 16, (w - 16) * 3 // 4)
    globe(c, w // 2 - 4, 46, w // 2)
    for k in range(3):
        globe(c, w // 2 - 12 + (k - 1) * (w // 5), 110 + k * 34, 11)


def schedule_emblem(c, w):
    d = w - 16
    clock(c, 8, 24, d)
    c.rect(8, 30 + d, 8 + d, 30 + d + d * 3 // 4, "W")
    c.rect(8, 30 + d, 8 + d, 30 + d + 8, "r")
    c.frame(8, 30 + d, 8 + d, 30 + d + d * 3 // 4, "K")
    for row in range(3):
        for col in range(4):
            x = 11 + col * (d - 6) // 4
            y = 42 + d + row * 8
            c.rect(x, y, x + 4, y + 4, "D" if (row, col) != (1, 2) else "r")


def log_emblem(c, w):
    s = max(2, (w - 16) // 16)
    big_kind(c, 3, (w - 16 * s) // 2, 28, s)
    envelope(c, 10, 120, w // 2, w // 3)
    envelope(c, w // 2 - 6, 150, w // 2, w // 3)


def confirm_emblem(c, w):
    x, y, pw, ph = 10, 26, w - 20, (w - 20) * 5 // 4
    c.rect(x, y, x + pw, y + ph, "W")
    c.frame(x, y, x + pw, y + ph, "K")
    c.rect(x + pw // 2 - 8, y - 4, x + pw // 2 + 8, y + 3, "D")
    c.frame(x + pw // 2 - 8, y - 4, x + pw // 2 + 8, y + 3, "K")
    for k in range(4):
        yy = y + 10 + k * (ph - 14) // 4
        c.frame(x + 4, yy, x + 12, yy + 8, "K")
        c.sprite(x + 5, yy, TICK, 1)
        c.rect(x + 15, yy + 3, x + pw - 5, yy + 5, "D")


def name_emblem(c, w):
    # A label tag on a string, written on.
    x, y = 10, 40
    c.polygon([(x, y + 10), (x + 10, y), (x + w - 20, y), (x + w - 20, y + 20), (x + 10, y + 20)], fill="W", edge="K")
    c.ellipse(x + 10, y + 10, 3, 3, fill="T", edge="K")
    c.line(x + 8, y + 10, x + 2, y + 60, "K")
    for k in range(2):
        c.rect(x + 18, y + 6 + k * 6, x + w - 26, y + 8 + k * 6, "N")
    c.sprite(w - 30, 80, PENCIL, 2)


def finish_emblem(c, w):
    s = max(2, (w - 20) // 8)
    big = Canvas(8, 7, ".")
    big.sprite(0, 0, TICK)
    for y in range(7):
        for x in range(8):
            if big.get(x, y) == "G":
                big.put(x, y, "g")
    for y in range(7):
        for x in range(8):
            if big.get(x, y) != ".":
                c.rect((w - 8 * s) // 2 + x * s, 40 + y * s, (w - 8 * s) // 2 + (x + 1) * s, 40 + (y + 1) * s, big.get(x, y))
    for sx, sy in ((0.2, 30), (0.8, 50), (0.3, 110), (0.75, 120)):
        sparkle(c, int(w * sx), sy)


def start_emblem(c, w):
    # The sources round the top: the web, mail, files and the log, each flowing down.
    s = 2
    for k, (fx, fy) in enumerate(((0.06, 24), (0.52, 24), (0.06, 66), (0.52, 66))):
        big_kind(c, k, int(w * fx) + 4, fy, s)
    for k in range(4):
        x = int(w * (0.2 + 0.2 * k))
        for y in range(110, 160, 6):
            c.put(x, y, "y")
            c.put(x, y + 1, "y")


def welcome2_picture(w, h):
    """Searching the box: a magnifying glass over an open box of pages."""
    c = backdrop(w, h)
    bw = w * 5 // 8
    box(c, (w - bw) // 2 - 6, h - bw * 3 // 4 - 20, bw, bw * 3 // 4, JAPANESE, full=True)
    r = w // 4
    cx, cy = w // 2, 80
    c.ellipse(cx, cy, r, r, fill="c", edge="K")
    c.ellipse(cx, cy, r - 3, r - 3, edge="W")
    c.dither(cx - r // 2, cy - r // 2, cx + r // 2, cy + r // 2, "c", "W")
    c.ellipse(cx, cy, r, r, edge="K")
    c.line(cx + int(r * .7), cy + int(r * .7), cx + int(r * 1.6), cy + int(r * 1.6), "K", 5)
    c.line(cx + int(r * .8), cy + int(r * .8), cx + int(r * 1.5), cy + int(r * 1.5), "R", 3)
    for k in range(3):
        document(c, 14 + k * (w - 40) // 3, 150 + (k % 2) * 12, 14, 18)
    return c


def welcome1_picture(w, h):
    """A wide picture: the things the user has, the web, mail, files and logs, going into boxes."""
    c = Canvas(w, h, "N")
    bands = [("N", "N"), ("N", "T"), ("T", "T"), ("T", "c")]
    step = w / len(bands)
    for k, (a, b) in enumerate(bands):
        c.dither(int(k * step), 0, int((k + 1) * step), h, a, b)
    for sx, sy in ((0.05, 0.1), (0.12, 0.6), (0.2, 0.3), (0.3, 0.85), (0.02, 0.45)):
        c.put(int(w * sx), int(h * sy), "W")
    s = 3
    y = (h - 16 * s) // 2 - 10
    for k in range(4):
        big_kind(c, k, 12 + k * 58, y + (k % 2) * 16, s)
    for k in range(3):
        c.polygon([(252 + k * 6, h // 2 - 8), (258 + k * 6, h // 2), (252 + k * 6, h // 2 + 8)], fill="y", edge="K")
    box(c, 285, h // 2 - 10, 56, 42, JAPANESE, full=True)
    box(c, 340, h // 2 + 24, 26, 20, ENGLISH, full=True)
    return c


def main():
    save(strip([box_icon(i) for i in range(26)], "g"), os.path.join(HERE, "boxes.bmp"))
    save(strip([kind_icon(k, "m") for k in range(4)], "m"), os.path.join(HERE, "kinds.bmp"))
    save(source_buttons(), os.path.join(HERE, "buttons.bmp"))
    save(toolbar(), os.path.join(HERE, "toolbar.bmp"))
    # The manager's own icon: a built box of pages.
    save_icon(box_icon(5), "g", os.path.join(HERE, "boxkeeper.ico"))

    # The check boxes of the source trees, 13 x 13.
    for name, on in (("unchecked.bmp", False), ("checked.bmp", True)):
        c = Canvas(13, 13, "W")
        c.frame(0, 0, 13, 13, "D")
        if on:
            c.sprite(3, 3, TICK)
            for y in range(13):
                for x in range(13):
                    if c.get(x, y) == "G":
                        c.put(x, y, "K")
        save(c, os.path.join(WIDGETS, name))

    trees = strip(tree_pictures("m"), "m")
    save(trees, os.path.join(WIDGETS, "pictures.bmp"))
    save(trees.mask("m"), os.path.join(WIDGETS, "picturemask.bmp"))

    # The wizard's kind icons and the link collection's, with their masks (white where the
    # ground shows): the pictures are black there, as the image lists want.
    def masked(picture, stem):
        save(picture.mask("m"), os.path.join(GUIDE, stem + "mask.bmp"))
        save(picture.recolour("m", "K"), os.path.join(GUIDE, stem + ".bmp"))
    masked(strip([kind_icon(k, "m") for k in range(4)], "m"), "kinds")
    links = Canvas(16, 16, "m")
    folder(links, 0, 2, 16, 12)
    globe(links, 6, 6, 9)
    masked(links, "links")

    # The page pictures at the size of their frames on the pages (inside the frame's edge).
    tall = (66, 272)
    save(page_picture(*tall, schedule_emblem), os.path.join(GUIDE, "schedule.bmp"))
    save(page_picture(*tall, log_emblem), os.path.join(GUIDE, "log.bmp"))
    save(page_picture(*tall, confirm_emblem), os.path.join(GUIDE, "confirm.bmp"))
    save(page_picture(*tall, name_emblem), os.path.join(GUIDE, "name.bmp"))
    save(page_picture(*tall, finish_emblem), os.path.join(GUIDE, "finish.bmp"))
    for kind, name in enumerate(("web", "mail", "file")):
        save(page_picture(*tall, centred_kind(kind)), os.path.join(GUIDE, "source-%s.bmp" % name))
    save(page_picture(*tall, links_emblem), os.path.join(GUIDE, "source-links.bmp"))
    save(page_picture(136, 272, start_emblem), os.path.join(GUIDE, "start.bmp"))
    save(welcome2_picture(154, 272), os.path.join(GUIDE, "welcome2.bmp"))
    save(welcome1_picture(392, 175), os.path.join(GUIDE, "welcome1.bmp"))


if __name__ == "__main__":
    main()
