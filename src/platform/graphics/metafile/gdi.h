#pragma once

#include "platform/graphics/metafile/dib.h"

#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QTransform>

class QPainter;

// The device-context state machine both metafile formats drive: mapping modes, selected pen, brush
// and font, current position, clipping, paths and the save/restore stack, drawing onto a QPainter.
// The readers (emf/wmf) decode records into these calls; nothing here knows a record layout.
namespace metafile_detail {

namespace gdi {
// Mapping modes.
inline constexpr int MmText = 1, MmLoMetric = 2, MmHiMetric = 3, MmLoEnglish = 4, MmHiEnglish = 5, MmTwips = 6,
                     MmIsotropic = 7, MmAnisotropic = 8;
// Pen styles (low nibble), brush styles, hatch styles.
inline constexpr int PsSolid = 0, PsDash = 1, PsDot = 2, PsDashDot = 3, PsDashDotDot = 4, PsNull = 5, PsInsideFrame = 6,
                     PsUserStyle = 7, PsAlternate = 8;
inline constexpr int BsSolid = 0, BsNull = 1, BsHatched = 2, BsPattern = 3, BsDibPattern = 5, BsDibPatternPt = 6;
// Background modes, fill modes, arc directions.
inline constexpr int Transparent = 1, Opaque = 2;
inline constexpr int Alternate = 1, Winding = 2;
inline constexpr int CounterClockwise = 1, Clockwise = 2;
// Text alignment bits and ExtTextOut options.
inline constexpr int TaUpdateCp = 1, TaRight = 2, TaCenter = 6, TaBottom = 8, TaBaseline = 24;
inline constexpr quint32 EtoOpaque = 2, EtoClipped = 4;
// Region combination modes.
inline constexpr int RgnAnd = 1, RgnOr = 2, RgnXor = 3, RgnDiff = 4, RgnCopy = 5;
// Charset of the system code page of a Japanese desktop, and the explicit Shift_JIS one.
inline constexpr int DefaultCharset = 1, ShiftJisCharset = 128;
} // namespace gdi

QRgb colorRef(quint32 value);

struct Pen {
    int style = gdi::PsSolid; // PS_* including end cap / join / type bits
    double width = 0;         // logical units; 0 draws one pixel wide
    QRgb color = qRgb(0, 0, 0);
    bool geometric = false; // ExtCreatePen's geometric pens keep dashes at any width
    QList<double> dashes;   // PS_USERSTYLE, logical units
};

struct Brush {
    int style = gdi::BsSolid;
    QRgb color = qRgb(255, 255, 255);
    int hatch = 0;
    QImage pattern;
};

struct Font {
    int height = 0;
    int width = 0;
    int escapement = 0; // tenths of a degree, counter-clockwise
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charSet = gdi::DefaultCharset;
    QString face;
};

struct DcState {
    int mapMode = gdi::MmText;
    QPointF windowOrg{0, 0};
    QSizeF windowExt{1, 1};
    QPointF viewportOrg{0, 0};
    QSizeF viewportExt{1, 1};
    QTransform world;
    Pen pen;
    Brush brush;
    Font font;
    QRgb textColor = qRgb(0, 0, 0);
    QRgb bkColor = qRgb(255, 255, 255);
    int bkMode = gdi::Opaque;
    int textAlign = 0;
    int polyFillMode = gdi::Alternate;
    int rop2 = 13; // R2_COPYPEN
    int arcDirection = gdi::CounterClockwise;
    QPointF current{0, 0}; // logical
    bool clipped = false;
    QPainterPath clip; // output coordinates, valid when clipped
};

struct CanvasSetup {
    QPainter *painter = nullptr;           // null: only measure the bounds of what would be drawn
    QSizeF output;                         // the image size
    QTransform deviceToOutput;             // from the metafile's device pixels to image pixels
    double devicePixelsPerMmX = 96 / 25.4; // for the metric mapping modes
    double devicePixelsPerMmY = 96 / 25.4;
    double hairline = 1;   // width of a one-pixel line in image pixels
    qint64 workBudget = 0; // bound on the pixels and elements drawn in all
};

enum class ArcKind { Arc, ArcTo, Chord, Pie };

class Canvas {
public:
    explicit Canvas(const CanvasSetup &setup, const DcState &initial = DcState());
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;

    DcState &dc() { return m_dc; }
    const DcState &dc() const { return m_dc; }
    PixelBudget &pixelBudget() { return m_pixels; }
    // True once the work budget is spent: the reader stops playing.
    bool exhausted() const { return m_exhausted; }
    QRectF measuredBounds() const { return m_bounds; }

    // Mapping. Zero extents are refused, as GDI refuses them.
    void setMapMode(int mode);
    void setWindowOrg(QPointF p);
    void setWindowExt(QSizeF s);
    void setViewportOrg(QPointF p);
    void setViewportExt(QSizeF s);
    void offsetWindowOrg(QPointF d);
    void offsetViewportOrg(QPointF d);
    void scaleWindowExt(double xNum, double xDenom, double yNum, double yDenom);
    void scaleViewportExt(double xNum, double xDenom, double yNum, double yDenom);
    void setWorldTransform(const QTransform &t);
    void modifyWorldTransform(const QTransform &t, int mode);
    void setPen(const Pen &pen) { m_dc.pen = pen; }
    void setBrush(const Brush &brush) { m_dc.brush = brush; }
    void setFont(const Font &font) { m_dc.font = font; }

    // Drawing, in logical coordinates.
    void moveTo(QPointF p);
    void lineTo(QPointF p);
    void polyline(const QPolygonF &points);
    void polylineTo(const QPolygonF &points);
    void polygon(const QPolygonF &points);
    void polyPolygon(const QList<QPolygonF> &polygons);
    void polyPolyline(const QList<QPolygonF> &polylines);
    void polyBezier(const QPolygonF &points);
    void polyBezierTo(const QPolygonF &points);
    void polyDraw(const QPolygonF &points, const QByteArray &types);
    void rectangle(const QRectF &box);
    void roundRect(const QRectF &box, QSizeF corner);
    void ellipse(const QRectF &box);
    void arc(ArcKind kind, const QRectF &box, QPointF start, QPointF end);
    void angleArc(QPointF centre, double radius, double startDegrees, double sweepDegrees);
    void setPixel(QPointF p, QRgb color);
    // dx, when it has one entry per character, gives each character's advance in logical units.
    void textOut(QPointF reference, const QString &text, const QList<double> &dx, quint32 options, const QRectF *rect);
    // Draws the part src (image pixels, top-down) of image over the logical rectangle dst, whose
    // width or height may be negative (mirroring), combined by the ternary raster operation rop.
    void drawImage(const QImage &image, const QRectF &src, const QRectF &dst, quint32 rop);
    // AlphaBlend: the source's own alpha (premultiplied) times a constant alpha.
    void alphaBlend(const QImage &image, const QRectF &src, const QRectF &dst, int constantAlpha);
    // TransparentBlt: pixels of the key colour are left out.
    void transparentBlt(const QImage &image, const QRectF &src, const QRectF &dst, QRgb key);
    // A blit without a source bitmap: brush, black, white or nothing by the raster operation.
    void patBlt(const QRectF &dst, quint32 rop);
    void gradientRect(const QRectF &box, QRgb from, QRgb to, bool vertical);
    void gradientTriangle(const QPolygonF &triangle, QRgb average);

    // Paths.
    void beginPath();
    void endPath();
    void abortPath();
    void closeFigure();
    void fillPath();
    void strokePath();
    void strokeAndFillPath();
    // Ends the path, draws it (filled by the polygon fill mode, stroked, or both) and drops it.
    void finishPath(bool fill, bool stroke);
    void widenPath();
    void selectClipPath(int mode);

    // Clipping.
    void intersectClipRect(const QRectF &r);
    void excludeClipRect(const QRectF &r);
    void resetClip();
    void offsetClip(QPointF logical);
    // Rectangles in device pixels (EMF region data) combined with the clip by mode.
    void combineClipRegion(const QList<QRectF> &deviceRects, int mode);

    void saveDc();
    void restoreDc(int relative);

private:
    void updateTransform();
    double outputScale() const;
    QPainterPath toOutput(const QPainterPath &logical) const { return m_xf.map(logical); }
    bool charge(const QRectF &outputBounds, qint64 elements);
    void addToPath(const QPainterPath &logical, bool continues);
    void draw(const QPainterPath &logical, bool fill, bool stroke);
    void drawOutput(const QPainterPath &output, bool fill, bool stroke, Qt::FillRule rule);
    void applyClip();
    void combineClip(const QPainterPath &shape, int mode);
    double penWidthOut() const;
    QPen makePen(const QPainterPath &output) const;
    bool ropHidesDrawing() const { return m_dc.rop2 == 11; } // R2_NOP
    void drawTransformedImage(const QImage &image, const QRectF &src, const QRectF &dst);
    QPainterPath arcPath(ArcKind kind, const QRectF &box, QPointF start, QPointF end) const;

    CanvasSetup m_setup;
    DcState m_dc;
    QTransform m_xf; // logical -> output
    QList<DcState> m_saved;
    bool m_inPath = false;
    bool m_figureOpen = false;
    QPainterPath m_path; // output coordinates
    bool m_pathReady = false;
    qint64 m_work = 0;
    bool m_exhausted = false;
    PixelBudget m_pixels{kMaxMetafileDibPixels};
    QRectF m_bounds;
    bool m_clipApplied = false;
};

} // namespace metafile_detail
