// Enhanced metafile (EMF) records, as Windows 95 and later write them.
#include "platform/graphics/metafile/players.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace metafile_detail {
namespace {

// readEmfHeader compares the word at byte 40 of the header with this value before it accepts the
// data.
constexpr quint32 kEmfSignature = 0x464D4520; // " EMF"
// Set in an object index to name a built-in object instead of a slot of the player's table:
// 0x80000007 is stock object 7, the black pen.
constexpr quint32 kStockFlag = 0x80000000;

// Record types as stored in the first word of each record. A type is drawn only if it has a row in
// EmfPlayer::records(). EmrHeader and EmrEof have none, because readEmfHeader handles the first
// and both record walks stop at the second.
enum Emr : quint32 {
    EmrHeader = 1,
    EmrPolyBezier = 2,
    EmrPolygon = 3,
    EmrPolyline = 4,
    EmrPolyBezierTo = 5,
    EmrPolylineTo = 6,
    EmrPolyPolyline = 7,
    EmrPolyPolygon = 8,
    EmrSetWindowExtEx = 9,
    EmrSetWindowOrgEx = 10,
    EmrSetViewportExtEx = 11,
    EmrSetViewportOrgEx = 12,
    EmrEof = 14,
    EmrSetPixelV = 15,
    EmrSetMapMode = 17,
    EmrSetBkMode = 18,
    EmrSetPolyFillMode = 19,
    EmrSetRop2 = 20,
    EmrSetTextAlign = 22,
    EmrSetTextColor = 24,
    EmrSetBkColor = 25,
    EmrOffsetClipRgn = 26,
    EmrMoveToEx = 27,
    EmrExcludeClipRect = 29,
    EmrIntersectClipRect = 30,
    EmrScaleViewportExtEx = 31,
    EmrScaleWindowExtEx = 32,
    EmrSaveDc = 33,
    EmrRestoreDc = 34,
    EmrSetWorldTransform = 35,
    EmrModifyWorldTransform = 36,
    EmrSelectObject = 37,
    EmrCreatePen = 38,
    EmrCreateBrushIndirect = 39,
    EmrDeleteObject = 40,
    EmrAngleArc = 41,
    EmrEllipse = 42,
    EmrRectangle = 43,
    EmrRoundRect = 44,
    EmrArc = 45,
    EmrChord = 46,
    EmrPie = 47,
    EmrCreatePalette = 49,
    EmrLineTo = 54,
    EmrArcTo = 55,
    EmrPolyDraw = 56,
    EmrSetArcDirection = 57,
    EmrBeginPath = 59,
    EmrEndPath = 60,
    EmrCloseFigure = 61,
    EmrFillPath = 62,
    EmrStrokeAndFillPath = 63,
    EmrStrokePath = 64,
    EmrWidenPath = 66,
    EmrSelectClipPath = 67,
    EmrAbortPath = 68,
    EmrExtSelectClipRgn = 75,
    EmrBitBlt = 76,
    EmrStretchBlt = 77,
    EmrMaskBlt = 78,
    EmrSetDiBitsToDevice = 80,
    EmrStretchDiBits = 81,
    EmrExtCreateFontIndirectW = 82,
    EmrExtTextOutA = 83,
    EmrExtTextOutW = 84,
    EmrPolyBezier16 = 85,
    EmrPolygon16 = 86,
    EmrPolyline16 = 87,
    EmrPolyBezierTo16 = 88,
    EmrPolylineTo16 = 89,
    EmrPolyPolyline16 = 90,
    EmrPolyPolygon16 = 91,
    EmrPolyDraw16 = 92,
    EmrCreateMonoBrush = 93,
    EmrCreateDibPatternBrushPt = 94,
    EmrExtCreatePen = 95,
    EmrAlphaBlend = 114,
    EmrTransparentBlt = 116,
    EmrGradientFill = 118,
};

// The text of such a record holds glyph numbers, not characters, so textOut draws no text for it.
constexpr quint32 kEtoGlyphIndex = 0x10;
// The spacing array then holds an x and y pair for each character, which doubles its length.
constexpr quint32 kEtoPdy = 0x2000;

// Replays the records of one metafile on a Canvas. play() walks the data and cuts out one record
// at a time, record() finds its row in the table from records(), and the row's handler reads the
// fields at fixed offsets from the record's start. Drawing state such as colours, modes and the
// selected pen lives in the canvas; the player itself keeps just the object table, which create
// records fill and select records read. The data should have passed readEmfHeader first, since
// that sets the bounds used here.
class EmfPlayer {
public:
    EmfPlayer(const Bytes &data, const EmfInfo &info, Canvas &canvas) : m_data(data), m_info(info), m_canvas(canvas) {}

    void play()
    {
        qint64 pos = m_info.firstRecord;
        // The limit on the count is the one readEmfHeader uses for its check, so playback doesn't
        // run past the records checked there. The loop also ends once the canvas reports that it
        // is exhausted.
        for (qint64 count = 0; pos + 8 <= m_info.end && count < kMaxRecords && !m_canvas.exhausted(); ++count) {
            const quint32 type = m_data.u32(pos);
            const quint32 size = m_data.u32(pos + 4);
            // A size below 8 cannot hold even the type and size words, and a size of 0 would leave
            // pos on the same record.
            if (type == EmrEof || size < 8)
                break;
            // The handler gets a view that starts at the record, so its offsets count from the
            // type word and its length checks stop at the record's end.
            record(type, m_data.mid(pos, size));
            pos += size;
        }
    }

private:
    static QPointF pointL(const Bytes &r, qint64 off) { return QPointF(r.i32(off), r.i32(off + 4)); }
    // Extents are signed: a negative one flips an axis and has to reach the canvas with its sign.
    static QSizeF sizeL(const Bytes &r, qint64 off) { return QSizeF(r.i32(off), r.i32(off + 4)); }
    static QRectF rectL(const Bytes &r, qint64 off)
    {
        // The four values are edges, not a position and a size: 10, 20, 110, 70 gives a rectangle
        // 100 wide and 50 high. Edges in reverse order give a negative width or height.
        return QRectF(QPointF(r.i32(off), r.i32(off + 4)), QPointF(r.i32(off + 8), r.i32(off + 12)));
    }

    // The points of a poly record: 32-bit pairs, or 16-bit ones in the compact records.
    static bool points(const Bytes &r, qint64 off, qint64 count, bool small, QPolygonF *out)
    {
        const int item = small ? 4 : 8;
        // Checked before the reserve below, so a huge count in a short record is refused instead
        // of causing a huge allocation.
        if (!r.hasArray(off, count, item))
            return false;
        out->reserve(count);
        for (qint64 i = 0; i < count; ++i) {
            // With 16-bit pairs from byte 28, point 3 lies at 28 + 3 * 4 = 40; with 32-bit pairs
            // it lies at 28 + 3 * 8 = 52.
            const qint64 at = off + i * item;
            out->append(small ? QPointF(r.i16(at), r.i16(at + 2)) : QPointF(r.i32(at), r.i32(at + 4)));
        }
        return true;
    }

    // Handles the records with a single point list: the count is at byte 24 and the points start
    // at 28. The type picks the canvas call, while small tells only how the points are stored, so
    // both widths share a case.
    void poly(quint32 type, const Bytes &r, bool small)
    {
        QPolygonF pts;
        if (!points(r, 28, r.u32(24), small, &pts))
            return;
        switch (type) {
        case EmrPolyBezier:
        case EmrPolyBezier16: m_canvas.polyBezier(pts); break;
        case EmrPolygon:
        case EmrPolygon16: m_canvas.polygon(pts); break;
        case EmrPolyline:
        case EmrPolyline16: m_canvas.polyline(pts); break;
        case EmrPolyBezierTo:
        case EmrPolyBezierTo16: m_canvas.polyBezierTo(pts); break;
        case EmrPolylineTo:
        case EmrPolylineTo16: m_canvas.polylineTo(pts); break;
        default: break;
        }
    }

    // The layout is a group count at 24, a total point count at 28, one length per group from 32,
    // then the points of all groups in one run.
    void polyPoly(const Bytes &r, bool small, bool polygons)
    {
        const quint32 groups = r.u32(24);
        const quint32 total = r.u32(28);
        if (!r.hasArray(32, groups, 4))
            return;
        QPolygonF pts;
        // The points follow the lengths, so their start depends on the number of groups: with 2
        // groups they begin at 32 + 2 * 4 = 40.
        if (!points(r, 32 + qint64(groups) * 4, total, small, &pts))
            return;
        QList<QPolygonF> parts;
        qint64 at = 0;
        for (quint32 g = 0; g < groups; ++g) {
            const qint64 n = r.u32(32 + qint64(g) * 4);
            // Group lengths of 3 and 4 cut a run of 7 points into 0 to 2 and 3 to 6. If a length
            // asks for more points than are left, nothing of the record is drawn, not even the
            // groups already cut.
            if (n > pts.size() - at)
                return;
            parts.append(pts.mid(at, n));
            at += n;
        }
        if (polygons)
            m_canvas.polyPolygon(parts);
        else
            m_canvas.polyPolyline(parts);
    }

    void polyDraw(const Bytes &r, bool small)
    {
        const quint32 count = r.u32(24);
        QPolygonF pts;
        if (!points(r, 28, count, small, &pts))
            return;
        // One type byte per point follows the points. With 5 compact points the types start at 28
        // + 5 * 4 = 48 and take 5 bytes.
        const qint64 typesAt = 28 + qint64(count) * (small ? 4 : 8);
        if (!r.has(typesAt, count))
            return;
        m_canvas.polyDraw(pts, QByteArray(reinterpret_cast<const char *>(r.data() + typesAt), count));
    }

    // Finds the table entry for an object index. Create records pass true and may grow the table;
    // select and delete pass false, so an index that was not created gives null. The pointer is
    // into a vector, so don't keep it across another call with create set, which may move the
    // entries.
    GdiObject *slot(quint32 index, bool create)
    {
        // The index comes from the file, so without this limit one record could make the table
        // grow to any size.
        if (index >= quint32(kMaxObjects))
            return nullptr;
        if (index >= m_objects.size()) {
            if (!create)
                return nullptr;
            // Indices may arrive with gaps: index 5 on a table of 3 grows it to 6, and entries 3
            // and 4 hold default objects.
            m_objects.resize(index + 1);
        }
        return &m_objects[index];
    }

    // Stock objects have no create record, so their pens and brushes are built here from fixed
    // values. The font ids all give the same default Font, and an id without a case leaves the
    // selection as it was.
    void selectStock(quint32 id)
    {
        auto brush = [&](int style, QRgb color) { m_canvas.setBrush(Brush{style, color, 0, QImage()}); };
        auto pen = [&](int style, QRgb color) {
            Pen p;
            p.style = style;
            p.color = color;
            m_canvas.setPen(p);
        };
        switch (id) {
        case 0: brush(gdi::BsSolid, qRgb(255, 255, 255)); break;
        case 1: brush(gdi::BsSolid, qRgb(192, 192, 192)); break;
        case 2: brush(gdi::BsSolid, qRgb(128, 128, 128)); break;
        case 3: brush(gdi::BsSolid, qRgb(64, 64, 64)); break;
        case 4: brush(gdi::BsSolid, qRgb(0, 0, 0)); break;
        case 5: brush(gdi::BsNull, 0); break;
        case 6: pen(gdi::PsSolid, qRgb(255, 255, 255)); break;
        case 7: pen(gdi::PsSolid, qRgb(0, 0, 0)); break;
        case 8: pen(gdi::PsNull, 0); break;
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 16:
        case 17: m_canvas.setFont(Font()); break;
        case 18: brush(gdi::BsSolid, qRgb(255, 255, 255)); break;
        case 19: pen(gdi::PsSolid, qRgb(0, 0, 0)); break;
        default: break;
        }
    }

    void selectObject(quint32 index)
    {
        // The flag must be tested first: with the top bit still set, the index would lie far
        // beyond the object table and slot() would refuse it.
        if (index & kStockFlag) {
            selectStock(index & ~kStockFlag);
            return;
        }
        const GdiObject *o = slot(index, false);
        if (!o)
            return;
        // The record does not say what kind of object it selects; the kind stored at creation
        // decides. A palette is stored as Other and changes nothing here.
        switch (o->kind) {
        case GdiObject::Kind::Pen: m_canvas.setPen(o->pen); break;
        case GdiObject::Kind::Brush: m_canvas.setBrush(o->brush); break;
        case GdiObject::Kind::Font: m_canvas.setFont(o->font); break;
        default: break;
        }
    }

    // Decodes a bitmap embedded in a record. Four words from fieldAt give the offset and size of
    // the bitmap header, then the offset and size of the pixels, both counted from the record's
    // start. Callers must test the image for null, which is the result for a palette usage or an
    // empty header.
    Dib dib(const Bytes &r, qint64 fieldAt, quint32 usage, bool keepAlpha = false)
    {
        // DIB_PAL_COLORS tables index a logical palette that a picture cannot rely on.
        if (usage != 0)
            return Dib();
        const Bytes info = r.mid(r.u32(fieldAt), r.u32(fieldAt + 4));
        const Bytes bits = r.mid(r.u32(fieldAt + 8), r.u32(fieldAt + 12));
        if (r.bad() || info.size() == 0)
            return Dib();
        return decodeDib(info, bits, m_canvas.pixelBudget(), keepAlpha);
    }

    // Serves both the mono and the DIB pattern brush records, which have the same layout: index at
    // 8, colour usage at 12 and the bitmap fields from 16.
    void createBrushFromDib(const Bytes &r)
    {
        GdiObject *o = slot(r.u32(8), true);
        if (!o)
            return;
        const Dib d = dib(r, 16, r.u32(12));
        *o = GdiObject();
        o->kind = GdiObject::Kind::Brush;
        // If the bitmap can't be decoded, the slot still gets a brush, a solid mid grey, so a
        // later select finds an object and replaces the previous brush.
        o->brush.style = d.image.isNull() ? gdi::BsSolid : gdi::BsDibPatternPt;
        o->brush.color = qRgb(128, 128, 128);
        o->brush.pattern = d.image;
    }

    // Shared by the BitBlt, StretchBlt, AlphaBlend and TransparentBlt records, whose fields agree
    // up to byte 100. The word at 40 differs by type: a raster operation, the blend settings or
    // the transparent colour.
    void bitBlt(quint32 type, const Bytes &r)
    {
        // Here the fields are position, width and height, unlike the edges that rectL reads.
        const QRectF dst(r.i32(24), r.i32(28), r.i32(32), r.i32(36));
        const quint32 rop = r.u32(40);
        if (r.u32(88) == 0) { // no source bitmap
            m_canvas.patBlt(dst, rop);
            return;
        }
        const bool stretch = type != EmrBitBlt;
        // A BitBlt record has no source size and may end at byte 100, so reading 100 and 104 is
        // left to the other types. Its source is as large as its destination.
        const QRectF src(r.i32(44), r.i32(48), stretch ? r.i32(100) : dst.width(), stretch ? r.i32(104) : dst.height());
        if (r.bad())
            return;
        // Only AlphaBlend asks the decoder to keep the bitmap's alpha. The constant alpha passed
        // along below is byte 42, the third byte of the blend settings at 40.
        const Dib d = dib(r, 84, r.u32(80), type == EmrAlphaBlend);
        if (d.image.isNull())
            return;
        // The source is a device context holding the bitmap: its rows count from the top.
        if (type == EmrAlphaBlend)
            m_canvas.alphaBlend(d.image, src, dst, r.u8(42));
        else if (type == EmrTransparentBlt)
            m_canvas.transparentBlt(d.image, src, dst, colorRef(rop));
        else
            m_canvas.drawImage(d.image, src, dst, rop);
    }

    // Draws a bitmap through a second, mask bitmap. The mask is applied to the pixels first, by
    // making the hidden ones transparent, and the result is then drawn like any other image.
    void maskBlt(const Bytes &r)
    {
        const QRectF dst(r.i32(24), r.i32(28), r.i32(32), r.i32(36));
        const Dib d = dib(r, 84, r.u32(80));
        if (r.bad() || d.image.isNull())
            return;
        // This format gives one QRgb per pixel with alpha, which both the cast of the scan line
        // and the transparent value 0 below depend on.
        QImage image = d.image.convertToFormat(QImage::Format_ARGB32);
        const Dib mask = dib(r, 112, r.u32(108));
        if (!mask.image.isNull()) {
            const int mx = r.i32(100), my = r.i32(104);
            for (int y = 0; y < image.height(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    // Maps an image pixel to the mask by way of the two origins. With a source x
                    // of 10 and a mask x of 2, image column 15 looks at mask column 15 - 10 + 2 =
                    // 7.
                    const QPoint m(x - r.i32(44) + mx, y - r.i32(48) + my);
                    // Black mask pixels hide the image. The top byte is masked off so that alpha
                    // plays no part, and image pixels that fall outside the mask keep their
                    // colour.
                    if (mask.image.rect().contains(m) && (mask.image.pixel(m) & 0xFFFFFF) == 0)
                        line[x] = 0;
                }
            }
        }
        // The source takes the destination's width and height, so nothing is scaled. The operation
        // is a plain copy (SRCCOPY), whatever the record asks for.
        m_canvas.drawImage(image, QRectF(r.i32(44), r.i32(48), dst.width(), dst.height()), dst, 0x00CC0020);
    }

    void stretchDiBits(const Bytes &r)
    {
        const QRectF dst(r.i32(24), r.i32(28), r.i32(72), r.i32(76));
        const quint32 rop = r.u32(68);
        // Byte 52 holds the size of the bitmap header. Zero means there is no bitmap, and the
        // current brush is used with the raster operation instead.
        if (r.u32(52) == 0) {
            m_canvas.patBlt(dst, rop);
            return;
        }
        const Dib d = dib(r, 48, r.u32(64));
        if (r.bad() || d.image.isNull())
            return;
        const double sx = r.i32(32), sy = r.i32(36), sw = r.i32(40), sh = r.i32(44);
        // A bottom-up bitmap's source rectangle counts from its lower-left corner.
        const double top = d.bottomUp ? d.image.height() - sy - sh : sy;
        m_canvas.drawImage(d.image, QRectF(sx, top, sw, sh), dst, rop);
    }

    // Draws a band of a bitmap without scaling: the source width and height serve for the
    // destination too, which in the record has a position only.
    void setDiBitsToDevice(const Bytes &r)
    {
        const Dib d = dib(r, 48, r.u32(64));
        if (r.bad() || d.image.isNull())
            return;
        const double sx = r.i32(32), sy = r.i32(36), sw = r.i32(40), sh = r.i32(44);
        // The number of the first scan stored in the record. The source y counts in the whole
        // bitmap, so it has to be shifted by this to fit the decoded image.
        const double start = r.u32(68);
        // Only the scans from start on are in the record, and the image holds just those.
        const double top = d.bottomUp ? start + d.image.height() - sy - sh : sy - start;
        m_canvas.drawImage(d.image, QRectF(sx, top, sw, sh), QRectF(r.i32(24), r.i32(28), sw, sh), 0x00CC0020);
    }

    // Handles both text records. They differ in the character size: one byte in the ANSI record
    // and two in the wide one. The string and the spacing array lie at offsets that the record
    // itself gives.
    void textOut(const Bytes &r, bool wide)
    {
        const QPointF ref = pointL(r, 36);
        const quint32 count = r.u32(44);
        const quint32 textAt = r.u32(48);
        const quint32 options = r.u32(52);
        const QRectF rect = rectL(r, 56);
        const quint32 dxAt = r.u32(72);
        // The count has to be proved against the record's length here, because the reserves and
        // reads below rely on it.
        if (r.bad() || !r.hasArray(textAt, count, wide ? 2 : 1))
            return;
        QList<double> dx;
        const int step = (options & kEtoPdy) ? 2 : 1;
        // Spacing is optional. If its offset is 0 or the array doesn't fit, dx stays empty and the
        // text is still drawn.
        if (dxAt != 0 && r.hasArray(dxAt, qint64(count) * step, 4)) {
            dx.reserve(count);
            for (quint32 i = 0; i < count; ++i)
                dx.append(r.i32(dxAt + qint64(i) * 4 * step));
        }
        QString text;
        QList<double> advances;
        if (options & kEtoGlyphIndex) {
            // Glyph indices of a font we do not have: only the opaque rectangle can be drawn.
            text.clear();
        } else if (wide) {
            text.reserve(count);
            for (quint32 i = 0; i < count; ++i)
                text.append(QChar(r.u16(textAt + qint64(i) * 2)));
            advances = dx;
        } else {
            // What these bytes mean depends on the charset of the font selected now, so the select
            // record must have been played before. The spacing here is per byte, and the helper
            // fills the advances along with the text.
            decodeAnsiText(QByteArray(reinterpret_cast<const char *>(r.data() + textAt), count),
                           m_canvas.dc().font.charSet, dx, &text, &advances);
        }
        // Text ends at the first zero character, and the advances are cut to match: four
        // characters with a zero at index 2 leave two characters and two advances.
        const qsizetype nul = text.indexOf(QChar(0));
        if (nul >= 0) {
            text.truncate(nul);
            advances = advances.mid(0, nul);
        }
        if (text.isEmpty()) {
            if ((options & gdi::EtoOpaque) && !m_canvas.dc().clipped) {
                // patBlt paints with the canvas's current brush, so a solid brush in the
                // background colour is set for this one fill. The saved brush has to go back, or
                // later shapes would be filled with the background colour.
                Brush saved = m_canvas.dc().brush;
                m_canvas.setBrush(Brush{gdi::BsSolid, m_canvas.dc().bkColor, 0, QImage()});
                m_canvas.patBlt(rect, 0x00F00021);
                m_canvas.setBrush(saved);
            }
            return;
        }
        m_canvas.textOut(ref, text, advances, options, &rect);
    }

    // Reads the fixed fields of the font description from byte 12 on and then the face name from
    // byte 40.
    void createFont(const Bytes &r)
    {
        GdiObject *o = slot(r.u32(8), true);
        if (!o)
            return;
        *o = GdiObject();
        o->kind = GdiObject::Kind::Font;
        Font &f = o->font;
        f.height = r.i32(12);
        f.width = r.i32(16);
        f.escapement = r.i32(20);
        f.weight = r.i32(28);
        f.italic = r.u8(32);
        f.underline = r.u8(33);
        f.strikeOut = r.u8(34);
        // Used later by textOut to decode ANSI strings drawn with this font.
        f.charSet = r.u8(35);
        // The name has at most 32 UTF-16 units and ends at a zero unit or at the end of the
        // record, so a 40-byte record gives a font without a face name.
        for (int i = 0; i < 32 && r.has(40 + i * 2, 2); ++i) {
            const char16_t c = r.u16(40 + i * 2);
            if (c == 0)
                break;
            f.face.append(QChar(c));
        }
    }

    // The width is the x part of a point; its y part at byte 20 is not read, which is why the
    // colour is at 24.
    void createPen(const Bytes &r)
    {
        GdiObject *o = slot(r.u32(8), true);
        if (!o)
            return;
        *o = GdiObject();
        o->kind = GdiObject::Kind::Pen;
        o->pen.style = int(r.u32(12));
        o->pen.width = r.i32(16);
        o->pen.color = colorRef(r.u32(24));
    }

    // Reads the extended pen, whose style word carries several fields: the line style in the
    // lowest four bits and the pen type in bits 16 to 19.
    void extCreatePen(const Bytes &r)
    {
        GdiObject *o = slot(r.u32(8), true);
        if (!o)
            return;
        *o = GdiObject();
        o->kind = GdiObject::Kind::Pen;
        Pen &p = o->pen;
        const quint32 style = r.u32(28);
        // A style of 0x00010001 is a geometric pen with line style 1. Other pens get width 0.0
        // below, whatever the record's width says.
        p.geometric = (style & 0x000F0000) == 0x00010000;
        p.style = int(style & 0xFFFF);
        p.width = p.geometric ? double(r.u32(32)) : 0.0;
        // A pen with a null brush draws nothing. Only the line style is replaced, and the higher
        // bits of the style stay. This must come before the dash test, which then skips such a
        // pen.
        if (r.u32(36) == quint32(gdi::BsNull))
            p.style = (p.style & ~0xF) | gdi::PsNull;
        p.color = colorRef(r.u32(40));
        const quint32 entries = r.u32(48);
        // Dash lengths follow the fixed part and count only for the user style. With more than 16,
        // or an array that doesn't fit, the list stays empty and the pen is still created.
        if ((p.style & 0xF) == gdi::PsUserStyle && entries <= 16 && r.hasArray(52, entries, 4)) {
            for (quint32 i = 0; i < entries; ++i)
                p.dashes.append(r.u32(52 + i * 4));
        }
    }

    void createBrush(const Bytes &r)
    {
        GdiObject *o = slot(r.u32(8), true);
        if (!o)
            return;
        *o = GdiObject();
        o->kind = GdiObject::Kind::Brush;
        o->brush.style = int(r.u32(12));
        o->brush.color = colorRef(r.u32(16));
        o->brush.hatch = int(r.u32(20));
    }

    // Combines the clip with a region given as a list of rectangles. The region data starts at 16
    // with a 32-byte header, so the rectangles start at 48 and their count is at 24.
    void clipRegion(const Bytes &r)
    {
        const quint32 size = r.u32(8);
        const int mode = int(r.u32(12));
        if (size < 32 || !r.has(16, size)) {
            // Without region data only RGN_COPY is valid: it removes the clipping.
            if (mode == gdi::RgnCopy)
                m_canvas.resetClip();
            return;
        }
        const quint32 count = r.u32(24);
        // The rectangles have to fit both the record and the region's own size: 2 of them need a
        // size of at least 2 * 16 + 32 = 64.
        if (!r.hasArray(48, count, 16) || qint64(count) * 16 + 32 > size)
            return;
        QList<QRectF> rects;
        rects.reserve(count);
        for (quint32 i = 0; i < count; ++i)
            rects.append(rectL(r, 48 + qint64(i) * 16));
        if (rects.isEmpty()) {
            // An empty region: copying or intersecting it clips everything away.
            if (mode != gdi::RgnCopy && mode != gdi::RgnAnd)
                return;
            // A one-unit rectangle far from ordinary coordinates stands for the empty region, so
            // that the canvas still gets a list with an entry in it.
            rects.append(QRectF(-1e6, -1e6, 1, 1));
        }
        m_canvas.combineClipRegion(rects, mode);
    }

    // Draws rectangles or triangles whose corners are indices into a shared vertex list. The
    // vertices start at 36 with 16 bytes each, and the index groups follow them directly.
    void gradientFill(const Bytes &r)
    {
        const quint32 vertices = r.u32(24);
        const quint32 meshes = r.u32(28);
        const quint32 mode = r.u32(32);
        if (!r.hasArray(36, vertices, 16))
            return;
        const qint64 meshAt = 36 + qint64(vertices) * 16;
        // Reads one vertex by index and returns false for an index past the list, so only the
        // shape that uses it is skipped. Colour channels have 16 bits and the high byte is kept:
        // 0x8000 becomes 128.
        auto vertex = [&](quint32 i, QPointF *p, QRgb *c) {
            if (i >= vertices)
                return false;
            const qint64 at = 36 + qint64(i) * 16;
            *p = QPointF(r.i32(at), r.i32(at + 4));
            *c = qRgb(r.u16(at + 8) >> 8, r.u16(at + 10) >> 8, r.u16(at + 12) >> 8);
            return true;
        };
        // Modes 0 and 1 are both rectangles with two indices, 8 bytes a mesh, and differ only in
        // the direction of the gradient. Mode 2 has three indices, 12 bytes a mesh.
        if (mode == 0 || mode == 1) {
            if (!r.hasArray(meshAt, meshes, 8))
                return;
            // One record can ask for many shapes, so the canvas limit is tested for each of them
            // and not only between records.
            for (quint32 m = 0; m < meshes && !m_canvas.exhausted(); ++m) {
                QPointF a, b;
                QRgb ca, cb;
                if (vertex(r.u32(meshAt + m * 8), &a, &ca) && vertex(r.u32(meshAt + m * 8 + 4), &b, &cb))
                    m_canvas.gradientRect(QRectF(a, b), ca, cb, mode == 1);
            }
        } else if (mode == 2) {
            if (!r.hasArray(meshAt, meshes, 12))
                return;
            for (quint32 m = 0; m < meshes && !m_canvas.exhausted(); ++m) {
                QPointF p[3];
                QRgb c[3];
                bool ok = true;
                for (int k = 0; k < 3; ++k)
                    ok = ok && vertex(r.u32(meshAt + m * 12 + k * 4), &p[k], &c[k]);
                if (ok) {
                    // The canvas gets a single colour for the triangle, the mean of its corners:
                    // reds of 255, 0 and 0 give 85.
                    const QRgb average = qRgb((qRed(c[0]) + qRed(c[1]) + qRed(c[2])) / 3,
                                              (qGreen(c[0]) + qGreen(c[1]) + qGreen(c[2])) / 3,
                                              (qBlue(c[0]) + qBlue(c[1]) + qBlue(c[2])) / 3);
                    m_canvas.gradientTriangle(QPolygonF({p[0], p[1], p[2]}), average);
                }
            }
        }
    }

    // The six floats are stored in the order the QTransform constructor takes them: the 2x2 matrix
    // row by row, then the translation.
    static QTransform xform(const Bytes &r, qint64 off)
    {
        return QTransform(r.f32(off), r.f32(off + 4), r.f32(off + 8), r.f32(off + 12), r.f32(off + 16),
                          r.f32(off + 20));
    }

    void arc(quint32 type, const Bytes &r)
    {
        // ArcTo is the case for whatever is not one of the other three, so a new table row that
        // calls arc() needs its own test here.
        const ArcKind kind = type == EmrArc     ? ArcKind::Arc
                             : type == EmrChord ? ArcKind::Chord
                             : type == EmrPie   ? ArcKind::Pie
                                                : ArcKind::ArcTo;
        m_canvas.arc(kind, rectL(r, 8), pointL(r, 24), pointL(r, 32));
    }

    // Finds the handler by type. A type without a row, or a record shorter than the row's minimum,
    // is skipped and playback goes on with the next one.
    void record(quint32 type, const Bytes &r)
    {
        const auto rows = records();
        const auto row = std::lower_bound(rows.begin(), rows.end(), type,
                                          [](const Record &a, quint32 t) { return a.type < t; });
        // lower_bound returns the first row not below the type, which for an unlisted type is a
        // different row or the end, so both have to be ruled out before the row is used.
        if (row != rows.end() && row->type == type && r.size() >= qsizetype(row->minSize))
            row->play(*this, type, r);
    }

public:
    using Handler = void (*)(EmfPlayer &p, quint32 type, const Bytes &r);
    // A record type the player acts on, with the fewest bytes its handler reads at fixed offsets.
    // The dispatcher skips a shorter record, so a handler checks only the parts whose length
    // the record itself gives.
    struct Record {
        quint32 type;
        quint32 minSize;
        Handler play;
    };

    // The table behind both the dispatcher and emfRecordRules. The span refers to static data, so
    // it stays valid after the call.
    static std::span<const Record> records()
    {
        using P = EmfPlayer;
        // Rows must be in rising order of type, without duplicates, or the build stops at the
        // check below. If a handler starts to read a field further on, raise its minimum: a last
        // 32-bit field at byte 36 needs 40.
        static constexpr Record kRecords[] = {
            {EmrPolyBezier, 28, [](P &p, quint32 t, const Bytes &r) { p.poly(t, r, false); }},
            {EmrPolygon, 28, [](P &p, quint32 t, const Bytes &r) { p.poly(t, r, false); }},
            {EmrPolyline, 28, [](P &p, quint32 t, const Bytes &r) { p.poly(t, r, false); }},
            {EmrPolyBezierTo, 28, [](P &p, quint32 t, const Bytes &r) { p.poly(t, r, false); }},
            {EmrPolylineTo, 28, [](P &p, quint32 t, const Bytes &r) { p.poly(t, r, false); }},
            {EmrPolyPolyline, 32, [](P &p, quint32, const Bytes &r) { p.polyPoly(r, false, false); }},
            {EmrPolyPolygon, 32, [](P &p, quint32, const Bytes &r) { p.polyPoly(r, false, true); }},
            {EmrSetWindowExtEx, 16, [](P &p, quint32, const Bytes &r) { p.m_canvas.setWindowExt(sizeL(r, 8)); }},
            {EmrSetWindowOrgEx, 16, [](P &p, quint32, const Bytes &r) { p.m_canvas.setWindowOrg(pointL(r, 8)); }},
            {EmrSetViewportExtEx, 16, [](P &p, quint32, const Bytes &r) { p.m_canvas.setViewportExt(sizeL(r, 8)); }},
            {EmrSetViewportOrgEx, 16, [](P &p, quint32, const Bytes &r) { p.m_canvas.setViewportOrg(pointL(r, 8)); }},
            {EmrSetPixelV, 20,
             [](P &p, quint32, const Bytes &r) { p.m_canvas.setPixel(pointL(r, 8), colorRef(r.u32(16))); }},
            {EmrSetMapMode, 12, [](P &p, quint32, const Bytes &r) { p.m_canvas.setMapMode(int(r.u32(8))); }},
            {EmrSetBkMode, 12, [](P &p, quint32, const Bytes &r) { p.m_canvas.dc().bkMode = int(r.u32(8)); }},
            {EmrSetPolyFillMode, 12,
             [](P &p, quint32, const Bytes &r) { p.m_canvas.dc().polyFillMode = int(r.u32(8)); }},
            {EmrSetRop2, 12, [](P &p, quint32, const Bytes &r) { p.m_canvas.dc().rop2 = int(r.u32(8)); }},
            {EmrSetTextAlign, 12, [](P &p, quint32, const Bytes &r) { p.m_canvas.dc().textAlign = int(r.u32(8)); }},
            {EmrSetTextColor, 12,
             [](P &p, quint32, const Bytes &r) { p.m_canvas.dc().textColor = colorRef(r.u32(8)); }},
            {EmrSetBkColor, 12, [](P &p, quint32, const Bytes &r) { p.m_canvas.dc().bkColor = colorRef(r.u32(8)); }},
            {EmrOffsetClipRgn, 16, [](P &p, quint32, const Bytes &r) { p.m_canvas.offsetClip(pointL(r, 8)); }},
            {EmrMoveToEx, 16, [](P &p, quint32, const Bytes &r) { p.m_canvas.moveTo(pointL(r, 8)); }},
            {EmrExcludeClipRect, 24, [](P &p, quint32, const Bytes &r) { p.m_canvas.excludeClipRect(rectL(r, 8)); }},
            {EmrIntersectClipRect, 24,
             [](P &p, quint32, const Bytes &r) { p.m_canvas.intersectClipRect(rectL(r, 8)); }},
            {EmrScaleViewportExtEx, 24,
             [](P &p, quint32, const Bytes &r) {
                 p.m_canvas.scaleViewportExt(r.i32(8), r.i32(12), r.i32(16), r.i32(20));
             }},
            {EmrScaleWindowExtEx, 24,
             [](P &p, quint32, const Bytes &r) {
                 p.m_canvas.scaleWindowExt(r.i32(8), r.i32(12), r.i32(16), r.i32(20));
             }},
            {EmrSaveDc, 8, [](P &p, quint32, const Bytes &) { p.m_canvas.saveDc(); }},
            {EmrRestoreDc, 12, [](P &p, quint32, const Bytes &r) { p.m_canvas.restoreDc(r.i32(8)); }},
            {EmrSetWorldTransform, 32,
             [](P &p, quint32, const Bytes &r) { p.m_canvas.setWorldTransform(xform(r, 8)); }},
            {EmrModifyWorldTransform, 36,
             [](P &p, quint32, const Bytes &r) { p.m_canvas.modifyWorldTransform(xform(r, 8), int(r.u32(32))); }},
            {EmrSelectObject, 12, [](P &p, quint32, const Bytes &r) { p.selectObject(r.u32(8)); }},
            {EmrCreatePen, 28, [](P &p, quint32, const Bytes &r) { p.createPen(r); }},
            {EmrCreateBrushIndirect, 24, [](P &p, quint32, const Bytes &r) { p.createBrush(r); }},
            {EmrDeleteObject, 12,
             [](P &p, quint32, const Bytes &r) {
                 // Empties the slot but keeps it in the table, so the indices of other objects
                 // don't shift and a later create record can use this one again.
                 if (GdiObject *o = p.slot(r.u32(8), false))
                     *o = GdiObject();
             }},
            {EmrAngleArc, 28,
             [](P &p, quint32, const Bytes &r) { p.m_canvas.angleArc(pointL(r, 8), r.u32(16), r.f32(20), r.f32(24)); }},
            {EmrEllipse, 24, [](P &p, quint32, const Bytes &r) { p.m_canvas.ellipse(rectL(r, 8)); }},
            {EmrRectangle, 24, [](P &p, quint32, const Bytes &r) { p.m_canvas.rectangle(rectL(r, 8)); }},
            {EmrRoundRect, 32, [](P &p, quint32, const Bytes &r) { p.m_canvas.roundRect(rectL(r, 8), sizeL(r, 24)); }},
            {EmrArc, 40, [](P &p, quint32 t, const Bytes &r) { p.arc(t, r); }},
            {EmrChord, 40, [](P &p, quint32 t, const Bytes &r) { p.arc(t, r); }},
            {EmrPie, 40, [](P &p, quint32 t, const Bytes &r) { p.arc(t, r); }},
            {EmrCreatePalette, 12,
             [](P &p, quint32, const Bytes &r) {
                 if (GdiObject *o = p.slot(r.u32(8), true)) {
                     *o = GdiObject();
                     // Palettes aren't used for drawing, but the entry is still needed: it
                     // replaces whatever the index held before, so selecting it can't bring back
                     // an older pen or brush.
                     o->kind = GdiObject::Kind::Other;
                 }
             }},
            {EmrLineTo, 16, [](P &p, quint32, const Bytes &r) { p.m_canvas.lineTo(pointL(r, 8)); }},
            {EmrArcTo, 40, [](P &p, quint32 t, const Bytes &r) { p.arc(t, r); }},
            {EmrPolyDraw, 28, [](P &p, quint32, const Bytes &r) { p.polyDraw(r, false); }},
            {EmrSetArcDirection, 12,
             [](P &p, quint32, const Bytes &r) { p.m_canvas.dc().arcDirection = int(r.u32(8)); }},
            {EmrBeginPath, 8, [](P &p, quint32, const Bytes &) { p.m_canvas.beginPath(); }},
            {EmrEndPath, 8, [](P &p, quint32, const Bytes &) { p.m_canvas.endPath(); }},
            {EmrCloseFigure, 8, [](P &p, quint32, const Bytes &) { p.m_canvas.closeFigure(); }},
            {EmrFillPath, 8, [](P &p, quint32, const Bytes &) { p.m_canvas.fillPath(); }},
            {EmrStrokeAndFillPath, 8, [](P &p, quint32, const Bytes &) { p.m_canvas.strokeAndFillPath(); }},
            {EmrStrokePath, 8, [](P &p, quint32, const Bytes &) { p.m_canvas.strokePath(); }},
            {EmrWidenPath, 8, [](P &p, quint32, const Bytes &) { p.m_canvas.widenPath(); }},
            {EmrSelectClipPath, 12, [](P &p, quint32, const Bytes &r) { p.m_canvas.selectClipPath(int(r.u32(8))); }},
            {EmrAbortPath, 8, [](P &p, quint32, const Bytes &) { p.m_canvas.abortPath(); }},
            {EmrExtSelectClipRgn, 16, [](P &p, quint32, const Bytes &r) { p.clipRegion(r); }},
            {EmrBitBlt, 100, [](P &p, quint32 t, const Bytes &r) { p.bitBlt(t, r); }},
            {EmrStretchBlt, 108, [](P &p, quint32 t, const Bytes &r) { p.bitBlt(t, r); }},
            {EmrMaskBlt, 128, [](P &p, quint32, const Bytes &r) { p.maskBlt(r); }},
            {EmrSetDiBitsToDevice, 76, [](P &p, quint32, const Bytes &r) { p.setDiBitsToDevice(r); }},
            {EmrStretchDiBits, 80, [](P &p, quint32, const Bytes &r) { p.stretchDiBits(r); }},
            {EmrExtCreateFontIndirectW, 40, [](P &p, quint32, const Bytes &r) { p.createFont(r); }},
            {EmrExtTextOutA, 76, [](P &p, quint32, const Bytes &r) { p.textOut(r, false); }},
            {EmrExtTextOutW, 76, [](P &p, quint32, const Bytes &r) { p.textOut(r, true); }},
            {EmrPolyBezier16, 28, [](P &p, quint32 t, const Bytes &r) { p.poly(t, r, true); }},
            {EmrPolygon16, 28, [](P &p, quint32 t, const Bytes &r) { p.poly(t, r, true); }},
            {EmrPolyline16, 28, [](P &p, quint32 t, const Bytes &r) { p.poly(t, r, true); }},
            {EmrPolyBezierTo16, 28, [](P &p, quint32 t, const Bytes &r) { p.poly(t, r, true); }},
            {EmrPolylineTo16, 28, [](P &p, quint32 t, const Bytes &r) { p.poly(t, r, true); }},
            {EmrPolyPolyline16, 32, [](P &p, quint32, const Bytes &r) { p.polyPoly(r, true, false); }},
            {EmrPolyPolygon16, 32, [](P &p, quint32, const Bytes &r) { p.polyPoly(r, true, true); }},
            {EmrPolyDraw16, 28, [](P &p, quint32, const Bytes &r) { p.polyDraw(r, true); }},
            {EmrCreateMonoBrush, 32, [](P &p, quint32, const Bytes &r) { p.createBrushFromDib(r); }},
            {EmrCreateDibPatternBrushPt, 32, [](P &p, quint32, const Bytes &r) { p.createBrushFromDib(r); }},
            {EmrExtCreatePen, 52, [](P &p, quint32, const Bytes &r) { p.extCreatePen(r); }},
            {EmrAlphaBlend, 108, [](P &p, quint32 t, const Bytes &r) { p.bitBlt(t, r); }},
            {EmrTransparentBlt, 108, [](P &p, quint32 t, const Bytes &r) { p.bitBlt(t, r); }},
            {EmrGradientFill, 36, [](P &p, quint32, const Bytes &r) { p.gradientFill(r); }},
        };
        // Looked up by binary search; every record is at least its type and size.
        static_assert(std::adjacent_find(std::begin(kRecords), std::end(kRecords),
                                         [](const Record &a, const Record &b) { return a.type >= b.type; })
                      == std::end(kRecords));
        // Record sizes are multiples of 4, as readEmfHeader demands, so the minimum sizes are held
        // to the same rule.
        static_assert(std::all_of(std::begin(kRecords), std::end(kRecords),
                                  [](const Record &r) { return r.minSize >= 8 && r.minSize % 4 == 0; }));
        return kRecords;
    }

private:
    // The player keeps references to the data, the header info and the canvas, so all three must
    // outlive it.
    const Bytes &m_data;
    const EmfInfo &m_info;
    Canvas &m_canvas;
    // Objects made by the file, at the position the file itself numbers them with; see slot() for
    // how it grows.
    std::vector<GdiObject> m_objects;
};

} // namespace

// Checks the header and the chain of records and works out the picture's size. Call it before
// playEmf and go on only if it returns true: info is filled in as the checks proceed, so after a
// false result it may be partly written.
bool readEmfHeader(const Bytes &d, EmfInfo *info)
{
    // The shortest header is 88 bytes, which also covers each fixed offset read in this function.
    // The first record has to be of type 1, the header.
    if (!d.has(0, 88) || d.u32(0) != 1 || d.u32(40) != kEmfSignature)
        return false;
    // Later headers are longer, so the first drawing record is found by this size and not by a
    // fixed 88.
    const quint32 headerSize = d.u32(4);
    if (headerSize < 88 || headerSize % 4 != 0 || !d.has(0, headerSize))
        return false;
    const quint32 declared = d.u32(48);
    // A file shorter than its header says has been cut off.
    if (declared > quint64(d.size()))
        return false;
    // Bytes after the declared size are ignored. A declared size too small to hold even the header
    // is not used, and the whole data counts instead.
    info->end = declared >= headerSize ? qint64(declared) : d.size();
    info->firstRecord = headerSize;

    const qint32 devCx = d.i32(72), devCy = d.i32(76), mmCx = d.i32(80), mmCy = d.i32(84);
    // Device pixels per millimetre: 1024 pixels over 320 mm give 3.2. Sizes that are zero or
    // negative, or a ratio outside 0.01 to 1000, fall back to 96 dpi, about 3.78, which also
    // avoids a division by zero.
    auto ratio = [](qint32 px, qint32 mm) {
        const double r = px > 0 && mm > 0 ? double(px) / mm : 96 / 25.4;
        return r > 0.01 && r < 1000 ? r : 96 / 25.4;
    };
    info->pixelsPerMmX = ratio(devCx, mmCx);
    info->pixelsPerMmY = ratio(devCy, mmCy);

    // Held in 64 bits because the differences below can exceed 32 bits when the edges lie near
    // both ends of the range.
    const qint64 fl = d.i32(24), ft = d.i32(28), fr = d.i32(32), fb = d.i32(36);
    const qint64 bl = d.i32(8), bt = d.i32(12), br = d.i32(16), bb = d.i32(20);
    if (fr > fl && fb > ft) {
        // The frame is in hundredths of a millimetre.
        info->frame = QRectF(fl * info->pixelsPerMmX / 100, ft * info->pixelsPerMmY / 100,
                             (fr - fl) * info->pixelsPerMmX / 100, (fb - ft) * info->pixelsPerMmY / 100);
        // The natural size is in pixels at 96 dpi, apart from the device's own ratio used for the
        // frame: a frame 2540 wide is 25.4 mm, one inch, and gives 96.
        info->natural = QSizeF((fr - fl) * 96.0 / 2540, (fb - ft) * 96.0 / 2540);
    } else if (br >= bl && bb >= bt) {
        // Without a usable frame the bounds serve instead. They are in device pixels and include
        // their last row and column, hence the + 1: 0 to 99 is 100 wide.
        info->frame = QRectF(bl, bt, br - bl + 1, bb - bt + 1);
        // Pixels go to millimetres by the device ratio and then to 96 dpi: 320 pixels at 3.2 per
        // mm are 100 mm, or about 378.
        info->natural = QSizeF(info->frame.width() / info->pixelsPerMmX * 96 / 25.4,
                               info->frame.height() / info->pixelsPerMmY * 96 / 25.4);
    } else {
        // With neither a frame nor bounds there is no size to draw the picture at.
        return false;
    }

    // Every record must lie inside the data, aligned, up to the end-of-file record.
    qint64 pos = headerSize;
    // The walk may also end without an end record, when pos reaches the end exactly; that is
    // accepted. Records beyond kMaxRecords go unchecked, and play() stops at the same count.
    for (qint64 count = 0; pos < info->end && count < kMaxRecords; ++count) {
        if (!d.has(pos, 8) || pos + 8 > info->end)
            return false;
        const quint32 type = d.u32(pos);
        const quint32 size = d.u32(pos + 4);
        // The size is compared with what is left, not added to pos first. A size of at least 8
        // also makes sure that each step moves forward.
        if (size < 8 || size % 4 != 0 || qint64(size) > info->end - pos)
            return false;
        if (type == EmrEof)
            break;
        pos += size;
    }
    return true;
}

// Plays the records in one pass. The player is a temporary, so its object table is gone when the
// call returns and only the canvas keeps a result.
void playEmf(const Bytes &data, const EmfInfo &info, Canvas &canvas)
{
    EmfPlayer(data, info, canvas).play();
}

// Lists each handled type with its minimum size, in rising order of type. It is built from the
// dispatch table itself, so a row added there shows up here without further work.
std::vector<RecordRule> emfRecordRules()
{
    std::vector<RecordRule> rules;
    for (const auto &record : EmfPlayer::records())
        rules.push_back({record.type, record.minSize});
    return rules;
}

} // namespace metafile_detail
