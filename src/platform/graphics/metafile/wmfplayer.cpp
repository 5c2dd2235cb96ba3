// Windows metafile (WMF) records, with or without the placeable header in front.
#include "platform/graphics/metafile/players.h"

#include <algorithm>
#include <cstdlib>
#include <span>

namespace metafile_detail {
namespace {

// metafileFormat tests for the same number, so both must agree for the 22 bytes in front of the
// real header to be skipped.
constexpr quint32 kPlaceableKey = 0x9AC6CDD7;
constexpr qint64 kParams = 6; // record size (4) and function (2)

// The high byte of a blit function is also used as a number: blit() derives from it the length of
// the form without a bitmap. For MetaDibBitBlt, 0x0940, that is (9 + 3) * 2 = 24 bytes.
enum Meta : quint16 {
    MetaEof = 0x0000,
    MetaSaveDc = 0x001E,
    MetaCreatePalette = 0x00F7,
    MetaSetBkMode = 0x0102,
    MetaSetMapMode = 0x0103,
    MetaSetRop2 = 0x0104,
    MetaSetPolyFillMode = 0x0106,
    MetaRestoreDc = 0x0127,
    MetaSelectClipRegion = 0x012C,
    MetaSelectObject = 0x012D,
    MetaSetTextAlign = 0x012E,
    MetaDibCreatePatternBrush = 0x0142,
    MetaDeleteObject = 0x01F0,
    MetaCreatePatternBrush = 0x01F9,
    MetaSetBkColor = 0x0201,
    MetaSetTextColor = 0x0209,
    MetaSetWindowOrg = 0x020B,
    MetaSetWindowExt = 0x020C,
    MetaOffsetWindowOrg = 0x020F,
    MetaLineTo = 0x0213,
    MetaMoveTo = 0x0214,
    MetaOffsetClipRgn = 0x0220,
    MetaCreatePenIndirect = 0x02FA,
    MetaCreateFontIndirect = 0x02FB,
    MetaCreateBrushIndirect = 0x02FC,
    MetaPolygon = 0x0324,
    MetaPolyline = 0x0325,
    MetaScaleWindowExt = 0x0410,
    MetaExcludeClipRect = 0x0415,
    MetaIntersectClipRect = 0x0416,
    MetaEllipse = 0x0418,
    MetaRectangle = 0x041B,
    MetaSetPixel = 0x041F,
    MetaTextOut = 0x0521,
    MetaPolyPolygon = 0x0538,
    MetaRoundRect = 0x061C,
    MetaPatBlt = 0x061D,
    MetaCreateRegion = 0x06FF,
    MetaArc = 0x0817,
    MetaPie = 0x081A,
    MetaChord = 0x0830,
    MetaBitBlt = 0x0922,
    MetaDibBitBlt = 0x0940,
    MetaExtTextOut = 0x0A32,
    MetaStretchBlt = 0x0B23,
    MetaDibStretchBlt = 0x0B41,
    MetaSetDibToDev = 0x0D33,
    MetaStretchDib = 0x0F43,
};

// Plays one metafile from its first record to its end. play() walks the record chain, record()
// finds the handler in the table of records(), and the handler decodes the fields and calls the
// canvas. The object table lives as long as the player, so each playing starts with an empty one.
class WmfPlayer {
public:
    WmfPlayer(const Bytes &data, const WmfInfo &info, Canvas &canvas) : m_data(data), m_info(info), m_canvas(canvas) {}

    // Stops at the end record, at a record that does not fit the data, at the record limit, or as
    // soon as the canvas has spent its work budget.
    void play()
    {
        qint64 pos = m_info.firstRecord;
        for (qint64 count = 0; m_data.has(pos, kParams) && count < kMaxRecords && !m_canvas.exhausted(); ++count) {
            // Record sizes count 16-bit words. Widening before doubling keeps a huge size from
            // wrapping round in 32 bits and passing the range check.
            const qint64 size = qint64(m_data.u32(pos)) * 2;
            const quint16 function = m_data.u16(pos + 4);
            // A size below the six bytes of size and function is refused; a size of 0 would leave
            // pos where it is and repeat the same record up to the limit.
            if (function == MetaEof || size < kParams || !m_data.has(pos, size))
                break;
            // The handler gets a view of this record alone, so its offsets count from the record's
            // size field and its length checks are against the record, not the whole file.
            record(function, m_data.mid(pos, size));
            pos += size;
        }
    }

private:
    // Most records store their coordinates in reverse: y before x, bottom-right before top-left.
    static QPointF pointYX(const Bytes &r, qint64 off) { return QPointF(r.i16(off + 2), r.i16(off)); }
    // The eight bytes are bottom, right, top, left. The rectangle is not normalized, so a box
    // stored the wrong way round has a negative width or height.
    static QRectF rectBRTL(const Bytes &r, qint64 off)
    {
        return QRectF(QPointF(r.i16(off + 6), r.i16(off + 4)), QPointF(r.i16(off + 2), r.i16(off)));
    }

    // Reads count points stored x before y, unlike the single points of pointYX. Returns false,
    // with out untouched, when the record is too short for them.
    static bool points(const Bytes &r, qint64 off, qint64 count, QPolygonF *out)
    {
        if (!r.hasArray(off, count, 4))
            return false;
        // Reserving comes after the length check, so a count that the record cannot hold never
        // causes an allocation.
        out->reserve(count);
        for (qint64 i = 0; i < count; ++i)
            out->append(QPointF(r.i16(off + i * 4), r.i16(off + i * 4 + 2)));
        return true;
    }

    // GDI puts a new object in the lowest free slot of the table.
    GdiObject *create(GdiObject::Kind kind)
    {
        // With slots 0 to 2 in use and 1 deleted, the next object gets 1 and the one after it 3.
        // The file refers to objects by these numbers alone, so any other order would select the
        // wrong ones.
        int index;
        if (!m_free.empty()) {
            index = *m_free.begin();
            // The table stops at 65536 entries, which is as many as a 16-bit index can address.
            m_free.erase(m_free.begin());
        } else if (m_objects.size() < size_t(kMaxObjects)) {
            index = int(m_objects.size());
            m_objects.emplace_back();
        } else {
            // Callers must test for null, which means that the table is full and nothing was
            // created.
            return nullptr;
        }
        // The pointer returned is good only until the next create(), which may grow the vector and
        // move its elements.
        GdiObject &o = m_objects[size_t(index)];
        o = GdiObject();
        o.kind = kind;
        return &o;
    }

    // Empties the slot and offers it for reuse. Drawing goes on with a deleted pen, brush or font
    // that is still selected, because the canvas keeps its own copy.
    void deleteObject(quint16 index)
    {
        // An index beyond the table or a slot already empty is ignored.
        if (index >= m_objects.size() || m_objects[index].kind == GdiObject::Kind::Empty)
            return;
        m_objects[index] = GdiObject();
        m_free.insert(index);
    }

    // An object of kind Other, such as a palette or region, and an empty slot change nothing: the
    // canvas keeps its current pen, brush and font.
    void selectObject(quint16 index)
    {
        if (index >= m_objects.size())
            return;
        const GdiObject &o = m_objects[index];
        switch (o.kind) {
        case GdiObject::Kind::Pen: m_canvas.setPen(o.pen); break;
        case GdiObject::Kind::Brush: m_canvas.setBrush(o.brush); break;
        case GdiObject::Kind::Font: m_canvas.setFont(o.font); break;
        default: break;
        }
    }

    // The fixed fields end at 20 bytes, the record's minimum in the table, while the face name
    // starts at 24. A record without a name is therefore still valid and gives an empty face.
    void createFont(const Bytes &r)
    {
        GdiObject *o = create(GdiObject::Kind::Font);
        if (!o)
            return;
        Font &f = o->font;
        f.height = r.i16(kParams);
        f.width = r.i16(kParams + 2);
        f.escapement = r.i16(kParams + 4);
        // The word at kParams + 6, between escapement and weight, is not used.
        f.weight = r.i16(kParams + 8);
        f.italic = r.u8(kParams + 10);
        f.underline = r.u8(kParams + 11);
        f.strikeOut = r.u8(kParams + 12);
        f.charSet = r.u8(kParams + 13);
        QByteArray face;
        // The name ends at a zero byte, after 32 bytes or at the end of the record, whichever
        // comes first.
        for (qint64 i = 0; i < 32 && r.has(kParams + 18 + i, 1); ++i) {
            const char c = char(r.u8(kParams + 18 + i));
            if (c == 0)
                break;
            face.append(c);
        }
        QList<double> unused;
        // The name is in the font's own character set, so charSet must be read before this call.
        decodeAnsiText(face, f.charSet, {}, &f.face, &unused);
    }

    // Makes a brush from a packed bitmap. The slot is taken before anything is decoded, so a
    // bitmap that cannot be used still counts as an object.
    void createPatternBrush(const Bytes &r)
    {
        GdiObject *o = create(GdiObject::Kind::Brush);
        if (!o)
            return;
        // Mid-grey is set first and stays on each early return and when decoding fails, so areas
        // filled with this brush do not vanish.
        o->brush.style = gdi::BsSolid;
        o->brush.color = qRgb(128, 128, 128);
        // Style BS_PATTERN carries a device-dependent bitmap; palette-indexed tables need a palette.
        if (r.u16(kParams) == gdi::BsPattern || r.u16(kParams + 2) != 0)
            return;
        // Draws on the pixel budget of the canvas, which the bitmaps of the blit records share.
        const Dib d = decodePackedDib(r.from(kParams + 4), m_canvas.pixelBudget());
        if (!d.image.isNull()) {
            o->brush.style = gdi::BsDibPatternPt;
            o->brush.pattern = d.image;
        }
    }

    // The position follows the text, which is padded to a whole word. With 5 characters the text
    // starts at byte 8, is padded to 6 bytes, and y and x follow at 14 and 16, so the record needs
    // 18 bytes.
    void textOut(const Bytes &r)
    {
        const qint64 length = r.u16(kParams);
        const qint64 padded = length + (length & 1);
        if (!r.has(kParams + 2, padded + 4))
            return;
        const QByteArray bytes(reinterpret_cast<const char *>(r.data() + kParams + 2), length);
        const QPointF at = pointYX(r, kParams + 2 + padded);
        QString text;
        QList<double> dx;
        // The bytes are decoded by the font selected at this moment, so the order of select and
        // text records matters.
        decodeAnsiText(bytes, m_canvas.dc().font.charSet, {}, &text, &dx);
        m_canvas.textOut(at, text, dx, 0, nullptr);
    }

    // Here the position comes first, then the length, the options, an optional rectangle, the
    // text, and optional advances. The rectangle is present only when one of the two option bits
    // is set, which moves the text from byte 14 to byte 22.
    void extTextOut(const Bytes &r)
    {
        const QPointF at = pointYX(r, kParams);
        const qint64 length = r.u16(kParams + 4);
        const quint16 options = r.u16(kParams + 6);
        qint64 pos = kParams + 8;
        QRectF rect;
        const bool hasRect = options & (gdi::EtoOpaque | gdi::EtoClipped);
        if (hasRect) {
            // This rectangle is stored left, top, right, bottom, not reversed as in rectBRTL.
            rect = QRectF(QPointF(r.i16(pos), r.i16(pos + 2)), QPointF(r.i16(pos + 4), r.i16(pos + 6)));
            pos += 8;
        }
        // The table's minimum of 14 bytes covers neither the rectangle nor the text, so both are
        // checked here.
        if (r.bad() || !r.has(pos, length))
            return;
        const QByteArray bytes(reinterpret_cast<const char *>(r.data() + pos), length);
        const qint64 dxAt = pos + length + (length & 1);
        QList<double> dxPerByte;
        // The advances start on a word boundary, one per byte of text. If they are absent or
        // incomplete the list stays empty and the text is drawn without given spacing.
        if (r.hasArray(dxAt, length, 2)) {
            for (qint64 i = 0; i < length; ++i)
                dxPerByte.append(r.i16(dxAt + i * 2));
        }
        QString text;
        QList<double> dx;
        decodeAnsiText(bytes, m_canvas.dc().font.charSet, dxPerByte, &text, &dx);
        // An opaque record without text only fills its rectangle with the background colour. The
        // canvas fills with its current brush, so that is replaced for the call and put back after
        // it.
        if (text.isEmpty()) {
            if (options & gdi::EtoOpaque) {
                const Brush saved = m_canvas.dc().brush;
                m_canvas.setBrush(Brush{gdi::BsSolid, m_canvas.dc().bkColor, 0, QImage()});
                m_canvas.patBlt(rect, 0x00F00021);
                m_canvas.setBrush(saved);
            }
            return;
        }
        m_canvas.textOut(at, text, dx, options, hasRect ? &rect : nullptr);
    }

    // All the counts come first, then the points of all polygons in one run. Counts of 3 and 4 put
    // the points at byte 12, and the parts take points 0 to 2 and 3 to 6.
    void polyPolygon(const Bytes &r)
    {
        const qint64 groups = r.u16(kParams);
        if (!r.hasArray(kParams + 2, groups, 2))
            return;
        // Summed in 64 bits: 65535 groups of 65535 points exceed 32 bits. The total is then
        // checked against the record in one step by points().
        qint64 total = 0;
        for (qint64 g = 0; g < groups; ++g)
            total += r.u16(kParams + 2 + g * 2);
        QPolygonF pts;
        if (!points(r, kParams + 2 + groups * 2, total, &pts))
            return;
        QList<QPolygonF> parts;
        qint64 at = 0;
        for (qint64 g = 0; g < groups; ++g) {
            const qint64 n = r.u16(kParams + 2 + g * 2);
            parts.append(pts.mid(at, n));
            at += n;
        }
        m_canvas.polyPolygon(parts);
    }

    // Handles all the bitmap records. Each lists its fields in reverse, with the destination last
    // before the bitmap, and heights and widths are signed so that an image can be mirrored.
    void blit(quint16 function, const Bytes &r)
    {
        const qint64 p = kParams;
        // Read for every function, but MetaSetDibToDev has other fields here and does not use it.
        const quint32 rop = r.u32(p);
        // The forms without a bitmap are as long as their function's high byte + 3 words say.
        const bool noBitmap = r.size() == ((function >> 8) + 3) * 2;
        switch (function) {
        case MetaBitBlt:
        case MetaDibBitBlt: {
            if (noBitmap) {
                // This form has an extra word ahead of the destination height, so the destination
                // lies two bytes further on than in the form with a bitmap.
                m_canvas.patBlt(QRectF(pointYX(r, p + 14), QSizeF(r.i16(p + 12), r.i16(p + 10))), rop);
                return;
            }
            if (function == MetaBitBlt)
                return; // device-dependent bitmaps of Windows 2 are not drawn
            // The copy is not scaled: the source rectangle below takes its size from the
            // destination.
            const QRectF dst(pointYX(r, p + 12), QSizeF(r.i16(p + 10), r.i16(p + 8)));
            const Dib d = decodePackedDib(r.from(p + 16), m_canvas.pixelBudget());
            m_canvas.drawImage(d.image, QRectF(pointYX(r, p + 4), dst.size()), dst, rop);
            return;
        }
        // As above, but the source has its own height and width, which lie ahead of its position.
        case MetaStretchBlt:
        case MetaDibStretchBlt: {
            if (noBitmap) {
                m_canvas.patBlt(QRectF(pointYX(r, p + 18), QSizeF(r.i16(p + 16), r.i16(p + 14))), rop);
                return;
            }
            if (function == MetaStretchBlt)
                return;
            const QRectF src(pointYX(r, p + 8), QSizeF(r.i16(p + 6), r.i16(p + 4)));
            const QRectF dst(pointYX(r, p + 16), QSizeF(r.i16(p + 14), r.i16(p + 12)));
            const Dib d = decodePackedDib(r.from(p + 20), m_canvas.pixelBudget());
            m_canvas.drawImage(d.image, src, dst, rop);
            return;
        }
        // Differs from the stretch above by a colour-usage word after the raster operation, which
        // moves the later fields by two bytes.
        case MetaStretchDib: {
            if (r.u16(p + 4) != 0)
                return; // palette-indexed colour table
            const double sh = r.i16(p + 6), sw = r.i16(p + 8), sy = r.i16(p + 10), sx = r.i16(p + 12);
            const QRectF dst(pointYX(r, p + 18), QSizeF(r.i16(p + 16), r.i16(p + 14)));
            const Dib d = decodePackedDib(r.from(p + 22), m_canvas.pixelBudget());
            if (d.image.isNull())
                return;
            // A bottom-up bitmap's source rectangle counts from its lower-left corner.
            const double top = d.bottomUp ? d.image.height() - sy - sh : sy;
            // For a bottom-up image of 100 rows, sy 10 and sh 30 give a top of 60, since decoded
            // images are addressed from the top.
            m_canvas.drawImage(d.image, QRectF(sx, top, sw, sh), dst, rop);
            return;
        }
        // The bitmap may hold only a band of the picture's rows, beginning at row start, while sy
        // counts in the whole picture.
        case MetaSetDibToDev: {
            if (r.u16(p) != 0)
                return;
            const double start = r.u16(p + 4);
            const double sy = r.i16(p + 6), sx = r.i16(p + 8), sh = r.i16(p + 10), sw = r.i16(p + 12);
            const Dib d = decodePackedDib(r.from(p + 18), m_canvas.pixelBudget());
            if (d.image.isNull())
                return;
            // A bottom-up band of 10 rows with start 20, sy 20 and sh 10 gives 20 + 10 - 20 - 10 =
            // 0, the top of the band.
            const double top = d.bottomUp ? start + d.image.height() - sy - sh : sy - start;
            m_canvas.drawImage(d.image, QRectF(sx, top, sw, sh), QRectF(pointYX(r, p + 14), QSizeF(sw, sh)),
                               0x00CC0020);
            return;
        }
        default: return;
        }
    }

    void setMapMode(int mode)
    {
        // The player owns the viewport and maps the window onto the picture, so the mode of
        // device pixels means "window to picture" too.
        m_canvas.setMapMode(mode == gdi::MmText ? gdi::MmAnisotropic : mode);
    }

    // The fields run in reverse: the end point comes first, then the start point, then the box.
    // The three functions share this layout and differ only in how the arc is closed.
    void arc(quint16 function, const Bytes &r)
    {
        const ArcKind kind = function == MetaArc ? ArcKind::Arc : function == MetaPie ? ArcKind::Pie : ArcKind::Chord;
        m_canvas.arc(kind, rectBRTL(r, kParams + 8), pointYX(r, kParams + 4), pointYX(r, kParams));
    }

    // The count in the first word is checked against the record by points(); if it does not fit,
    // nothing is drawn.
    void poly(quint16 function, const Bytes &r)
    {
        QPolygonF pts;
        if (!points(r, kParams + 2, r.u16(kParams), &pts))
            return;
        if (function == MetaPolygon)
            m_canvas.polygon(pts);
        else
            m_canvas.polyline(pts);
    }

    // Runs the handler for a function. Functions that are not in the table are skipped without
    // effect.
    void record(quint16 function, const Bytes &r)
    {
        const auto rows = records();
        // Finds the first row not below function, which may belong to a higher one, hence the
        // comparison that follows.
        const auto row = std::lower_bound(rows.begin(), rows.end(), function,
                                          [](const Record &a, quint16 f) { return a.function < f; });
        if (row == rows.end() || row->function != function)
            return;
        if (r.size() >= row->minSize)
            row->play(*this, function, r);
        else if (row->makesObject)
            create(GdiObject::Kind::Other); // the object is lost, but later objects keep their indexes
    }

public:
    using Handler = void (*)(WmfPlayer &p, quint16 function, const Bytes &r);
    // A record function the player acts on, with the fewest bytes its handler reads at fixed
    // offsets. The dispatcher skips a shorter record, so a handler checks only the parts whose
    // length the record itself gives. A record that makes an object takes its slot in the object
    // table even when it is skipped, because later records select objects by slot.
    struct Record {
        quint16 function;
        quint16 minSize;
        // Read only when the record is too short. Otherwise the handler itself must call create(),
        // exactly once, or later indexes shift.
        bool makesObject;
        Handler play;
    };

    // The one list of supported records, used both for dispatch and for wmfRecordRules(). A new
    // row must go in its place by function number, and its minimum must cover each fixed offset
    // its handler reads.
    static std::span<const Record> records()
    {
        using P = WmfPlayer;
        // Being a constant, p can be used in the lambdas without a capture; a lambda with a
        // capture would not convert to the plain function pointer in Record.
        constexpr qint64 p = kParams;
        // Static because the span returned refers to it, and constexpr so that the checks below
        // run when compiling.
        static constexpr Record kRecords[] = {
            {MetaSaveDc, 6, false, [](P &w, quint16, const Bytes &) { w.m_canvas.saveDc(); }},
            {MetaCreatePalette, 6, true, [](P &w, quint16, const Bytes &) { w.create(GdiObject::Kind::Other); }},
            {MetaSetBkMode, 8, false, [](P &w, quint16, const Bytes &r) { w.m_canvas.dc().bkMode = r.u16(p); }},
            {MetaSetMapMode, 8, false, [](P &w, quint16, const Bytes &r) { w.setMapMode(r.u16(p)); }},
            {MetaSetRop2, 8, false, [](P &w, quint16, const Bytes &r) { w.m_canvas.dc().rop2 = r.u16(p); }},
            {MetaSetPolyFillMode, 8, false,
             [](P &w, quint16, const Bytes &r) { w.m_canvas.dc().polyFillMode = r.u16(p); }},
            {MetaRestoreDc, 8, false, [](P &w, quint16, const Bytes &r) { w.m_canvas.restoreDc(r.i16(p)); }},
            {MetaSelectClipRegion, 6, false, [](P &w, quint16, const Bytes &) { w.m_canvas.resetClip(); }},
            {MetaSelectObject, 8, false, [](P &w, quint16, const Bytes &r) { w.selectObject(r.u16(p)); }},
            {MetaSetTextAlign, 8, false, [](P &w, quint16, const Bytes &r) { w.m_canvas.dc().textAlign = r.u16(p); }},
            {MetaDibCreatePatternBrush, 10, true, [](P &w, quint16, const Bytes &r) { w.createPatternBrush(r); }},
            {MetaDeleteObject, 8, false, [](P &w, quint16, const Bytes &r) { w.deleteObject(r.u16(p)); }},
            {MetaCreatePatternBrush, 6, true,
             [](P &w, quint16, const Bytes &) {
                 // The bitmap is not read; the brush gets the same grey that createPatternBrush
                 // falls back to.
                 if (GdiObject *o = w.create(GdiObject::Kind::Brush)) {
                     o->brush.style = gdi::BsSolid;
                     o->brush.color = qRgb(128, 128, 128);
                 }
             }},
            {MetaSetBkColor, 10, false,
             [](P &w, quint16, const Bytes &r) { w.m_canvas.dc().bkColor = colorRef(r.u32(p)); }},
            {MetaSetTextColor, 10, false,
             [](P &w, quint16, const Bytes &r) { w.m_canvas.dc().textColor = colorRef(r.u32(p)); }},
            {MetaSetWindowOrg, 10, false,
             [](P &w, quint16, const Bytes &r) { w.m_canvas.setWindowOrg(pointYX(r, p)); }},
            {MetaSetWindowExt, 10, false,
             [](P &w, quint16, const Bytes &r) {
                 // Extents are signed, so a size may be negative here; the canvas refuses zero.
                 const QPointF e = pointYX(r, p);
                 w.m_canvas.setWindowExt(QSizeF(e.x(), e.y()));
             }},
            {MetaOffsetWindowOrg, 10, false,
             [](P &w, quint16, const Bytes &r) { w.m_canvas.offsetWindowOrg(pointYX(r, p)); }},
            {MetaLineTo, 10, false, [](P &w, quint16, const Bytes &r) { w.m_canvas.lineTo(pointYX(r, p)); }},
            {MetaMoveTo, 10, false, [](P &w, quint16, const Bytes &r) { w.m_canvas.moveTo(pointYX(r, p)); }},
            {MetaOffsetClipRgn, 10, false, [](P &w, quint16, const Bytes &r) { w.m_canvas.offsetClip(pointYX(r, p)); }},
            {MetaCreatePenIndirect, 16, true,
             [](P &w, quint16, const Bytes &r) {
                 if (GdiObject *o = w.create(GdiObject::Kind::Pen)) {
                     o->pen.style = r.u16(p);
                     // The width is a point of which only x counts; the y word at p + 4 is
                     // skipped, so the colour starts at p + 6.
                     o->pen.width = r.i16(p + 2);
                     o->pen.color = colorRef(r.u32(p + 6));
                 }
             }},
            {MetaCreateFontIndirect, 20, true, [](P &w, quint16, const Bytes &r) { w.createFont(r); }},
            {MetaCreateBrushIndirect, 14, true,
             [](P &w, quint16, const Bytes &r) {
                 if (GdiObject *o = w.create(GdiObject::Kind::Brush)) {
                     o->brush.style = r.u16(p);
                     o->brush.color = colorRef(r.u32(p + 2));
                     o->brush.hatch = r.u16(p + 6);
                 }
             }},
            {MetaPolygon, 8, false, [](P &w, quint16 f, const Bytes &r) { w.poly(f, r); }},
            {MetaPolyline, 8, false, [](P &w, quint16 f, const Bytes &r) { w.poly(f, r); }},
            {MetaScaleWindowExt, 14, false,
             [](P &w, quint16, const Bytes &r) {
                 // Stored as y denominator, y numerator, x denominator, x numerator, the reverse
                 // of the argument order.
                 w.m_canvas.scaleWindowExt(r.i16(p + 6), r.i16(p + 4), r.i16(p + 2), r.i16(p));
             }},
            {MetaExcludeClipRect, 14, false,
             [](P &w, quint16, const Bytes &r) { w.m_canvas.excludeClipRect(rectBRTL(r, p)); }},
            {MetaIntersectClipRect, 14, false,
             [](P &w, quint16, const Bytes &r) { w.m_canvas.intersectClipRect(rectBRTL(r, p)); }},
            {MetaEllipse, 14, false, [](P &w, quint16, const Bytes &r) { w.m_canvas.ellipse(rectBRTL(r, p)); }},
            {MetaRectangle, 14, false, [](P &w, quint16, const Bytes &r) { w.m_canvas.rectangle(rectBRTL(r, p)); }},
            {MetaSetPixel, 14, false,
             [](P &w, quint16, const Bytes &r) { w.m_canvas.setPixel(pointYX(r, p + 4), colorRef(r.u32(p))); }},
            {MetaTextOut, 8, false, [](P &w, quint16, const Bytes &r) { w.textOut(r); }},
            {MetaPolyPolygon, 8, false, [](P &w, quint16, const Bytes &r) { w.polyPolygon(r); }},
            {MetaRoundRect, 18, false,
             [](P &w, quint16,
                const Bytes &r) { w.m_canvas.roundRect(rectBRTL(r, p + 4), QSizeF(r.i16(p + 2), r.i16(p))); }},
            {MetaPatBlt, 18, false,
             [](P &w, quint16,
                const Bytes &
                    r) { w.m_canvas.patBlt(QRectF(pointYX(r, p + 8), QSizeF(r.i16(p + 6), r.i16(p + 4))), r.u32(p)); }},
            {MetaCreateRegion, 6, true, [](P &w, quint16, const Bytes &) { w.create(GdiObject::Kind::Other); }},
            {MetaArc, 22, false, [](P &w, quint16 f, const Bytes &r) { w.arc(f, r); }},
            {MetaPie, 22, false, [](P &w, quint16 f, const Bytes &r) { w.arc(f, r); }},
            {MetaChord, 22, false, [](P &w, quint16 f, const Bytes &r) { w.arc(f, r); }},
            {MetaBitBlt, 22, false, [](P &w, quint16 f, const Bytes &r) { w.blit(f, r); }},
            {MetaDibBitBlt, 22, false, [](P &w, quint16 f, const Bytes &r) { w.blit(f, r); }},
            {MetaExtTextOut, 14, false, [](P &w, quint16, const Bytes &r) { w.extTextOut(r); }},
            {MetaStretchBlt, 26, false, [](P &w, quint16 f, const Bytes &r) { w.blit(f, r); }},
            {MetaDibStretchBlt, 26, false, [](P &w, quint16 f, const Bytes &r) { w.blit(f, r); }},
            {MetaSetDibToDev, 24, false, [](P &w, quint16 f, const Bytes &r) { w.blit(f, r); }},
            {MetaStretchDib, 28, false, [](P &w, quint16 f, const Bytes &r) { w.blit(f, r); }},
        };
        // Looked up by binary search; sizes count in 16-bit words, the first three of them the
        // record's size and function.
        static_assert(std::adjacent_find(std::begin(kRecords), std::end(kRecords),
                                         [](const Record &a, const Record &b) { return a.function >= b.function; })
                      == std::end(kRecords));
        static_assert(std::all_of(std::begin(kRecords), std::end(kRecords),
                                  [](const Record &r) { return r.minSize >= kParams && r.minSize % 2 == 0; }));
        return kRecords;
    }

private:
    // The player only refers to these three, so they must outlive it; playWmf() uses it as a
    // temporary within one call.
    const Bytes &m_data;
    const WmfInfo &m_info;
    Canvas &m_canvas;
    // An object's position is the index that select and delete records use, so entries are emptied
    // but never removed.
    std::vector<GdiObject> m_objects;
    // Holds the indexes of the emptied slots. The set is ordered, so its first element is the
    // lowest free one.
    std::set<int> m_free;
};

} // namespace

// Checks the headers, walks the whole record chain once without drawing, and works out the window
// and natural size. Returning true with windowKnown false means that the file is playable but
// states no size; the caller then measures it by playing it without a painter.
bool readWmfHeader(const Bytes &d, WmfInfo *info)
{
    qint64 off = 0;
    qint16 left = 0, top = 0, right = 0, bottom = 0;
    int inch = 0;
    // The placeable header is optional. Its 22 bytes only shift the standard header, which must
    // follow in either case.
    if (d.has(0, 22) && d.u32(0) == kPlaceableKey) {
        info->placeable = true;
        left = d.i16(6);
        top = d.i16(8);
        right = d.i16(10);
        bottom = d.i16(12);
        inch = d.u16(14);
        off = 22;
    }
    if (!d.has(off, 18))
        return false;
    const quint16 type = d.u16(off);
    if ((type != 1 && type != 2) || d.u16(off + 2) != 9)
        return false;
    info->firstRecord = off + 18;

    // Every record must lie inside the data; the first window origin and extent give the size of
    // a metafile without the placeable header.
    bool haveOrg = false, haveExt = false;
    QPointF org;
    QSizeF ext;
    qint64 pos = info->firstRecord;
    // A chain without an end record is accepted if it runs out exactly at the end of the data or
    // leaves fewer than six bytes.
    for (qint64 count = 0; d.has(pos, kParams) && count < kMaxRecords; ++count) {
        const qint64 size = qint64(d.u32(pos)) * 2;
        const quint16 function = d.u16(pos + 4);
        if (function == MetaEof)
            break;
        // Unlike play(), which just stops at a bad record, this rejects the whole file.
        if (size < kParams || !d.has(pos, size))
            return false;
        // Ten bytes are the six in front plus y and x. A shorter record is passed over, as the
        // dispatcher does when playing.
        if (function == MetaSetWindowOrg && !haveOrg && size >= 10) {
            org = QPointF(d.i16(pos + 8), d.i16(pos + 6));
            haveOrg = true;
        } else if (function == MetaSetWindowExt && !haveExt && size >= 10) {
            const QSizeF e(d.i16(pos + 8), d.i16(pos + 6));
            // An extent with a zero side is not counted as the first one, so a later usable extent
            // can still give the size.
            if (e.width() != 0 && e.height() != 0) {
                ext = e;
                haveExt = true;
            }
        }
        pos += size;
    }

    // The box of the placeable header takes precedence over the window records. If it has no area,
    // the window extent is used as if there were no such header.
    if (info->placeable && right != left && bottom != top) {
        // Without a usable resolution one unit counts as one pixel.
        const double unitsPerInch = inch > 0 ? inch : 96;
        // A box given the wrong way round describes the same rectangle.
        info->windowKnown = true;
        info->windowOrg = QPointF(std::min(left, right), std::min(top, bottom));
        info->windowExt = QSizeF(std::abs(right - left), std::abs(bottom - top));
        // A box 2880 units wide at 1440 units per inch becomes 2880 * 96 / 1440 = 192 pixels.
        info->natural = info->windowExt * (96.0 / unitsPerInch);
    } else if (haveExt) {
        info->windowKnown = true;
        // Stays at 0, 0 when no origin was set.
        info->windowOrg = org;
        // The window keeps the sign of its extents, which gives the direction of the axes, while
        // the natural size must be positive.
        info->windowExt = ext;
        info->natural = QSizeF(std::abs(ext.width()), std::abs(ext.height()));
    }
    return true;
}

// Expects info as filled by readWmfHeader(), because playing starts at its firstRecord. The same
// data can be played repeatedly, first to measure and then to draw.
void playWmf(const Bytes &data, const WmfInfo &info, Canvas &canvas)
{
    WmfPlayer(data, info, canvas).play();
}

// Copies the dispatch table without its handlers, in ascending order of function, so the rules
// cannot differ from what the player applies.
std::vector<RecordRule> wmfRecordRules()
{
    std::vector<RecordRule> rules;
    for (const auto &record : WmfPlayer::records())
        rules.push_back({record.function, record.minSize});
    return rules;
}

} // namespace metafile_detail
