#!/usr/bin/python3
"""Remakes shapetable.ppt.gz and shapetable.soffice.txt with LibreOffice (the tests never do).

One shape of every type the figure builder draws, each alone in a cell of a large slide, written
as a flat presentation with LibreOffice's own names for the presets; LibreOffice saves it as
PowerPoint 97 and renders it to PNG, and the ink box of each cell is kept as numbers:
  TYPE NAME LEFT TOP RIGHT BOTTOM   (hundredths of a millimetre on the slide)
usage: shapetable.py OUTDIR   (needs soffice, pdftoppm and python3-pil)
       shapetable.py --check FIGDUMP OUTDIR: draws the file and every type alone with figdump and
       prints each ink box beside LibreOffice's; exits 1 when one is off by more than allowed."""
import gzip
import os
import subprocess
import sys

# OfficeArt type -> LibreOffice's preset name.
NAMES = {
    1: 'rectangle', 2: 'round-rectangle', 3: 'ellipse', 4: 'diamond', 5: 'isosceles-triangle',
    6: 'right-triangle', 7: 'parallelogram', 8: 'trapezoid', 9: 'hexagon', 10: 'octagon', 11: 'cross',
    12: 'star5', 13: 'right-arrow', 15: 'pentagon-right', 16: 'cube', 19: 'mso-spt19', 21: 'mso-spt21',
    22: 'can', 23: 'ring', 20: 'mso-spt20', 41: 'mso-spt41', 42: 'mso-spt42', 43: 'mso-spt43', 44: 'mso-spt44',
    45: 'mso-spt45', 46: 'mso-spt46', 47: 'line-callout-1', 48: 'line-callout-2', 49: 'mso-spt49',
    50: 'mso-spt50', 51: 'mso-spt51', 52: 'mso-spt52', 53: 'mso-spt53', 54: 'mso-spt54', 55: 'chevron',
    56: 'pentagon', 57: 'forbidden', 58: 'star8', 59: 'mso-spt59', 60: 'mso-spt60',
    61: 'rectangular-callout', 62: 'round-rectangular-callout', 63: 'round-callout', 64: 'mso-spt64',
    65: 'paper', 66: 'left-arrow', 67: 'down-arrow', 68: 'up-arrow', 69: 'left-right-arrow',
    70: 'up-down-arrow', 71: 'mso-spt71', 72: 'bang', 73: 'lightning', 74: 'heart', 76: 'quad-arrow',
    77: 'left-arrow-callout', 78: 'right-arrow-callout', 79: 'up-arrow-callout', 80: 'down-arrow-callout',
    81: 'left-right-arrow-callout', 82: 'up-down-arrow-callout', 83: 'quad-arrow-callout',
    84: 'quad-bevel', 85: 'left-bracket', 86: 'right-bracket', 87: 'left-brace', 88: 'right-brace',
    89: 'mso-spt89', 90: 'mso-spt90', 91: 'mso-spt91', 92: 'star24', 93: 'striped-right-arrow',
    94: 'notched-right-arrow', 95: 'block-arc', 96: 'smiley', 97: 'vertical-scroll', 98: 'horizontal-scroll',
    99: 'circular-arrow', 101: 'mso-spt101', 102: 'mso-spt102', 103: 'mso-spt103', 104: 'mso-spt104',
    105: 'mso-spt105', 106: 'cloud-callout', 107: 'mso-spt107', 108: 'mso-spt108',
    109: 'flowchart-process', 110: 'flowchart-decision', 111: 'flowchart-data',
    112: 'flowchart-predefined-process', 113: 'flowchart-internal-storage', 114: 'flowchart-document',
    115: 'flowchart-multidocument', 116: 'flowchart-terminator', 117: 'flowchart-preparation',
    118: 'flowchart-manual-input', 119: 'flowchart-manual-operation', 120: 'flowchart-connector',
    121: 'flowchart-card', 122: 'flowchart-punched-tape', 123: 'flowchart-summing-junction',
    124: 'flowchart-or', 125: 'flowchart-collate', 126: 'flowchart-sort', 127: 'flowchart-extract',
    128: 'flowchart-merge', 130: 'flowchart-stored-data', 131: 'flowchart-sequential-access',
    132: 'flowchart-magnetic-disk', 133: 'flowchart-direct-access-storage', 134: 'flowchart-display',
    135: 'flowchart-delay', 176: 'flowchart-alternate-process', 177: 'flowchart-off-page-connector',
    178: 'mso-spt178', 179: 'mso-spt179', 180: 'mso-spt180', 181: 'line-callout-3', 182: 'mso-spt182',
    183: 'sun', 184: 'moon', 185: 'bracket-pair', 186: 'brace-pair', 187: 'star4', 188: 'mso-spt188',
}
NAMES.update({t: 'mso-spt%d' % t for t in list(range(32, 41)) + list(range(189, 201))})
# A few presets again with their outline written out, as a file edited by hand carries it: the
# property table then holds the custom geometry's arrays ahead of the plain properties.
EDITED = {
    5: ('isosceles-triangle', '5000', 'M ?f0 0 L 21600 21600 0 21600 Z N', ['$0 ']),
    13: ('right-arrow', '14000 6000', 'M 0 ?f1 L ?f0 ?f1 ?f0 0 21600 10800 ?f0 21600 ?f0 ?f2 0 ?f2 Z N',
         ['$0 ', '$1 ', '21600-$1 ']),
}
COLS, CELL_W, CELL_H, W, H = 11, 6.0, 5.0, 3.0, 2.0  # cm


def cells():
    out = [(t, NAMES[t], None) for t in sorted(NAMES)] + [(t, e[0], e) for t, e in sorted(EDITED.items())]
    return [(i % COLS, i // COLS, t, name, edited) for i, (t, name, edited) in enumerate(out)]


def fodp(path):
    shapes = []
    for col, row, t, name, edited in cells():
        x, y = col * CELL_W + (CELL_W - W) / 2, row * CELL_H + (CELL_H - H) / 2
        if edited:
            equations = ''.join('<draw:equation draw:name="f%d" draw:formula="%s"/>' % (i, f)
                                for i, f in enumerate(edited[3]))
            geometry = ('<draw:enhanced-geometry svg:viewBox="0 0 21600 21600" draw:type="%s" '
                        'draw:modifiers="%s" draw:enhanced-path="%s">%s</draw:enhanced-geometry>'
                        % (name, edited[1], edited[2], equations))
        else:
            geometry = '<draw:enhanced-geometry draw:type="%s"/>' % name
        shapes.append('<draw:custom-shape draw:style-name="gr1" draw:name="T%d" svg:x="%.2fcm" svg:y="%.2fcm" '
                      'svg:width="%.1fcm" svg:height="%.1fcm">%s</draw:custom-shape>\n' % (t, x, y, W, H, geometry))
    rows = (len(cells()) + COLS - 1) // COLS
    open(path, 'w').write('''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.presentation">
<office:styles/>
<office:automatic-styles>
 <style:page-layout style:name="PM1"><style:page-layout-properties fo:margin-top="0cm" fo:margin-bottom="0cm" fo:margin-left="0cm" fo:margin-right="0cm" fo:page-width="%.1fcm" fo:page-height="%.1fcm"/></style:page-layout>
 <style:style style:name="gr1" style:family="graphic"><style:graphic-properties draw:fill="solid" draw:fill-color="#729fcf" draw:stroke="solid" svg:stroke-color="#000000" svg:stroke-width="0cm" draw:shadow="hidden"/></style:style>
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM1"/></office:master-styles>
<office:body><office:presentation><draw:page draw:name="table" draw:master-page-name="Default">
%s</draw:page></office:presentation></office:body></office:document>
''' % (COLS * CELL_W, rows * CELL_H, ''.join(shapes)))


def boxes(png, scale, only=None):
    """The ink box of each cell, in hundredths of a millimetre: pixels darker than the page.
    scale: pixels per hundredth of a millimetre, or None for a picture of the whole slide."""
    from PIL import Image
    img = Image.open(png).convert('L')
    rows = (len(cells()) + COLS - 1) // COLS
    sx = sy = scale or img.width / (COLS * CELL_W * 1000)
    px = img.load()
    out = {}
    for col, row, t, name, edited in cells() if not only else [(0, 0, None, None, None)]:
        x0, y0 = int(col * CELL_W * 1000 * sx), int(row * CELL_H * 1000 * sy)
        x1, y1 = int((col + 1) * CELL_W * 1000 * sx), int((row + 1) * CELL_H * 1000 * sy)
        x1, y1 = min(x1, img.width + 1), min(y1, img.height + 1)
        xs, ys = [], []
        for y in range(y0 + 1, y1 - 1):
            for x in range(x0 + 1, x1 - 1):
                if px[x, y] < 200:
                    xs.append(x)
                    ys.append(y)
        key = (t, 'edited' if edited else name) if not only else (None, None)
        out[key] = None if not xs else (round(min(xs) / sx), round(min(ys) / sy), round((max(xs) + 1) / sx),
                                        round((max(ys) + 1) / sy))
    return out


# Where the builder's outline is not LibreOffice's, by how much (hundredths of a millimetre) and
# why; every other box is within TOLERANCE of LibreOffice's on each side.
TOLERANCE = 100
# LibreOffice writes its own adjust values for these callouts; alone, without any, the handler's
# defaults put the line's far end 9 mm further right.
ALONE = {41, 44, 47, 50}
KNOWN = {
    # The format's arc makes the box the quarter of its ellipse; LibreOffice's own definition of the
    # type inscribes the whole ellipse in the box and draws a quarter of that.
    19: (1500, 'the box is the quarter of the ellipse, not the ellipse'),
    # LibreOffice's notched circular arrow draws its head further down and out.
    99: (250, 'the arrow head ends 2.2 mm higher'),
    # LibreOffice's ellipse ribbon bends the middle band; the builder draws it straight up to the
    # arc of the top edge.
    108: (200, 'the top edge stands 1.7 mm higher'),
    # LibreOffice's left-right-up arrow stays in 70 % of the box's height.
    182: (700, 'the arrow fills the height of the box'),
}
# One type alone with figdump --shape: the cell (0, 0) of the table, in figure units.
ORIGIN = -16384


def shape_box():
    left, top = ORIGIN + (CELL_W - W) / 2 * 400, ORIGIN + (CELL_H - H) / 2 * 400
    return '%d,%d,%d,%d' % (left, top, left + W * 400, top + H * 400)


def check(figdump, out):
    import concurrent.futures
    here = os.path.dirname(os.path.abspath(__file__))
    os.makedirs(out, exist_ok=True)
    reference = {}
    for line in open(os.path.join(here, 'shapetable.soffice.txt')):
        t, name, *box = line.split()
        reference[(int(t), name)] = tuple(map(int, box))
    # The file, as a user converts it: slide units reach the figure at 400/239 of a master unit
    # (576 a inch), so a pixel of figdump's picture is that many hundredths of a millimetre.
    png, deck = os.path.join(out, 'shapetable.png'), os.path.join(out, 'shapetable.ppt')
    with gzip.open(os.path.join(here, 'shapetable.ppt.gz')) as z, open(deck, 'wb') as f:
        f.write(z.read())
    subprocess.run([figdump, deck, '--png', png], check=True, stdout=subprocess.DEVNULL)
    drawn = boxes(png, 0.1 * 400 / 239 * 576 / 2540)

    # Each type alone, drawn in the first cell with its handler's defaults.
    def alone(t):
        one = os.path.join(out, 'type%d.png' % t)
        r = subprocess.run([figdump, '--shape', str(t), '--box', shape_box(), '--fill', '0xCF9F72', '--png', one],
                           stdout=subprocess.DEVNULL)
        if r.returncode != 0:
            return t, None
        return t, boxes(one, 0.04, only=(0, 0))

    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        single = dict(pool.map(alone, sorted({t for t, name in reference if name != 'edited'})))
    bad = 0
    print('type name                             LibreOffice              file               '
          '--shape            off')
    for (col, row, t, name, edited) in cells():
        key = (t, 'edited' if edited else name)
        lo = reference[key]
        ours = drawn.get(key)
        cell = (col * CELL_W * 1000, row * CELL_H * 1000) * 2
        one = single.get(t) if not edited else None
        one = one and one.get((None, None))
        one = one and tuple(int(v + c) for v, c in zip(one, cell))
        alone = [] if edited or t in ALONE else [one]
        off = max(max(abs(a - b) for a, b in zip(lo, x)) if x else 99999 for x in [ours] + alone)
        allowed, why = KNOWN.get(t, (TOLERANCE, 'alone: the handler\'s defaults' if t in ALONE else ''))
        verdict = 'ok' if off <= allowed else 'OFF'
        bad += verdict != 'ok'
        show = lambda b: '-' if not b else '%d,%d,%d,%d' % b
        print('%3d %-32s %-24s %-18s %-18s %5d %s %s' % (t, key[1], show(lo), show(ours), show(one), off, verdict, why))
    return 1 if bad else 0


def main():
    if len(sys.argv) == 4 and sys.argv[1] == '--check':
        sys.exit(check(sys.argv[2], sys.argv[3]))
    if len(sys.argv) in (4, 5) and sys.argv[1] == '--measure':
        # shapetable.py --measure PNG OUT [SCALE]: the ink boxes of a picture of the slide, at
        # SCALE pixels per hundredth of a millimetre (by default the picture is the slide).
        found = boxes(sys.argv[2], float(sys.argv[4]) if len(sys.argv) == 5 else None)
        with open(sys.argv[3], 'w') as f:
            for (t, name), b in sorted(found.items(), key=lambda kv: (kv[0][0], kv[0][1] == 'edited')):
                f.write('%d %s %s\n' % (t, name, 'none' if b is None else '%d %d %d %d' % b))
        return
    out = os.path.abspath(sys.argv[1])
    here = os.path.dirname(os.path.abspath(__file__))
    os.makedirs(out, exist_ok=True)
    env = dict(os.environ, HOME=os.path.join(out, 'home'))
    source = os.path.join(out, 'shapetable.fodp')
    fodp(source)
    for target in ('ppt:MS PowerPoint 97', 'pdf'):
        subprocess.run(['soffice', '--headless', '--convert-to', target, '--outdir', out, source], env=env,
                       check=True, stdout=subprocess.DEVNULL)
    # Four pixels a millimetre, as figdump draws.
    subprocess.run(['pdftoppm', '-r', '101.6', '-png', '-singlefile', os.path.join(out, 'shapetable.pdf'),
                    os.path.join(out, 'shapetable')], check=True)
    with open(os.path.join(out, 'shapetable.ppt'), 'rb') as f, gzip.GzipFile(
            os.path.join(here, 'shapetable.ppt.gz'), 'wb', 9, mtime=0) as z:
        z.write(f.read())
    sys.argv[1:] = ['--measure', os.path.join(out, 'shapetable.png'), os.path.join(here, 'shapetable.soffice.txt')]
    main()


if __name__ == '__main__':
    main()
