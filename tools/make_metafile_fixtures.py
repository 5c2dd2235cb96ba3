#!/usr/bin/env python3
"""Writes the small EMF and WMF test pictures under tests/data/metafiles/ and copies them as seeds
into fuzz/corpus/fuzz_metafile/. Every byte is produced here; re-run after changing a picture:

    python3 tools/make_metafile_fixtures.py [--out FOLDER]

(--out writes only the test pictures, under another folder.)

The tests know what each picture shows (see tests/platform/graphics/metafile_test.cpp).
"""
import argparse
import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "data", "metafiles")
SEEDS = os.path.join(ROOT, "fuzz", "corpus", "fuzz_metafile")

RED, GREEN, BLUE, BLACK, WHITE = 0x0000FF, 0x00FF00, 0xFF0000, 0x000000, 0xFFFFFF


def dib(width, height, rows_top_down, bits=24, palette=None):
    """A packed DIB (BITMAPINFOHEADER, colour table, bits), stored bottom-up.
    rows_top_down holds (r, g, b) tuples, or palette indexes when a palette is given."""
    table = b""
    if palette is not None:
        table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    stride = ((width * bits + 31) // 32) * 4
    data = b""
    for row in reversed(rows_top_down):
        line = b""
        if bits == 24:
            line = b"".join(struct.pack("<BBB", b, g, r) for (r, g, b) in row)
        elif bits == 4:
            nibbles = list(row) + [0] * (len(row) % 2)
            line = bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, len(nibbles), 2))
        data += line + b"\0" * (stride - len(line))
    colours = len(palette) if palette is not None else 0
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(data), 2835, 2835, colours, 0)
    return header + table, data


# ---------------------------------------------------------------- EMF

class Emf:
    """Records of an enhanced metafile whose reference device has 96 pixels per inch, so that in
    MM_TEXT one logical unit is one pixel of the natural-size picture."""

    def __init__(self, width=96, height=96):
        self.width, self.height = width, height
        self.records = []
        self.handles = 1

    def rec(self, kind, payload=b""):
        payload += b"\0" * (-len(payload) % 4)
        self.records.append(struct.pack("<II", kind, 8 + len(payload)) + payload)

    # objects
    def brush(self, index, color, style=0, hatch=0):
        self.handles = max(self.handles, index + 1)
        self.rec(39, struct.pack("<IIII", index, style, color, hatch))

    def pen(self, index, color, width=1, style=0):
        self.handles = max(self.handles, index + 1)
        self.rec(38, struct.pack("<IIiiI", index, style, width, 0, color))

    def font(self, index, height, face, charset=0, weight=400):
        self.handles = max(self.handles, index + 1)
        name = face.encode("utf-16-le")[:62]
        name += b"\0" * (64 - len(name))
        logfont = struct.pack("<iiiiiBBBBBBBB", height, 0, 0, 0, weight, 0, 0, 0, charset, 0, 0, 0, 0) + name
        self.rec(82, struct.pack("<I", index) + logfont)

    def select(self, index):
        self.rec(37, struct.pack("<I", index))

    def stock(self, which):
        self.select(0x80000000 | which)

    def delete(self, index):
        self.rec(40, struct.pack("<I", index))

    # state
    def map_mode(self, mode):
        self.rec(17, struct.pack("<I", mode))

    def window_ext(self, cx, cy):
        self.rec(9, struct.pack("<ii", cx, cy))

    def window_org(self, x, y):
        self.rec(10, struct.pack("<ii", x, y))

    def viewport_ext(self, cx, cy):
        self.rec(11, struct.pack("<ii", cx, cy))

    def viewport_org(self, x, y):
        self.rec(12, struct.pack("<ii", x, y))

    def fill_mode(self, mode):
        self.rec(19, struct.pack("<I", mode))

    def bk_mode(self, mode):
        self.rec(18, struct.pack("<I", mode))

    def text_color(self, color):
        self.rec(24, struct.pack("<I", color))

    def text_align(self, align):
        self.rec(22, struct.pack("<I", align))

    def save(self):
        self.rec(33)

    def restore(self, relative=-1):
        self.rec(34, struct.pack("<i", relative))

    def intersect_clip(self, l, t, r, b):
        self.rec(30, struct.pack("<iiii", l, t, r, b))

    def exclude_clip(self, l, t, r, b):
        self.rec(29, struct.pack("<iiii", l, t, r, b))

    # drawing
    @staticmethod
    def bounds(points):
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        return struct.pack("<iiii", min(xs), min(ys), max(xs), max(ys))

    def rectangle(self, l, t, r, b):
        self.rec(43, struct.pack("<iiii", l, t, r, b))

    def ellipse(self, l, t, r, b):
        self.rec(42, struct.pack("<iiii", l, t, r, b))

    def polygon(self, points):
        self.rec(3, self.bounds(points) + struct.pack("<I", len(points))
                 + b"".join(struct.pack("<ii", x, y) for x, y in points))

    def poly_polygon16(self, polygons):
        allpts = [p for poly in polygons for p in poly]
        payload = self.bounds(allpts) + struct.pack("<II", len(polygons), len(allpts))
        payload += b"".join(struct.pack("<I", len(poly)) for poly in polygons)
        payload += b"".join(struct.pack("<hh", x, y) for x, y in allpts)
        self.rec(91, payload)

    def poly_bezier16(self, points):
        self.rec(85, self.bounds(points) + struct.pack("<I", len(points))
                 + b"".join(struct.pack("<hh", x, y) for x, y in points))

    def move_to(self, x, y):
        self.rec(27, struct.pack("<ii", x, y))

    def line_to(self, x, y):
        self.rec(54, struct.pack("<ii", x, y))

    def stretch_dibits(self, x, y, cx, cy, info, bits, rop=0x00CC0020):
        w, h = struct.unpack_from("<ii", info, 4)
        fixed = 80
        self.rec(81, struct.pack("<10i6I2i", x, y, x + cx, y + cy, x, y, 0, 0, w, abs(h),
                                 fixed, len(info), fixed + len(info), len(bits), 0, rop, cx, cy) + info + bits)

    def text_w(self, x, y, text):
        units = text.encode("utf-16-le")
        count = len(units) // 2
        string_at = 76
        string = units + b"\0" * (-len(units) % 4)
        self.rec(84, struct.pack("<iiii", 0, 0, self.width, self.height) + struct.pack("<Iff", 1, 1.0, 1.0)
                 + struct.pack("<iiIIIiiiiI", x, y, count, string_at, 0, 0, 0, -1, -1, 0) + string)

    def build(self):
        body = b"".join(self.records) + struct.pack("<IIIII", 14, 20, 0, 16, 20)
        frame_w = round(self.width * 2540 / 96)
        frame_h = round(self.height * 2540 / 96)
        header = struct.pack("<II", 1, 88)
        header += struct.pack("<iiii", 0, 0, self.width - 1, self.height - 1)
        header += struct.pack("<iiii", 0, 0, frame_w, frame_h)
        total = 88 + len(body)
        header += struct.pack("<IIIIHHIII", 0x464D4520, 0x10000, total, len(self.records) + 2,
                              self.handles, 0, 0, 0, 0)
        header += struct.pack("<iiii", 960, 960, 254, 254)
        assert len(header) == 88
        return header + body


# ---------------------------------------------------------------- WMF

class Wmf:
    def __init__(self):
        self.records = []
        self.objects = 0

    def rec(self, function, payload=b""):
        payload += b"\0" * (len(payload) % 2)
        self.records.append(struct.pack("<IH", 3 + len(payload) // 2, function) + payload)

    def words(self, function, *values):
        self.rec(function, struct.pack("<%dh" % len(values), *values))

    def map_mode(self, mode):
        self.words(0x0103, mode)

    def window_org(self, x, y):
        self.words(0x020B, y, x)

    def window_ext(self, x, y):
        self.words(0x020C, y, x)

    def fill_mode(self, mode):
        self.words(0x0106, mode)

    def bk_mode(self, mode):
        self.words(0x0102, mode)

    def text_color(self, color):
        self.rec(0x0209, struct.pack("<I", color))

    def brush(self, color, style=0, hatch=0):
        self.objects += 1
        self.rec(0x02FC, struct.pack("<HIH", style, color, hatch))

    def pen(self, color, width=1, style=0):
        self.objects += 1
        self.rec(0x02FA, struct.pack("<HhhI", style, width, 0, color))

    def font(self, height, face_bytes, charset):
        self.objects += 1
        face = face_bytes[:31] + b"\0"
        self.rec(0x02FB, struct.pack("<hhhhhBBBBBBBB", height, 0, 0, 0, 400, 0, 0, 0, charset, 0, 0, 0, 0) + face)

    def select(self, index):
        self.words(0x012D, index)

    def delete(self, index):
        self.words(0x01F0, index)

    def save(self):
        self.rec(0x001E)

    def restore(self, relative=-1):
        self.words(0x0127, relative)

    def intersect_clip(self, l, t, r, b):
        self.words(0x0416, b, r, t, l)

    def rectangle(self, l, t, r, b):
        self.words(0x041B, b, r, t, l)

    def ellipse(self, l, t, r, b):
        self.words(0x0418, b, r, t, l)

    def poly_polygon(self, polygons):
        payload = struct.pack("<H", len(polygons)) + b"".join(struct.pack("<H", len(p)) for p in polygons)
        payload += b"".join(struct.pack("<hh", x, y) for poly in polygons for x, y in poly)
        self.rec(0x0538, payload)

    def text_out(self, x, y, text_bytes):
        padded = text_bytes + b"\0" * (len(text_bytes) % 2)
        self.rec(0x0521, struct.pack("<H", len(text_bytes)) + padded + struct.pack("<hh", y, x))

    def stretch_dib(self, x, y, cx, cy, info, bits):
        w, h = struct.unpack_from("<ii", info, 4)
        self.rec(0x0F43, struct.pack("<IHhhhhhhhh", 0x00CC0020, 0, abs(h), w, 0, 0, cy, cx, y, x) + info + bits)

    def build(self, placeable=None):
        body = b"".join(self.records) + struct.pack("<IH", 3, 0)
        biggest = max([3] + [struct.unpack_from("<I", r)[0] for r in self.records])
        header = struct.pack("<HHHIHIH", 1, 9, 0x300, (18 + len(body)) // 2, self.objects, biggest, 0)
        data = header + body
        if placeable is not None:
            l, t, r, b, inch = placeable
            head = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, l, t, r, b, inch, 0)
            checksum = 0
            for (word,) in struct.iter_unpack("<H", head):
                checksum ^= word
            data = head + struct.pack("<H", checksum) + data
        return data


# ---------------------------------------------------------------- the pictures

def emf_pictures():
    pics = {}

    e = Emf()
    e.brush(1, RED)
    e.select(1)
    e.stock(8)  # NULL_PEN
    e.rectangle(10, 10, 60, 50)
    pics["emf_rect.emf"] = e

    e = Emf()
    e.brush(1, BLUE)
    e.select(1)
    e.stock(8)
    e.ellipse(16, 16, 80, 80)
    pics["emf_ellipse.emf"] = e

    # Two squares one inside the other, both clockwise: ALTERNATE leaves the inner one empty,
    # WINDING fills it.
    e = Emf(192, 96)
    e.brush(1, GREEN)
    e.select(1)
    e.stock(8)
    def squares(dx):
        return [[(dx + 8, 8), (dx + 88, 8), (dx + 88, 88), (dx + 8, 88)],
                [(dx + 28, 28), (dx + 68, 28), (dx + 68, 68), (dx + 28, 68)]]
    e.fill_mode(1)
    e.poly_polygon16(squares(0))
    e.fill_mode(2)
    e.poly_polygon16(squares(96))
    pics["emf_fillmode.emf"] = e

    # MM_ANISOTROPIC: a window of 1000 x 1000 units on the 96 x 96 picture.
    e = Emf()
    e.map_mode(8)
    e.window_ext(1000, 1000)
    e.viewport_ext(96, 96)
    e.brush(1, GREEN)
    e.select(1)
    e.stock(8)
    e.rectangle(500, 0, 1000, 500)
    pics["emf_anisotropic.emf"] = e

    # MM_HIMETRIC: hundredths of a millimetre with y upwards from the viewport origin at the
    # bottom-left corner; 1270 units are 48 pixels.
    e = Emf()
    e.map_mode(3)
    e.viewport_org(0, 96)
    e.brush(1, BLUE)
    e.select(1)
    e.stock(8)
    e.rectangle(0, 0, 1270, 1270)
    pics["emf_himetric.emf"] = e

    # MM_ISOTROPIC: a 1000 x 500 window keeps its proportions on a 96 x 96 viewport.
    e = Emf()
    e.map_mode(7)
    e.window_ext(1000, 500)
    e.viewport_ext(96, 96)
    e.brush(1, RED)
    e.select(1)
    e.stock(8)
    e.rectangle(0, 0, 1000, 500)
    pics["emf_isotropic.emf"] = e

    # A 2 x 2 bitmap stretched over the picture: blue, white above red, green.
    e = Emf()
    info, bits = dib(2, 2, [[(0, 0, 255), (255, 255, 255)], [(255, 0, 0), (0, 255, 0)]])
    e.stretch_dibits(0, 0, 96, 96, info, bits)
    pics["emf_stretchdibits.emf"] = e

    e = Emf(160, 64)
    e.font(1, -40, "IPAGothic")
    e.select(1)
    e.text_color(RED)
    e.bk_mode(1)
    e.text_w(8, 8, "Ab\u3071\u308b")
    pics["emf_text.emf"] = e

    # SaveDC / RestoreDC bring back the brush and the mapping mode.
    e = Emf()
    e.brush(1, RED)
    e.brush(2, BLUE)
    e.select(1)
    e.stock(8)
    e.save()
    e.select(2)
    e.map_mode(8)
    e.window_ext(10, 10)
    e.viewport_ext(96, 96)
    e.restore(-1)
    e.rectangle(0, 0, 48, 48)
    pics["emf_savedc.emf"] = e

    # Clipping: only the left half may be painted, and a hole is excluded from it.
    e = Emf()
    e.brush(1, RED)
    e.select(1)
    e.stock(8)
    e.intersect_clip(0, 0, 48, 96)
    e.exclude_clip(10, 10, 30, 30)
    e.rectangle(0, 0, 96, 96)
    pics["emf_clip.emf"] = e

    # A triangle built as a path and filled.
    e = Emf()
    e.brush(1, GREEN)
    e.select(1)
    e.rec(59)  # BeginPath
    e.move_to(8, 88)
    e.line_to(48, 8)
    e.line_to(88, 88)
    e.rec(61)  # CloseFigure
    e.rec(60)  # EndPath
    e.rec(62, struct.pack("<iiii", 8, 8, 88, 88))  # FillPath
    pics["emf_path.emf"] = e

    # A thick red Bezier curve drawn with 16-bit points.
    e = Emf()
    e.pen(1, RED, width=6)
    e.select(1)
    e.poly_bezier16([(8, 48), (30, 0), (66, 96), (88, 48)])
    pics["emf_bezier16.emf"] = e
    return {name: pic.build() for name, pic in pics.items()}


def emf_many():
    """Most of the record kinds clip art uses, on one 200 x 150 picture."""
    e = Emf(200, 150)
    e.brush(1, 0x00C0C0, style=2, hatch=3)   # olive BS_HATCHED, HS_BDIAGONAL
    e.pen(2, BLUE, width=2)
    e.select(1)
    e.select(2)
    e.ellipse(4, 4, 60, 44)
    e.rec(45, struct.pack("<8i", 64, 4, 120, 44, 120, 24, 64, 24))      # Arc: upper half
    e.brush(3, 0x0080FF)
    e.select(3)
    e.rec(47, struct.pack("<8i", 124, 4, 196, 60, 196, 32, 160, 4))     # Pie
    e.rec(46, struct.pack("<8i", 4, 50, 60, 90, 4, 70, 60, 70))         # Chord
    e.rec(44, struct.pack("<6i", 64, 50, 120, 90, 16, 16))              # RoundRect
    # A geometric pen with a user dash pattern and flat ends.
    e.rec(95, struct.pack("<5I", 4, 0, 0, 0, 0) + struct.pack("<IIIIII", 0x00010000 | 0x200 | 7, 3, 0, RED, 0, 2)
          + struct.pack("<II", 6, 3))
    e.select(4)
    e.rec(7, e.bounds([(4, 96), (196, 100)]) + struct.pack("<II", 2, 4) + struct.pack("<II", 2, 2)
          + struct.pack("<8i", 4, 96, 196, 96, 4, 100, 196, 100))             # PolyPolyline
    e.move_to(124, 64)
    e.rec(56, e.bounds([(124, 64), (196, 90)]) + struct.pack("<I", 4)
          + struct.pack("<8i", 140, 90, 160, 64, 180, 90, 196, 70) + bytes([2, 4, 4, 4 | 1]))  # PolyDraw
    # An 8 x 8 pattern brush of a 1-bit checkerboard.
    info, bits = dib(8, 8, [[(x + y) % 2 for x in range(8)] for y in range(8)], bits=4,
                     palette=[(255, 255, 0), (0, 0, 128)])
    e.rec(94, struct.pack("<IIIIII", 5, 0, 32, len(info), 32 + len(info), len(bits)) + info + bits)
    e.select(5)
    e.stock(8)
    e.rectangle(4, 104, 40, 146)
    # Text in Shift_JIS with per-byte advances.
    e.font(6, -18, "\uff2d\uff33 \u30b4\u30b7\u30c3\u30af", charset=128)
    e.select(6)
    e.text_color(0x800080)
    e.bk_mode(2)
    text = "\u3071\u308bAB".encode("cp932")
    dx = [9, 9, 9, 9, 10, 10]
    offset = 76
    dx_at = offset + len(text) + (-len(text) % 4)
    e.rec(83, struct.pack("<iiii", 0, 0, 200, 150) + struct.pack("<Iff", 1, 1.0, 1.0)
          + struct.pack("<iiIIIiiiiI", 44, 106, len(text), offset, 2, 44, 104, 120, 126, dx_at)
          + text + b"\0" * (-len(text) % 4) + struct.pack("<%di" % len(dx), *dx))
    # BitBlt with the mask idiom: AND a mask, then OR the picture.
    mask_info, mask_bits = dib(2, 2, [[(0, 0, 0), (255, 255, 255)], [(255, 255, 255), (0, 0, 0)]])
    pic_info, pic_bits = dib(2, 2, [[(0, 160, 0), (0, 0, 0)], [(0, 0, 0), (0, 160, 0)]])
    for rop, (info, bits) in ((0x008800C6, (mask_info, mask_bits)), (0x00EE0086, (pic_info, pic_bits))):
        e.rec(77, struct.pack("<4i", 130, 104, 170, 144) + struct.pack("<4iI", 130, 104, 40, 40, rop)
              + struct.pack("<2i", 0, 0) + struct.pack("<6f", 1, 0, 0, 1, 0, 0)
              + struct.pack("<IIIIII", 0, 0, 108, len(info), 108 + len(info), len(bits))
              + struct.pack("<2i", 2, 2) + info + bits)
    # AlphaBlend of a 32-bit bitmap with its own alpha, half transparent.
    header = struct.pack("<IiiHHIIiiII", 40, 1, 1, 1, 32, 0, 4, 0, 0, 0, 0)
    pixel = struct.pack("<BBBB", 128, 0, 0, 128)
    e.rec(114, struct.pack("<4i", 176, 104, 196, 146) + struct.pack("<4i", 176, 104, 20, 42) + bytes([0, 0, 255, 1])
          + struct.pack("<2i", 0, 0) + struct.pack("<6f", 1, 0, 0, 1, 0, 0)
          + struct.pack("<IIIIII", 0, 0, 108, 40, 148, 4) + struct.pack("<2i", 1, 1) + header + pixel)
    # A horizontal gradient.
    e.rec(118, struct.pack("<4iIII", 44, 130, 124, 146, 2, 1, 0)
          + struct.pack("<iiHHHH", 44, 130, 0xFF00, 0, 0, 0) + struct.pack("<iiHHHH", 124, 146, 0, 0, 0xFF00, 0)
          + struct.pack("<II", 0, 1))
    # A clip region of two rectangles, a turned square inside it, then everything undone.
    e.save()
    region = struct.pack("<IIII4i", 32, 1, 2, 32, 150, 60, 196, 100) + struct.pack("<8i", 150, 60, 170, 100, 176, 60, 196, 100)
    e.rec(75, struct.pack("<II", len(region), 5) + region)
    e.rec(35, struct.pack("<6f", 0.866, 0.5, -0.5, 0.866, 173, 50))
    e.brush(7, 0x808000)
    e.select(7)
    e.rectangle(-15, 0, 15, 30)
    e.restore(-1)
    e.select(4)
    e.rec(41, struct.pack("<2iIff", 100, 75, 10, 0.0, 270.0))          # AngleArc
    e.rec(15, struct.pack("<2iI", 198, 148, RED))                       # SetPixelV
    return e.build()


def wmf_many():
    """Most WMF record kinds, on one 200 x 150 picture."""
    w = Wmf()
    w.map_mode(8)
    w.window_org(0, 0)
    w.window_ext(400, 300)
    w.words(0x0410, 2, 1, 2, 1)            # ScaleWindowExt by 1/2: 200 x 150
    w.words(0x020F, 0, 0)                  # OffsetWindowOrg by nothing
    w.brush(0x00C0C0, style=2, hatch=4)    # 0 cross hatch
    w.pen(BLUE, width=2)                   # 1
    w.select(0)
    w.select(1)
    w.ellipse(4, 4, 60, 44)
    w.words(0x0817, 24, 64, 24, 120, 44, 120, 4, 64)     # Arc
    w.brush(0x0080FF)                      # 2
    w.select(2)
    w.words(0x081A, 4, 160, 32, 196, 60, 196, 4, 124)    # Pie
    w.words(0x0830, 70, 60, 70, 4, 90, 60, 50, 4)        # Chord
    w.words(0x061C, 16, 16, 90, 120, 50, 64)             # RoundRect
    w.rec(0x00F7, struct.pack("<HH", 0x300, 1) + struct.pack("<BBBB", 1, 2, 3, 0))  # 3 palette
    w.objects += 1
    w.rec(0x06FF, b"\0" * 22)                             # 4 region
    w.objects += 1
    w.pen(RED, width=1, style=2)          # 5 dotted
    w.select(5)
    w.rec(0x0325, struct.pack("<H", 3) + struct.pack("<6h", 4, 96, 100, 100, 196, 96))  # Polyline
    w.words(0x0214, 100, 124)              # MoveTo
    w.words(0x0213, 90, 196)               # LineTo
    info, bits = dib(8, 8, [[(x + y) % 2 for x in range(8)] for y in range(8)], bits=4,
                     palette=[(255, 255, 0), (0, 0, 128)])
    w.rec(0x0142, struct.pack("<HH", 5, 0) + info + bits)   # 6 pattern brush
    w.objects += 1
    w.select(6)
    w.rectangle(4, 104, 40, 146)
    w.font(-18, "ＭＳ 明朝".encode("cp932"), 128)            # 7
    w.select(7)
    w.text_color(0x800080)
    w.rec(0x0201, struct.pack("<I", 0xC0FFC0))                # SetBkColor
    text = "もんAB".encode("cp932")
    w.rec(0x0A32, struct.pack("<hhHH", 106, 44, len(text), 2) + struct.pack("<4h", 44, 104, 120, 126)
          + text + struct.pack("<%dh" % len(text), 9, 9, 9, 9, 10, 10))
    pic_info, pic_bits = dib(2, 2, [[(0, 160, 0), (255, 255, 255)], [(255, 255, 255), (0, 160, 0)]])
    w.rec(0x0940, struct.pack("<Ihhhhhh", 0x00CC0020, 0, 0, 2, 2, 104, 130) + pic_info + pic_bits)   # DibBitBlt
    w.rec(0x0B41, struct.pack("<Ihhhhhhhh", 0x00CC0020, 2, 2, 0, 0, 20, 20, 124, 150) + pic_info + pic_bits)
    w.rec(0x0D33, struct.pack("<HHHhhhhhh", 0, 2, 0, 0, 0, 2, 2, 130, 176) + pic_info + pic_bits)    # SetDIBitsToDevice
    w.rec(0x061D, struct.pack("<Ihhhh", 0x00F00021, 10, 20, 140, 176))                               # PatBlt
    w.rec(0x041F, struct.pack("<Ihh", RED, 148, 198))                                                 # SetPixel
    w.save()
    w.words(0x0415, 146, 124, 130, 44)     # ExcludeClipRect
    w.brush(0x808000)                      # 8
    w.select(8)
    w.rectangle(44, 128, 124, 146)
    w.words(0x012C, 0)                     # SelectClipRegion: none
    w.restore(-1)
    w.delete(3)
    w.delete(4)
    return w.build()


def wmf_pictures():
    pics = {}

    w = Wmf()
    w.window_org(0, 0)
    w.window_ext(1440, 1440)
    w.brush(RED)
    w.select(0)
    w.pen(BLACK, style=5)  # PS_NULL
    w.select(1)
    w.rectangle(0, 0, 720, 720)
    pics["wmf_placeable_rect.wmf"] = w.build(placeable=(0, 0, 1440, 1440, 1440))

    w = Wmf()
    w.map_mode(8)
    w.window_org(0, 0)
    w.window_ext(200, 100)
    w.brush(BLUE)
    w.select(0)
    w.pen(BLACK, style=5)
    w.select(1)
    w.ellipse(0, 0, 200, 100)
    pics["wmf_plain_ellipse.wmf"] = w.build()

    # Neither placeable header nor window extent: the picture is what it draws.
    w = Wmf()
    w.brush(GREEN)
    w.select(0)
    w.pen(BLACK, style=5)
    w.select(1)
    w.rectangle(10, 10, 50, 30)
    pics["wmf_no_extent.wmf"] = w.build()

    w = Wmf()
    w.window_ext(192, 96)
    w.brush(GREEN)
    w.select(0)
    w.pen(BLACK, style=5)
    w.select(1)
    def squares(dx):
        return [[(dx + 8, 8), (dx + 88, 8), (dx + 88, 88), (dx + 8, 88)],
                [(dx + 28, 28), (dx + 68, 28), (dx + 68, 68), (dx + 28, 68)]]
    w.fill_mode(1)
    w.poly_polygon(squares(0))
    w.fill_mode(2)
    w.poly_polygon(squares(96))
    pics["wmf_fillmode.wmf"] = w.build(placeable=(0, 0, 192, 96, 96))

    # Text in Shift_JIS with a font of character set 128.
    w = Wmf()
    w.window_ext(200, 60)
    w.font(-40, "ＭＳ ゴシック".encode("cp932"), 128)
    w.select(0)
    w.text_color(RED)
    w.bk_mode(1)
    w.text_out(4, 4, "ぱるもん".encode("cp932"))
    pics["wmf_text_cp932.wmf"] = w.build(placeable=(0, 0, 200, 60, 96))

    # A 4-bit 2 x 2 bitmap stretched over the picture.
    w = Wmf()
    w.window_ext(96, 96)
    palette = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255)]
    info, bits = dib(2, 2, [[3, 0], [1, 2]], bits=4, palette=palette)
    w.stretch_dib(0, 0, 96, 96, info, bits)
    pics["wmf_stretchdib.wmf"] = w.build(placeable=(0, 0, 96, 96, 96))

    # Object slots: deleting object 0 frees its slot, and the next object created takes it.
    w = Wmf()
    w.window_ext(96, 96)
    w.pen(BLACK, style=5)   # slot 0
    w.brush(RED)            # slot 1
    w.delete(0)
    w.brush(BLUE)           # slot 0 again
    w.pen(BLACK, style=5)   # slot 2
    w.select(0)
    w.select(2)
    w.rectangle(0, 0, 96, 96)
    pics["wmf_objects.wmf"] = w.build(placeable=(0, 0, 96, 96, 96))

    # Clipping inside a saved state, undone by RestoreDC.
    w = Wmf()
    w.window_ext(96, 96)
    w.brush(RED)
    w.select(0)
    w.pen(BLACK, style=5)
    w.select(1)
    w.save()
    w.intersect_clip(0, 0, 48, 48)
    w.rectangle(0, 0, 96, 48)
    w.restore(-1)
    w.rectangle(0, 60, 96, 96)
    pics["wmf_clip_savedc.wmf"] = w.build(placeable=(0, 0, 96, 96, 96))
    return pics


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", help="write the test pictures here instead, and no fuzz seeds")
    args = parser.parse_args()
    folders = (args.out,) if args.out else (OUT, SEEDS)
    for folder in folders:
        os.makedirs(folder, exist_ok=True)
    pictures = {}
    pictures.update(emf_pictures())
    pictures.update(wmf_pictures())
    pictures["emf_many.emf"] = emf_many()
    pictures["wmf_many.wmf"] = wmf_many()
    for name, data in sorted(pictures.items()):
        for folder in folders:
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
    print("wrote %d metafiles" % len(pictures))


if __name__ == "__main__":
    main()
