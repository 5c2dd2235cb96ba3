#!/usr/bin/env python3
"""Writes the committed 16-colour pictures of the program under resources/:

  pictures/builtin1.bmp .. builtin7.bmp  46 x 46 saver pictures: a name card turning
  icon.ico                               32 x 32 window icon with an AND mask
  glyphs/bold.bmp, italic.bmp, underline.bmp, color.bmp   20 x 20 toolbar glyphs
  icons/hicolor/*/apps/io.github.pimko.Quillora.png, .svg   the same icon for the desktop's
                                         icon theme: 16 to 256 pixels, and scalable

Standard library only; re-run after changing a drawing:

    python3 tools/make_resources.py [--out FOLDER]

(--out writes the files under another folder, e.g. to compare them with the committed ones.)
"""
import argparse
import math
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RESOURCES = os.path.join(ROOT, "resources")

# The standard 16-colour palette of Windows.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER, GRAY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(16)


# ---------------------------------------------------------------- file formats

def dib_4bit(pixels, height_field=None, mask=None):
    """BITMAPINFOHEADER, 16-colour table and bottom-up 4-bit rows; with a mask, the 1-bit AND mask
    follows and the height field is doubled, as icons store it."""
    height = len(pixels)
    width = len(pixels[0])
    stride = ((width * 4 + 31) // 32) * 4
    bits = b""
    for row in reversed(pixels):
        nibbles = list(row) + [0] * (len(row) % 2)
        line = bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, len(nibbles), 2))
        bits += line + b"\0" * (stride - len(line))
    if mask is not None:
        mask_stride = ((width + 31) // 32) * 4
        for row in reversed(mask):
            line = bytearray(mask_stride)
            for x, transparent in enumerate(row):
                if transparent:
                    line[x // 8] |= 0x80 >> (x % 8)
            bits += bytes(line)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, width, height_field or height, 1, 4, 0, len(bits), 3780, 3780, 16, 0)
    return header + table + bits


def write_bmp(path, pixels):
    info = dib_4bit(pixels)
    table_end = 40 + 16 * 4
    data = b"BM" + struct.pack("<IHHI", 14 + len(info), 0, 0, 14 + table_end) + info
    save(path, data)


def write_ico(path, pixels, mask):
    size = len(pixels)
    # Transparent pixels are black in the image, so that AND then XOR leaves the screen alone.
    pixels = [[BLACK if m else p for p, m in zip(prow, mrow)] for prow, mrow in zip(pixels, mask)]
    image = dib_4bit(pixels, height_field=2 * size, mask=mask)
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), 6 + 16)
    save(path, directory + image)


def png_rgba(rows):
    """A PNG of 8-bit RGBA rows, each a list of (r, g, b, a)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(v for pixel in row for v in pixel) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def scaled_icon(pixels, mask, size):
    """The icon at size x size: every pixel repeated to a common multiple of both sizes, then
    averaged down in blocks (weighted by coverage), so whole multiples stay crisp and 16 or 48
    blend evenly."""
    source = len(pixels)
    common = source * size // math.gcd(source, size)
    block = common // size
    step = common // source
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            r = g = b = a = 0
            for sy in range(y * block, (y + 1) * block):
                for sx in range(x * block, (x + 1) * block):
                    px, py = sx // step, sy // step
                    if not mask[py][px]:
                        cr, cg, cb = PALETTE[pixels[py][px]]
                        r, g, b, a = r + cr, g + cg, b + cb, a + 1
            n = block * block
            row.append((r // a, g // a, b // a, 255 * a // n) if a else (0, 0, 0, 0))
        rows.append(row)
    return rows


def icon_svg(pixels, mask):
    """The icon as squares on a 32-unit grid, a run of one colour along a row as one rectangle."""
    size = len(pixels)
    rects = []
    for y in range(size):
        x = 0
        while x < size:
            if mask[y][x]:
                x += 1
                continue
            end = x
            while end < size and not mask[y][end] and pixels[y][end] == pixels[y][x]:
                end += 1
            r, g, b = PALETTE[pixels[y][x]]
            rects.append('<rect x="%d" y="%d" width="%d" height="1" fill="#%02x%02x%02x"/>' % (x, y, end - x, r, g, b))
            x = end
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d" '
            'shape-rendering="crispEdges">\n%s\n</svg>\n' % (size, size, size, size, "\n".join(rects))).encode()


ICON_ID = "io.github.pimko.Quillora"
ICON_SIZES = (16, 32, 48, 64, 128, 256)


def save(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


# ---------------------------------------------------------------- drawing

# The maker's name, ぱるもん, as a small pixel font: "#" is a red pixel.
KANA = [
    """
#.....#.
#....#.#
#...#.#.
#.#####.
#...#...
#...#...
#.###...
##..##..
#.##..#.
""",
    """
.#####.
....#..
...#...
..####.
.#....#
......#
..##..#
.#..##.
..##...
""",
    """
...#...
...#...
#######
...#...
######.
...#...
...#..#
...#..#
....##.
""",
    """
..#.....
..#.....
.#......
.#......
.#.##...
#.#..#..
##...#..
#....#..
#.....##
""",
]
GLYPHS = [[row for row in art.strip("\n").split("\n")] for art in KANA]

# The card in its own units (pixels when it faces the viewer): a name card of 42 x 20 with a
# green edge two pixels wide and the name in red across its middle.
CARD_W, CARD_H = 42.0, 20.0
EDGE = 2.0
GAP = 1


def layout():
    """The red pixels of the name on the card, as a set of (column, row)."""
    total = sum(len(g[0]) for g in GLYPHS) + GAP * (len(GLYPHS) - 1)
    x = int((CARD_W - total) // 2)
    top = int((CARD_H - len(GLYPHS[0])) // 2)
    red = set()
    for g in GLYPHS:
        for row, line in enumerate(g):
            for col, c in enumerate(line):
                if c == "#":
                    red.add((x + col, top + row))
        x += len(g[0]) + GAP
    return red


LETTERING = layout()
STROKE = 1.2


def lettering_segments():
    """The lettering as strokes between the centres of neighbouring red pixels, indexed by the
    card pixels they pass near. Upright they cover exactly the red pixels; turned they stay
    unbroken lines instead of a scatter of turned squares."""
    segments = []
    for (x, y) in LETTERING:
        segments.append((x + 0.5, y + 0.5, x + 0.5, y + 0.5))
        for dx, dy in ((1, 0), (0, 1), (1, 1), (-1, 1)):
            if (x + dx, y + dy) not in LETTERING:
                continue
            # A diagonal step is drawn only where no pixel already joins the two.
            if dx and dy and ((x + dx, y) in LETTERING or (x, y + dy) in LETTERING):
                continue
            segments.append((x + 0.5, y + 0.5, x + dx + 0.5, y + dy + 0.5))
    near = {}
    for seg in segments:
        x0, y0, x1, y1 = seg
        for cx in range(int(min(x0, x1)) - 1, int(max(x0, x1)) + 2):
            for cy in range(int(min(y0, y1)) - 1, int(max(y0, y1)) + 2):
                near.setdefault((cx, cy), []).append(seg)
    return near


NEAR_SEGMENTS = lettering_segments()


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def card_colour(u, v, turned):
    """What the card shows at (u, v) of its own units; None outside it. Facing the viewer the
    lettering is its pixels exactly; turned, it is drawn as strokes."""
    if not (0 <= u < CARD_W and 0 <= v < CARD_H):
        return None
    if not turned and (int(u), int(v)) in LETTERING:
        return RED
    for seg in NEAR_SEGMENTS.get((int(u), int(v)), ()) if turned else ():
        if segment_distance(u, v, *seg) <= STROKE / 2:
            return RED
    if u < EDGE or v < EDGE or u >= CARD_W - EDGE or v >= CARD_H - EDGE:
        return GREEN
    return WHITE


def builtin_picture(angle_degrees, x_scale, size=46, samples=6):
    """The card centred on a black ground, turned by angle (counter-clockwise) and narrowed to
    x_scale of its width as if it turned about its upright axis."""
    centre = size / 2
    a = math.radians(angle_degrees)
    cos_a, sin_a = math.cos(a), math.sin(a)
    pixels = []
    for y in range(size):
        row = []
        for x in range(size):
            votes = {RED: 0, GREEN: 0, WHITE: 0}
            for sy in range(samples):
                for sx in range(samples):
                    px = x + (sx + 0.5) / samples - centre
                    py = y + (sy + 0.5) / samples - centre
                    # Undo the turn (counter-clockwise on screen, y downwards), then the narrowing.
                    u = (px * cos_a - py * sin_a) / x_scale + CARD_W / 2
                    v = (px * sin_a + py * cos_a) + CARD_H / 2
                    colour = card_colour(u, v, angle_degrees != 0 or x_scale != 1)
                    if colour is not None:
                        votes[colour] += 1
            n = samples * samples
            # Thin strokes win over the surfaces they lie on, so the lettering and the edge stay
            # unbroken when the card is turned.
            if votes[RED] >= n * 0.375:
                row.append(RED)
            elif votes[GREEN] >= n * 0.3:
                row.append(GREEN)
            elif sum(votes.values()) >= n * 0.5:
                row.append(WHITE)
            else:
                row.append(BLACK)
        pixels.append(row)
    assert pixels[size - 1][0] == BLACK, "the lower-left pixel is the transparent colour"
    return pixels


BUILTINS = [
    (0, 1.0), (15, 1.0), (30, 1.0), (45, 1.0),  # tilting further step by step
    (0, 0.70), (0, 0.40), (0, 0.12),            # turning about the upright axis
]


# ---------------------------------------------------------------- icon

def icon():
    """A small name card with a quill laid across it."""
    size = 32
    pixels = [[BLACK] * size for _ in range(size)]
    mask = [[True] * size for _ in range(size)]

    def put(x, y, colour):
        if 0 <= x < size and 0 <= y < size:
            pixels[y][x] = colour
            mask[y][x] = False

    # The card: white with a green edge and two red lines of writing.
    left, top, right, bottom = 1, 11, 25, 27
    for y in range(top, bottom):
        for x in range(left, right):
            edge = x in (left, right - 1) or y in (top, bottom - 1)
            put(x, y, GREEN if edge else WHITE)
    for y in (15, 16):
        for x in range(4, 20):
            put(x, y, RED)
    for y in (20, 21):
        for x in range(4, 14):
            put(x, y, RED)
    # The quill laid across it: a navy shaft from the lower left to the upper right, and a
    # feathered vane, light on one side and dark on the other.
    for t in range(0, 201):
        f = t / 200
        x = 6 + f * 24
        y = 29 - f * 27
        put(int(x), int(y), NAVY)
        if f > 0.35:
            width = int(4 * math.sin(math.pi * (f - 0.35) / 0.65) + 0.5)
            for k in range(1, width + 1):
                put(int(x + k * 0.7), int(y + k * 0.7), BLUE if k < width else NAVY)
                put(int(x - k * 0.7), int(y - k * 0.7), AQUA if k < width else NAVY)
    put(5, 30, GRAY)  # the nib
    return pixels, mask


# ---------------------------------------------------------------- toolbar glyphs

def glyph(art, ground=WHITE, colours=None):
    colours = colours or {"#": BLACK, "r": RED, ".": ground}
    rows = [line for line in art.strip("\n").split("\n")]
    assert len(rows) == 20 and all(len(r) == 20 for r in rows), "glyphs are 20 x 20"
    return [[colours[c] for c in row] for row in rows]


BOLD = """
....................
....................
....................
...###########......
....####...####.....
....####....####....
....####....####....
....####....####....
....####...####.....
....##########......
....####....####....
....####.....####...
....####.....####...
....####.....####...
....####.....####...
....####....####....
...############.....
....................
....................
....................
"""

ITALIC = """
....................
....................
....................
.........#######....
...........###......
...........###......
..........###.......
..........###.......
.........###........
.........###........
........###.........
........###.........
.......###..........
.......###..........
......###...........
......###...........
....#######.........
....................
....................
....................
"""

UNDERLINE = """
....................
....................
...#####...#####....
....###.....###.....
....###.....###.....
....###.....###.....
....###.....###.....
....###.....###.....
....###.....###.....
....###.....###.....
....###.....###.....
....###.....###.....
.....###...###......
......#######.......
....................
...##############...
...##############...
....................
....................
....................
"""

COLOR = """
....................
....................
..rrrrrrrrrrrrrrrr..
..rrrrrrr##rrrrrrr..
..rrrrrrr##rrrrrrr..
..rrrrrr####rrrrrr..
..rrrrrr####rrrrrr..
..rrrrr##rr##rrrrr..
..rrrrr##rr##rrrrr..
..rrrr##rrrr##rrrr..
..rrrr##rrrr##rrrr..
..rrr##########rrr..
..rrr##########rrr..
..rr##rrrrrrrr##rr..
..rr##rrrrrrrr##rr..
..r###rrrrrrrr###r..
..rrrrrrrrrrrrrrrr..
..rrrrrrrrrrrrrrrr..
....................
....................
"""


def main():
    global RESOURCES
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", default=RESOURCES, help="folder to write into (default: resources/)")
    RESOURCES = parser.parse_args().out
    for number, (angle, x_scale) in enumerate(BUILTINS, start=1):
        write_bmp(os.path.join(RESOURCES, "pictures", "builtin%d.bmp" % number), builtin_picture(angle, x_scale))
    pixels, mask = icon()
    write_ico(os.path.join(RESOURCES, "icon.ico"), pixels, mask)
    theme = os.path.join(RESOURCES, "icons", "hicolor")
    for size in ICON_SIZES:
        png = png_rgba(scaled_icon(pixels, mask, size))
        save(os.path.join(theme, "%dx%d" % (size, size), "apps", ICON_ID + ".png"), png)
    save(os.path.join(theme, "scalable", "apps", ICON_ID + ".svg"), icon_svg(pixels, mask))
    for name, art in (("bold", BOLD), ("italic", ITALIC), ("underline", UNDERLINE), ("color", COLOR)):
        write_bmp(os.path.join(RESOURCES, "glyphs", name + ".bmp"), glyph(art))
    print("wrote 7 built-in pictures, the icon, its %d theme sizes and SVG, and 4 glyphs" % len(ICON_SIZES))


if __name__ == "__main__":
    main()
