"""A small pixel canvas in the sixteen colours of the era's displays, written as 4-bit BMP files.

Pictures are drawn with a few primitives (rectangles, lines, ellipses, polygons, checkered
dithering) and with sprites given as text, one character a pixel:

    K black   R maroon  G green   O olive   N navy    P purple  T teal    S silver
    D grey    r red     g lime    y yellow  b blue    m magenta c cyan    W white
    .         the ground (left as it is)
"""
import struct

PALETTE = {
    "K": (0, 0, 0), "R": (128, 0, 0), "G": (0, 128, 0), "O": (128, 128, 0),
    "N": (0, 0, 128), "P": (128, 0, 128), "T": (0, 128, 128), "S": (192, 192, 192),
    "D": (128, 128, 128), "r": (255, 0, 0), "g": (0, 255, 0), "y": (255, 255, 0),
    "b": (0, 0, 255), "m": (255, 0, 255), "c": (0, 255, 255), "W": (255, 255, 255),
}
ORDER = "KRGONPTSDrgybmcW"  # the palette's order in the files


class Canvas:
    def __init__(self, width, height, ground="S"):
        self.width, self.height = width, height
        self.px = [[ground] * width for _ in range(height)]

    def put(self, x, y, c):
        if 0 <= x < self.width and 0 <= y < self.height and c != ".":
            self.px[y][x] = c

    def get(self, x, y):
        return self.px[y][x]

    def rect(self, x0, y0, x1, y1, c):
        """Fills [x0, x1) x [y0, y1)."""
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.put(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        """The outline of [x0, x1) x [y0, y1)."""
        self.rect(x0, y0, x1, y0 + 1, c)
        self.rect(x0, y1 - 1, x1, y1, c)
        self.rect(x0, y0, x0 + 1, y1, c)
        self.rect(x1 - 1, y0, x1, y1, c)

    def dither(self, x0, y0, x1, y1, a, b):
        """A checkered fill of two colours, the era's way to a third."""
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.put(x, y, a if (x + y) % 2 == 0 else b)

    def line(self, x0, y0, x1, y1, c, width=1):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            for k in range(width):
                if dx >= -dy:
                    self.put(x0, y0 + k, c)
                else:
                    self.put(x0 + k, y0, c)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def ellipse(self, cx, cy, rx, ry, fill=None, edge=None):
        """Pixels whose centres lie inside the ellipse about (cx, cy); edge: its outer ring."""
        for y in range(int(cy - ry) - 1, int(cy + ry) + 2):
            for x in range(int(cx - rx) - 1, int(cx + rx) + 2):
                d = ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2
                if d <= 1:
                    inner = ((x + 0.5 - cx) / max(rx - 1, 0.5)) ** 2 + ((y + 0.5 - cy) / max(ry - 1, 0.5)) ** 2
                    if edge and inner > 1:
                        self.put(x, y, edge)
                    elif fill:
                        self.put(x, y, fill)

    def polygon(self, points, fill=None, edge=None):
        """Fills the pixels whose centres the polygon holds (even-odd), then draws its edges."""
        if fill:
            ys = [p[1] for p in points]
            for y in range(int(min(ys)), int(max(ys)) + 1):
                yc = y + 0.5
                xs = []
                for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
                    if (ay <= yc < by) or (by <= yc < ay):
                        xs.append(ax + (yc - ay) * (bx - ax) / (by - ay))
                xs.sort()
                for a, b in zip(xs[::2], xs[1::2]):
                    for x in range(int(round(a)), int(round(b))):
                        self.put(x, y, fill)
        if edge:
            for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
                self.line(int(ax), int(ay), int(bx), int(by), edge)

    def sprite(self, x, y, rows, scale=1):
        """Puts a sprite given as text rows at (x, y), each pixel scale x scale."""
        for j, row in enumerate(rows):
            for i, c in enumerate(row):
                if c != ".":
                    self.rect(x + i * scale, y + j * scale, x + (i + 1) * scale, y + (j + 1) * scale, c)

    def paste(self, x, y, other, ground=None):
        """Puts another canvas at (x, y), leaving out its pixels of colour `ground`."""
        for j in range(other.height):
            for i in range(other.width):
                c = other.px[j][i]
                if c != ground:
                    self.put(x + i, y + j, c)

    def grey(self, ground):
        """The era's disabled look: the shape in grey with a white copy one pixel down-right."""
        out = Canvas(self.width, self.height, ground)
        for y in range(self.height):
            for x in range(self.width):
                if self.px[y][x] != ground:
                    out.put(x + 1, y + 1, "W")
        for y in range(self.height):
            for x in range(self.width):
                if self.px[y][x] != ground:
                    out.put(x, y, "D")
        return out

    def recolour(self, old, new):
        """A copy with one colour replaced by another."""
        out = Canvas(self.width, self.height, new)
        out.px = [[new if c == old else c for c in row] for row in self.px]
        return out

    def mask(self, ground):
        """A mask of the same size: white where the ground shows, black under the picture."""
        out = Canvas(self.width, self.height, "K")
        for y in range(self.height):
            for x in range(self.width):
                if self.px[y][x] == ground:
                    out.px[y][x] = "W"
        return out


def strip(pictures, ground):
    """Pictures of one size side by side, the first at the left."""
    w, h = pictures[0].width, pictures[0].height
    out = Canvas(w * len(pictures), h, ground)
    for i, p in enumerate(pictures):
        out.paste(i * w, 0, p)
    return out


def save(canvas, path):
    """A 4-bit bottom-up BMP with the sixteen colours as its palette."""
    row = ((canvas.width * 4 + 31) // 32) * 4
    data = bytearray()
    for y in range(canvas.height - 1, -1, -1):
        line = bytearray(row)
        for x in range(canvas.width):
            v = ORDER.index(canvas.px[y][x])
            line[x // 2] |= v << 4 if x % 2 == 0 else v
        data += line
    colours = b"".join(bytes((b, g, r, 0)) for r, g, b in (PALETTE[c] for c in ORDER))
    offset = 14 + 40 + len(colours)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, 4, 0, len(data), 2835, 2835, 16, 16)
    with open(path, "wb") as f:
        f.write(header + info + colours + data)


def save_icon(canvas, ground, path):
    """A one-image icon file: the picture in 4 bits and its mask, the ground transparent."""
    w, h = canvas.width, canvas.height
    row = ((w * 4 + 31) // 32) * 4
    mask_row = ((w + 31) // 32) * 4
    colour, mask = bytearray(), bytearray()
    for y in range(h - 1, -1, -1):
        line, bits = bytearray(row), bytearray(mask_row)
        for x in range(w):
            c = canvas.px[y][x]
            if c == ground:
                bits[x // 8] |= 0x80 >> (x % 8)
                c = "K"  # black under the mask's transparent pixels
            v = ORDER.index(c)
            line[x // 2] |= v << 4 if x % 2 == 0 else v
        colour += line
        mask += bits
    colours = b"".join(bytes((b, g, r, 0)) for r, g, b in (PALETTE[c] for c in ORDER))
    info = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 4, 0, len(colour) + len(mask), 0, 0, 16, 0)
    image = info + colours + colour + mask
    head = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", w % 256, h % 256, 16, 0, 1, 4, len(image), 22)
    with open(path, "wb") as f:
        f.write(head + image)
