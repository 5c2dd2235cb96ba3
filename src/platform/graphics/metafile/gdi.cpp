/*
 * Replays GDI-style drawing calls through a QPainter. Each call takes logical coordinates, builds
 * a QPainterPath or image transform, maps it to output space with m_xf and, for shapes, either
 * records it in m_path while a path bracket is open or paints it. Before painting, charge() adds
 * the cost to m_work and applyClip() brings the painter's clip up to date. With no painter set,
 * the same calls only grow m_bounds, so a measuring run follows the same route. Setters edit m_dc,
 * and m_xf must be recomputed after each change to the mapping or world transform.
 */
#include "platform/graphics/metafile/gdi.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace metafile_detail {
namespace {

constexpr int kMaxSavedStates = 1024;
// Counted in UTF-16 units, so a character outside the basic plane uses two.
constexpr qsizetype kMaxText = 4096;
// Bounds the memory of a path bracket, which can grow over many calls before anything is painted.
constexpr qsizetype kMaxPathElements = 1 << 20;
constexpr double kMaxFontPixels = 4096;

// All nine elements are tested because one NaN or infinity would spread to every point mapped
// through the matrix.
bool finite(const QTransform &t)
{
    const double v[] = {t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31(), t.m32(), t.m33()};
    for (double x : v) {
        if (!std::isfinite(x))
            return false;
    }
    return true;
}

// The square root of the area factor gives one scale for both axes: stretching by 2 in x and 8 in
// y gives 4. Rotation and mirroring leave it unchanged, since only the absolute determinant
// counts.
double linearScale(const QTransform &t)
{
    return std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21()));
}

// fmod keeps the sign of its input, so negatives are lifted by one turn: -90 gives 270, and 450
// gives 90.
double normalizedDegrees(double d)
{
    d = std::fmod(d, 360.0);
    return d < 0 ? d + 360.0 : d;
}

QBrush hatchBrush(int hatch, QColor color)
{
    static const Qt::BrushStyle styles[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                            Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    // An index outside the table must not reach it; such hatches fall back to the diagonal cross.
    return QBrush(color, hatch >= 0 && hatch < 6 ? styles[hatch] : Qt::DiagCrossPattern);
}

// The cast gives null both when no application object exists and when it is a plain
// QCoreApplication, so either case counts as no GUI.
bool isGuiApplication()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

} // namespace

// Red sits in the lowest byte, the reverse of QRgb: 0x112233 becomes red 0x33, green 0x22, blue
// 0x11. The top byte is dropped and the result is opaque.
QRgb colorRef(quint32 value)
{
    return qRgb(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// m_xf has to be derived from the initial state before the first call maps a point. The painter
// may be null, which selects measuring only.
Canvas::Canvas(const CanvasSetup &setup, const DcState &initial) : m_setup(setup), m_dc(initial)
{
    updateTransform();
    if (m_setup.painter) {
        m_setup.painter->setRenderHint(QPainter::Antialiasing);
        m_setup.painter->setRenderHint(QPainter::TextAntialiasing);
    }
}

// ---- mapping ----

void Canvas::updateTransform()
{
    double sx = 1, sy = 1;
    // The fixed-unit modes measure y upwards, hence the negative sy. At 4 device pixels per mm, a
    // unit of 0.1 mm gives sx = 0.4 and sy = -0.4.
    auto metric = [&](double mmPerUnit) {
        sx = m_setup.devicePixelsPerMmX * mmPerUnit;
        sy = -m_setup.devicePixelsPerMmY * mmPerUnit;
    };
    switch (m_dc.mapMode) {
    case gdi::MmLoMetric: metric(0.1); break;
    case gdi::MmHiMetric: metric(0.01); break;
    case gdi::MmLoEnglish: metric(0.254); break;
    case gdi::MmHiEnglish: metric(0.0254); break;
    case gdi::MmTwips: metric(25.4 / 1440); break;
    case gdi::MmIsotropic:
    case gdi::MmAnisotropic:
        sx = m_dc.viewportExt.width() / m_dc.windowExt.width();
        sy = m_dc.viewportExt.height() / m_dc.windowExt.height();
        // The isotropic mode takes the smaller magnitude for both axes but keeps each sign, so
        // mirroring survives: 0.5 and -0.2 become 0.2 and -0.2.
        if (m_dc.mapMode == gdi::MmIsotropic) {
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        break;
    default: break;
    }
    // The translation makes the window origin land on the viewport origin. With sx = 0.5, window
    // origin 200 and viewport origin 50, the offset is 50 - 100 = -50, so logical 200 maps to 100
    // - 50 = 50.
    const QTransform page(sx, 0, 0, sy, m_dc.viewportOrg.x() - m_dc.windowOrg.x() * sx,
                          m_dc.viewportOrg.y() - m_dc.windowOrg.y() * sy);
    // Qt applies the left factor first: world, then page, then device to output. A result that is
    // not finite is dropped and the last usable m_xf stays in force.
    const QTransform xf = m_dc.world * page * m_setup.deviceToOutput;
    if (finite(xf))
        m_xf = xf;
}

double Canvas::outputScale() const
{
    return linearScale(m_xf);
}

// Values outside the known range leave the mode as it was. Extents and origins are kept across a
// change of mode.
void Canvas::setMapMode(int mode)
{
    if (mode < gdi::MmText || mode > gdi::MmAnisotropic)
        return;
    m_dc.mapMode = mode;
    updateTransform();
}

void Canvas::setWindowOrg(QPointF p)
{
    m_dc.windowOrg = p;
    updateTransform();
}

void Canvas::setViewportOrg(QPointF p)
{
    m_dc.viewportOrg = p;
    updateTransform();
}

void Canvas::setWindowExt(QSizeF s)
{
    // The extents only count in the two scalable modes; GDI ignores them in the others.
    if (s.width() == 0 || s.height() == 0 || (m_dc.mapMode != gdi::MmIsotropic && m_dc.mapMode != gdi::MmAnisotropic))
        return;
    m_dc.windowExt = s;
    updateTransform();
}

// Zero is refused as for the window extent, since a zero scale would collapse the whole drawing
// onto a line. Negative extents are accepted and mirror the axis.
void Canvas::setViewportExt(QSizeF s)
{
    if (s.width() == 0 || s.height() == 0 || (m_dc.mapMode != gdi::MmIsotropic && m_dc.mapMode != gdi::MmAnisotropic))
        return;
    m_dc.viewportExt = s;
    updateTransform();
}

void Canvas::offsetWindowOrg(QPointF d)
{
    setWindowOrg(m_dc.windowOrg + d);
}

void Canvas::offsetViewportOrg(QPointF d)
{
    setViewportOrg(m_dc.viewportOrg + d);
}

// Only the divisors are checked here. A zero numerator produces a zero extent, which
// setWindowExt() then refuses, as it does when the mapping mode is not scalable.
void Canvas::scaleWindowExt(double xNum, double xDenom, double yNum, double yDenom)
{
    if (xDenom == 0 || yDenom == 0)
        return;
    setWindowExt(QSizeF(m_dc.windowExt.width() * xNum / xDenom, m_dc.windowExt.height() * yNum / yDenom));
}

void Canvas::scaleViewportExt(double xNum, double xDenom, double yNum, double yDenom)
{
    if (xDenom == 0 || yDenom == 0)
        return;
    setViewportExt(QSizeF(m_dc.viewportExt.width() * xNum / xDenom, m_dc.viewportExt.height() * yNum / yDenom));
}

// A singular matrix would flatten everything and could not be inverted when textOut() moves the
// current position back to logical space, so the previous world transform stays.
void Canvas::setWorldTransform(const QTransform &t)
{
    if (!finite(t) || t.determinant() == 0)
        return;
    m_dc.world = t;
    updateTransform();
}

// Mode 2 applies t before the existing world transform, mode 3 after it, and mode 4 replaces it.
// These three go through setWorldTransform(), so a product that is singular or not finite changes
// nothing. Mode 1 resets to identity, and other modes are ignored.
void Canvas::modifyWorldTransform(const QTransform &t, int mode)
{
    switch (mode) {
    case 1: m_dc.world = QTransform(); break;
    case 2: setWorldTransform(t * m_dc.world); return;
    case 3: setWorldTransform(m_dc.world * t); return;
    case 4: setWorldTransform(t); return;
    default: return;
    }
    updateTransform();
}

// ---- drawing core ----

bool Canvas::charge(const QRectF &outputBounds, qint64 elements)
{
    const QRectF visible = outputBounds.normalized() & QRectF(QPointF(0, 0), m_setup.output);
    m_work += 64 + elements * 8 + static_cast<qint64>(visible.width() * visible.height());
    if (m_work > m_setup.workBudget)
        m_exhausted = true;
    if (!m_setup.painter) {
        // Bounds are joined unclipped, so a measuring run also finds drawing that lies outside the
        // output rectangle.
        m_bounds |= outputBounds.normalized();
        return false;
    }
    return !m_exhausted;
}

// Clip changes only clear m_clipApplied; the painter receives the clip here, just before something
// is painted. A run of clip changes with no drawing between them therefore sets the painter's clip
// once. Call it after charge() has succeeded.
void Canvas::applyClip()
{
    if (m_clipApplied || !m_setup.painter)
        return;
    if (m_dc.clipped) {
        m_setup.painter->setClipPath(m_dc.clip);
        // Setting a complex clip has a cost of its own, charged as a quarter of the output area.
        m_work += static_cast<qint64>(m_setup.output.width() * m_setup.output.height() / 4);
    } else {
        // The painter may still hold the clip of an earlier state, so having no clip must be set
        // explicitly.
        m_setup.painter->setClipping(false);
    }
    m_clipApplied = true;
}

// Gives the pen width in output units. Zero or negative widths, and widths that scale below a
// hairline, become one hairline, so thin lines do not vanish when the picture is shrunk.
double Canvas::penWidthOut() const
{
    double w = m_dc.pen.width * outputScale();
    if (m_dc.pen.width <= 0 || w < m_setup.hairline)
        w = m_setup.hairline;
    // A pen wider than the picture paints the same as one that covers it.
    const double cap = 4 * std::max(m_setup.output.width(), m_setup.output.height()) + 16;
    // For an 800 by 600 output the cap is 4 * 800 + 16 = 3216.
    return std::min(w, cap);
}

// The path must already be in output space, as its extent is compared with the output size to
// decide on dashes. Colour, width and dash pattern come from m_dc.
QPen Canvas::makePen(const QPainterPath &output) const
{
    QRgb color = m_dc.pen.color;
    if (m_dc.rop2 == 1)
        color = qRgb(0, 0, 0);
    else if (m_dc.rop2 == 16)
        color = qRgb(255, 255, 255);
    const double width = penWidthOut();
    QPen pen(QColor(color), width);
    const int style = m_dc.pen.style & 0xF;
    // Cosmetic pens wider than a pixel draw solid; a dash pattern over a huge path would only
    // cost time, so such paths draw solid too.
    const QRectF bounds = output.controlPointRect();
    const double limit = 64 * std::max(m_setup.output.width(), m_setup.output.height());
    // The width test spares geometric pens, which keep their dashes at any width. The extent limit
    // holds for both kinds.
    const bool dashable = (m_dc.pen.geometric || width <= 1.5 * m_setup.hairline) && bounds.width() < limit
                          && bounds.height() < limit;
    if (dashable) {
        switch (style) {
        case gdi::PsDash: pen.setStyle(Qt::DashLine); break;
        case gdi::PsDot:
        case gdi::PsAlternate: pen.setStyle(Qt::DotLine); break;
        case gdi::PsDashDot: pen.setStyle(Qt::DashDotLine); break;
        case gdi::PsDashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
        case gdi::PsUserStyle:
            if (!m_dc.pen.dashes.isEmpty()) {
                QList<qreal> pattern;
                for (double d : m_dc.pen.dashes)
                    pattern.append(std::max(0.1, d * outputScale() / width));
                // Qt needs dash and gap in pairs. Repeating an odd list keeps the alternation
                // right: {3, 1, 2} becomes {3, 1, 2, 3, 1, 2}.
                if (pattern.size() % 2)
                    pattern += pattern;
                pen.setDashPattern(pattern);
            }
            break;
        default: break;
        }
    }
    switch (m_dc.pen.style & 0xF00) {
    case 0x100: pen.setCapStyle(Qt::SquareCap); break;
    case 0x200: pen.setCapStyle(Qt::FlatCap); break;
    default: pen.setCapStyle(Qt::RoundCap); break;
    }
    switch (m_dc.pen.style & 0xF000) {
    case 0x1000: pen.setJoinStyle(Qt::BevelJoin); break;
    case 0x2000: pen.setJoinStyle(Qt::MiterJoin); break;
    default: pen.setJoinStyle(Qt::RoundJoin); break;
    }
    return pen;
}

// Takes a path already in output space and paints it at once, even if a path bracket is open;
// callers that should record must do so first. The brush goes down before the pen, so the outline
// stays on top of the fill.
void Canvas::drawOutput(const QPainterPath &outputIn, bool fill, bool stroke, Qt::FillRule rule)
{
    if (ropHidesDrawing())
        return;
    const bool hasPen = stroke && (m_dc.pen.style & 0xF) != gdi::PsNull;
    const bool hasBrush = fill && m_dc.brush.style != gdi::BsNull;
    if (!hasPen && !hasBrush)
        return;
    QPainterPath output = outputIn;
    output.setFillRule(rule);
    const double pw = hasPen ? penWidthOut() : 0;
    // The bounds are widened by a full pen width on each side, since the stroke reaches beyond the
    // path itself.
    if (!charge(output.controlPointRect().adjusted(-pw, -pw, pw, pw), output.elementCount()))
        return;
    applyClip();
    QPainter &p = *m_setup.painter;
    if (hasBrush) {
        const Brush &b = m_dc.brush;
        QRgb color = b.color;
        if (m_dc.rop2 == 1)
            color = qRgb(0, 0, 0);
        else if (m_dc.rop2 == 16)
            color = qRgb(255, 255, 255);
        if (b.style == gdi::BsHatched) {
            // Hatch brushes paint only their lines, so in opaque mode the gaps are filled with the
            // background colour first.
            if (m_dc.bkMode == gdi::Opaque)
                p.fillPath(output, QColor(m_dc.bkColor));
            p.fillPath(output, hatchBrush(b.hatch, QColor(color)));
        } else if ((b.style == gdi::BsPattern || b.style == gdi::BsDibPattern || b.style == gdi::BsDibPatternPt)
                   && !b.pattern.isNull()) {
            p.fillPath(output, QBrush(b.pattern));
        } else {
            p.fillPath(output, QColor(color));
        }
    }
    // GDI's line through x covers the pixel x, not halves of two pixels around it.
    if (hasPen)
        p.strokePath(output.translated(m_setup.hairline / 2, m_setup.hairline / 2), makePen(output));
}

// Points are mapped when they are recorded, so later changes to the mapping do not move what is
// already in the bracket. With continues set and a figure open, the new piece is joined to the
// last point; otherwise it starts its own figure. Callers set m_figureOpen afterwards.
void Canvas::addToPath(const QPainterPath &logical, bool continues)
{
    const QPainterPath output = toOutput(logical);
    m_work += 8 * output.elementCount();
    // The limits are checked before appending, so m_path keeps its earlier content when the piece
    // is refused.
    if (m_path.elementCount() + output.elementCount() > kMaxPathElements || m_work > m_setup.workBudget) {
        m_exhausted = true;
        return;
    }
    if (continues && m_figureOpen)
        m_path.connectPath(output);
    else
        m_path.addPath(output);
}

// Meant for closed shapes. Inside a bracket the fill and stroke flags are not used, because the
// call that finishes the path chooses them; the figure is marked closed so that a following line
// starts a new one.
void Canvas::draw(const QPainterPath &logical, bool fill, bool stroke)
{
    if (m_inPath) {
        addToPath(logical, false);
        m_figureOpen = false;
        return;
    }
    drawOutput(toOutput(logical), fill, stroke, m_dc.polyFillMode == gdi::Winding ? Qt::WindingFill : Qt::OddEvenFill);
}

// ---- lines and shapes ----

void Canvas::moveTo(QPointF p)
{
    m_dc.current = p;
    m_figureOpen = false;
}

void Canvas::lineTo(QPointF p)
{
    polylineTo(QPolygonF({p}));
}

// The bracket case is handled here instead of in draw(), which would mark the figure as closed and
// stop later lines from joining it. The current position moves only in that case.
void Canvas::polyline(const QPolygonF &points)
{
    if (points.size() < 2)
        return;
    QPainterPath path;
    path.addPolygon(points);
    if (m_inPath) {
        addToPath(path, false);
        m_figureOpen = true;
        m_dc.current = points.last();
        return;
    }
    draw(path, false, true);
}

// Starts at the current position and leaves it at the last point, whether or not the drawing
// itself is accepted.
void Canvas::polylineTo(const QPolygonF &points)
{
    if (points.isEmpty())
        return;
    QPainterPath path(m_dc.current);
    for (const QPointF &p : points)
        path.lineTo(p);
    m_dc.current = points.last();
    if (m_inPath) {
        addToPath(path, true);
        m_figureOpen = true;
        return;
    }
    drawOutput(toOutput(path), false, true, Qt::OddEvenFill);
}

void Canvas::polygon(const QPolygonF &points)
{
    if (points.size() < 2)
        return;
    QPainterPath path;
    path.addPolygon(points);
    path.closeSubpath();
    draw(path, true, true);
}

// All polygons go into one path so that the fill rule works across them: with the odd-even rule, a
// polygon inside another cuts a hole. Drawn one by one, both would be filled.
void Canvas::polyPolygon(const QList<QPolygonF> &polygons)
{
    QPainterPath path;
    for (const QPolygonF &polygon : polygons) {
        if (polygon.size() < 2)
            continue;
        path.addPolygon(polygon);
        path.closeSubpath();
    }
    if (!path.isEmpty())
        draw(path, true, true);
}

void Canvas::polyPolyline(const QList<QPolygonF> &polylines)
{
    for (const QPolygonF &line : polylines) {
        polyline(line);
        // One call may carry very many lines, so the loop ends as soon as the budget is gone.
        if (m_exhausted)
            return;
    }
}

// The first point is the start and each further three make one curve. Points left over are
// ignored: with 8 points, i takes 1 and 4, and the eighth is unused.
void Canvas::polyBezier(const QPolygonF &points)
{
    if (points.size() < 4)
        return;
    QPainterPath path(points.first());
    for (qsizetype i = 1; i + 2 < points.size(); i += 3)
        path.cubicTo(points[i], points[i + 1], points[i + 2]);
    if (m_inPath) {
        addToPath(path, false);
        m_figureOpen = true;
        m_dc.current = path.currentPosition();
        return;
    }
    drawOutput(toOutput(path), false, true, Qt::OddEvenFill);
}

// Here the current position serves as the start, so the points come in plain groups of three, and
// any remainder is dropped.
void Canvas::polyBezierTo(const QPolygonF &points)
{
    if (points.size() < 3)
        return;
    QPainterPath path(m_dc.current);
    for (qsizetype i = 0; i + 2 < points.size(); i += 3)
        path.cubicTo(points[i], points[i + 1], points[i + 2]);
    m_dc.current = path.currentPosition();
    if (m_inPath) {
        addToPath(path, true);
        m_figureOpen = true;
        return;
    }
    drawOutput(toOutput(path), false, true, Qt::OddEvenFill);
}

// Each type is a base value with an optional close bit, so 3 means a line that also closes the
// figure. The path is built locally, so a bad type or an incomplete Bézier group returns with the
// current position and m_path unchanged.
void Canvas::polyDraw(const QPolygonF &points, const QByteArray &types)
{
    constexpr int closeFigure = 1, lineTo = 2, bezierTo = 4, moveTo = 6;
    if (points.size() != types.size() || points.isEmpty())
        return;
    QPainterPath path(m_dc.current);
    for (qsizetype i = 0; i < points.size(); ++i) {
        const int type = static_cast<uchar>(types[i]);
        switch (type & ~closeFigure) {
        case moveTo: path.moveTo(points[i]); break;
        case lineTo: path.lineTo(points[i]); break;
        case bezierTo:
            if (i + 2 >= points.size() || (types[i + 1] & ~closeFigure) != bezierTo
                || (types[i + 2] & ~closeFigure) != bezierTo)
                return; // GDI rejects the whole call
            path.cubicTo(points[i], points[i + 1], points[i + 2]);
            i += 2;
            break;
        default: return;
        }
        // After a curve, i already points at its third point, so the close bit is read from the
        // last point of the group.
        if (static_cast<uchar>(types[i]) & closeFigure)
            path.closeSubpath();
    }
    m_dc.current = points.last();
    if (m_inPath) {
        addToPath(path, true);
        m_figureOpen = true;
        return;
    }
    drawOutput(toOutput(path), false, true, Qt::OddEvenFill);
}

void Canvas::rectangle(const QRectF &box)
{
    QPainterPath path;
    path.addRect(box.normalized());
    draw(path, true, true);
}

void Canvas::roundRect(const QRectF &box, QSizeF corner)
{
    const QRectF r = box.normalized();
    // The corner size is the full width and height of the rounding ellipse, hence the halving. The
    // radius cannot pass half the box: a corner width of 40 gives 20 in a box 60 wide but 15 in
    // one 30 wide.
    const double rx = std::min(std::abs(corner.width()) / 2, r.width() / 2);
    const double ry = std::min(std::abs(corner.height()) / 2, r.height() / 2);
    QPainterPath path;
    path.addRoundedRect(r, rx, ry);
    draw(path, true, true);
}

void Canvas::ellipse(const QRectF &box)
{
    QPainterPath path;
    path.addEllipse(box.normalized());
    draw(path, true, true);
}

// Start and end need not lie on the ellipse, since only their direction from the centre is used. A
// box without width or height gives an empty path, which also avoids dividing by a zero radius.
QPainterPath Canvas::arcPath(ArcKind kind, const QRectF &boxIn, QPointF start, QPointF end) const
{
    const QRectF box = boxIn.normalized();
    const QPointF c = box.center();
    const double rx = box.width() / 2, ry = box.height() / 2;
    QPainterPath path;
    if (rx <= 0 || ry <= 0)
        return path;
    // The radial through each point meets the ellipse at this parametric angle (Qt's angles are
    // counter-clockwise on screen, y growing downwards).
    auto angleOf = [&](QPointF p) {
        // Dividing by the radii turns the ellipse into a circle before the angle is taken. For a
        // box of 200 by 100 at the origin, the point (100, 0) gives atan2(1, 0), which is 90
        // degrees.
        const double a = std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180 / M_PI;
        return std::isfinite(a) ? a : 0.0;
    };
    const double a0 = angleOf(start), a1 = angleOf(end);
    // The arc direction is a direction on the device: a mapping that mirrors reverses it here.
    bool counterClockwise = m_dc.arcDirection != gdi::Clockwise;
    if (m_xf.m11() * m_xf.m22() - m_xf.m12() * m_xf.m21() < 0)
        counterClockwise = !counterClockwise;
    // From 90 to 0 degrees the counter-clockwise sweep is 270 and the clockwise one -90. Equal
    // angles give zero, which stands for the whole ellipse and not for nothing.
    double sweep = counterClockwise ? normalizedDegrees(a1 - a0) : -normalizedDegrees(a0 - a1);
    if (sweep == 0)
        sweep = counterClockwise ? 360 : -360;
    switch (kind) {
    case ArcKind::Arc:
    case ArcKind::Chord:
        path.arcMoveTo(box, a0);
        path.arcTo(box, a0, sweep);
        if (kind == ArcKind::Chord)
            path.closeSubpath();
        break;
    case ArcKind::ArcTo:
        path.moveTo(m_dc.current);
        // arcTo() first draws a line from the path's position to the start of the arc, which joins
        // the arc to the current position here and forms the first side of the pie below.
        path.arcTo(box, a0, sweep);
        break;
    case ArcKind::Pie:
        path.moveTo(c);
        path.arcTo(box, a0, sweep);
        path.closeSubpath();
        break;
    }
    return path;
}

void Canvas::arc(ArcKind kind, const QRectF &box, QPointF start, QPointF end)
{
    const QPainterPath path = arcPath(kind, box, start, end);
    if (kind == ArcKind::ArcTo) {
        // An empty path reports its position as (0, 0), so a degenerate box must not overwrite the
        // current position.
        if (!path.isEmpty())
            m_dc.current = path.currentPosition();
        if (m_inPath) {
            addToPath(path, true);
            m_figureOpen = true;
        } else {
            drawOutput(toOutput(path), false, true, Qt::OddEvenFill);
        }
        return;
    }
    if (path.isEmpty())
        return;
    if (kind == ArcKind::Arc) {
        if (m_inPath) {
            addToPath(path, false);
            m_figureOpen = true;
        } else {
            drawOutput(toOutput(path), false, true, Qt::OddEvenFill);
        }
        return;
    }
    draw(path, true, true);
}

// Draws a line from the current position to the start of the arc, then the arc, and leaves the
// current position at its end. Angles that are not finite are refused before anything changes.
void Canvas::angleArc(QPointF centre, double radius, double startDegrees, double sweepDegrees)
{
    if (!std::isfinite(startDegrees) || !std::isfinite(sweepDegrees))
        return;
    // Ten full turns either way is the limit, which bounds the number of curve segments a huge
    // sweep could create.
    sweepDegrees = std::clamp(sweepDegrees, -3600.0, 3600.0);
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath path(m_dc.current);
    path.arcTo(box, std::fmod(startDegrees, 360.0), sweepDegrees);
    m_dc.current = path.currentPosition();
    if (m_inPath) {
        addToPath(path, true);
        m_figureOpen = true;
        return;
    }
    drawOutput(toOutput(path), false, true, Qt::OddEvenFill);
}

// Only the position is mapped; the size stays one hairline square, so scaling the picture up does
// not enlarge the dot. It is painted at once, even inside a path bracket.
void Canvas::setPixel(QPointF p, QRgb color)
{
    const QPointF o = m_xf.map(p);
    const double h = m_setup.hairline;
    const QRectF r(o.x(), o.y(), h, h);
    if (!charge(r, 1))
        return;
    applyClip();
    m_setup.painter->fillRect(r, QColor(color));
}

// ---- text ----

void Canvas::textOut(QPointF reference, const QString &textIn, const QList<double> &dx, quint32 options,
                     const QRectF *rect)
{
    // Fonts need the GUI application; without one there is nothing to draw text with.
    if (!isGuiApplication() || textIn.isEmpty())
        return;
    const QString text = textIn.left(kMaxText);
    const bool updateCp = m_dc.textAlign & gdi::TaUpdateCp;
    const QPointF origin = m_xf.map(updateCp ? m_dc.current : reference);
    // Axis lengths are measured from the mapped origin, so the translation in m_xf does not count
    // towards the scale.
    const QPointF o0 = m_xf.map(QPointF(0, 0));
    const QLineF xAxis(o0, m_xf.map(QPointF(1, 0)));
    const QLineF yAxis(o0, m_xf.map(QPointF(0, 1)));

    const Font &lf = m_dc.font;
    // A negative height is the em size itself; a positive one is the cell height, of which the em
    // is taken as 86 percent. A height of -20 with a y scale of 1.5 gives 30 pixels, and zero
    // picks a default of 16 hairlines.
    const double em = lf.height < 0 ? -double(lf.height) : lf.height * 0.86;
    double pixels = em > 0 ? em * yAxis.length() : 16 * m_setup.hairline;
    pixels = std::min(pixels, kMaxFontPixels);
    // Written as a negated comparison so that NaN is rejected together with text too small to see.
    if (!(pixels >= 0.5))
        return;
    QFont font;
    if (!lf.face.isEmpty())
        font.setFamilies({lf.face});
    font.setPixelSize(std::max(1, int(std::lround(pixels))));
    font.setWeight(QFont::Weight(std::clamp(lf.weight <= 0 ? 400 : lf.weight, 1, 1000)));
    font.setItalic(lf.italic);
    font.setUnderline(lf.underline);
    font.setStrikeOut(lf.strikeOut);
    if (lf.width > 0 && em > 0) {
        // The average width of a Japanese font is half its height.
        const double ratio = lf.width / (em / 2);
        if (std::abs(ratio - 1) > 0.1)
            font.setStretch(std::clamp(int(std::lround(ratio * 100)), 25, 400));
    }
    double angle = -double(lf.escapement) / 10.0; // INT_MIN from a file must not overflow
    // Escapement is in tenths of a degree counter-clockwise, while Qt rotates clockwise, hence the
    // minus above. The slant of the x axis is added only if it is noticeable, so a purely mirrored
    // axis, with dy = 0, does not turn the text by 180 degrees.
    if (std::abs(xAxis.dy()) > 1e-6 * (std::abs(xAxis.dx()) + std::abs(xAxis.dy())))
        angle += std::atan2(xAxis.dy(), xAxis.dx()) * 180 / M_PI;

    const QFontMetricsF fm(font);
    QList<double> advances;
    double total = 0;
    // Given advances count only when there is exactly one per UTF-16 unit of the text after
    // shortening. Otherwise the list stays empty, which later means that the font's own spacing is
    // used.
    if (dx.size() == text.size()) {
        for (double d : dx) {
            const double a = std::isfinite(d) ? d * xAxis.length() : 0;
            advances.append(a);
            total += a;
        }
    } else {
        total = fm.horizontalAdvance(text);
    }
    double x0 = 0;
    // The centre flag contains the bit of the right flag, so the full mask is compared first; a
    // plain bit test would take centred text for right-aligned. Baseline and bottom below are
    // related in the same way.
    if ((m_dc.textAlign & gdi::TaCenter) == gdi::TaCenter)
        x0 = -total / 2;
    else if (m_dc.textAlign & gdi::TaRight)
        x0 = -total;
    // y0 is where the baseline lies relative to the reference point: one ascent below it for top
    // alignment, on it for baseline, and one descent above it for bottom.
    double y0 = fm.ascent();
    if ((m_dc.textAlign & gdi::TaBaseline) == gdi::TaBaseline)
        y0 = 0;
    else if (m_dc.textAlign & gdi::TaBottom)
        y0 = -fm.descent();

    QTransform local;
    local.translate(origin.x(), origin.y());
    local.rotate(angle);
    const QRectF box(x0, y0 - fm.ascent(), total, fm.ascent() + fm.descent());

    // Must come before charge(), which returns false in a measuring run; the next text still has
    // to start where this one ends. The end point is known in output space, so it goes back
    // through the inverse of m_xf.
    if (updateCp && !m_inPath) {
        bool invertible = false;
        const QTransform back = m_xf.inverted(&invertible);
        if (invertible)
            m_dc.current = back.map(local.map(QPointF(x0 + total, 0)));
    }

    if (m_inPath) {
        QPainterPath glyphs;
        double x = x0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (advances.isEmpty()) {
                // Without given advances the whole string is added in one go and the loop ends
                // after its first pass.
                glyphs.addText(QPointF(x0, y0), font, text);
                break;
            }
            glyphs.addText(QPointF(x, y0), font, QString(text[i]));
            x += advances[i];
        }
        const QPainterPath output = local.map(glyphs);
        m_work += 8 * output.elementCount();
        if (m_path.elementCount() + output.elementCount() > kMaxPathElements || m_work > m_setup.workBudget) {
            m_exhausted = true;
            return;
        }
        m_path.addPath(output);
        m_figureOpen = false;
        return;
    }

    QRectF bounds = local.mapRect(box);
    if ((options & gdi::EtoOpaque) && rect)
        bounds |= m_xf.mapRect(rect->normalized());
    // Each text costs a font lookup besides its glyphs.
    if (!charge(bounds, 128 + 64 * text.size()))
        return;
    // The clip has to be set before save(). Set after it, restore() would remove it from the
    // painter while m_clipApplied still said that it was there.
    applyClip();
    QPainter &p = *m_setup.painter;
    p.save();
    if (rect && (options & (gdi::EtoOpaque | gdi::EtoClipped))) {
        QPainterPath r;
        r.addRect(rect->normalized());
        const QPainterPath out = toOutput(r);
        if (options & gdi::EtoOpaque)
            p.fillPath(out, QColor(m_dc.bkColor));
        // The path is in output space, so the clip is set before the local transform. Intersecting
        // is only right when a clip exists; otherwise the rectangle becomes the clip until
        // restore().
        if (options & gdi::EtoClipped)
            p.setClipPath(out, m_dc.clipped ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    p.setTransform(local);
    if (m_dc.bkMode == gdi::Opaque)
        p.fillRect(box, QColor(m_dc.bkColor));
    p.setFont(font);
    p.setPen(QColor(m_dc.textColor));
    if (advances.isEmpty()) {
        p.drawText(QPointF(x0, y0), text);
    } else {
        double x = x0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            // The two halves of a surrogate pair form one character, so they are drawn together
            // and both advances are used up.
            if (text[i].isHighSurrogate() && i + 1 < text.size()) {
                p.drawText(QPointF(x, y0), text.mid(i, 2));
                x += advances[i] + advances[i + 1];
                ++i;
                continue;
            }
            p.drawText(QPointF(x, y0), QString(text[i]));
            x += advances[i];
        }
    }
    p.restore();
}

// ---- bitmaps ----

void Canvas::drawTransformedImage(const QImage &image, const QRectF &src, const QRectF &dst)
{
    if (image.isNull() || src.width() == 0 || src.height() == 0 || dst.width() == 0 || dst.height() == 0)
        return;
    if (ropHidesDrawing())
        return;
    // Maps image pixels straight to output: source corner to zero, scale, destination corner, then
    // m_xf. With source x 10 and width 20, destination x 100 and width 40, pixel 15 goes to 5, 10
    // and then logical 110. Negative sizes give a negative scale and mirror the image.
    const QTransform t = QTransform::fromTranslate(-src.x(), -src.y())
                         * QTransform::fromScale(dst.width() / src.width(), dst.height() / src.height())
                         * QTransform::fromTranslate(dst.x(), dst.y()) * m_xf;
    if (!finite(t))
        return;
    // The source is cut to the image, and the same rectangle serves as target under t, so a partly
    // outside source keeps its scale and place.
    const QRectF part = src.normalized() & QRectF(image.rect());
    if (part.isEmpty())
        return;
    if (!charge(t.mapRect(part), 16))
        return;
    applyClip();
    QPainter &p = *m_setup.painter;
    p.save();
    p.setTransform(t);
    // Smoothing is used only when shrinking; enlarged images keep hard pixel edges.
    p.setRenderHint(QPainter::SmoothPixmapTransform, linearScale(t) < 1);
    p.drawImage(part, image, part);
    p.restore();
}

namespace {
// Pixels of the key colour become transparent: how the masking raster operations of old clip
// art (AND with a mask, then OR or XOR the picture) come out over a transparent background.
QImage keyedOut(const QImage &image, QRgb key)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // Alpha is masked out of the comparison, so a pixel matches on colour alone. Writing
            // zero clears both its colour and its alpha.
            if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF))
                line[x] = 0;
        }
    }
    return out;
}
} // namespace

// The operation is chosen by bits 16 to 23 of rop. Codes that do not read the source go to
// patBlt(); the others alter the image first or draw it as it is. White has no effect under AND,
// and black none under OR or XOR, so that colour is the one removed.
void Canvas::drawImage(const QImage &image, const QRectF &src, const QRectF &dst, quint32 rop)
{
    switch ((rop >> 16) & 0xFF) {
    case 0x00: // BLACKNESS
    case 0xFF: // WHITENESS
    case 0xF0: // PATCOPY
    case 0x5A: // PATINVERT
    case 0x55: // DSTINVERT
    case 0xAA: // destination unchanged
        patBlt(dst, rop);
        return;
    case 0x88: // SRCAND
        drawTransformedImage(keyedOut(image, qRgb(255, 255, 255)), src, dst);
        return;
    case 0xEE: // SRCPAINT
    case 0x66: // SRCINVERT
        drawTransformedImage(keyedOut(image, qRgb(0, 0, 0)), src, dst);
        return;
    case 0x33: { // NOTSRCCOPY
        QImage inverted = image.convertToFormat(QImage::Format_ARGB32);
        inverted.invertPixels(QImage::InvertRgb);
        drawTransformedImage(inverted, src, dst);
        return;
    }
    default: drawTransformedImage(image, src, dst); return;
    }
}

// Opacity applies to the whole image on top of its own alpha. Without a painter only the bounds
// matter, so the painter calls are skipped.
void Canvas::alphaBlend(const QImage &image, const QRectF &src, const QRectF &dst, int constantAlpha)
{
    if (!m_setup.painter) {
        drawTransformedImage(image, src, dst);
        return;
    }
    m_setup.painter->save();
    m_setup.painter->setOpacity(std::clamp(constantAlpha, 0, 255) / 255.0);
    drawTransformedImage(image, src, dst);
    m_setup.painter->restore();
    // The clip may have been set between save() and restore(), which then undid it, so the next
    // drawing has to set it again.
    m_clipApplied = false;
}

void Canvas::transparentBlt(const QImage &image, const QRectF &src, const QRectF &dst, QRgb key)
{
    drawTransformedImage(keyedOut(image, key), src, dst);
}

// Borrows drawOutput() by putting a temporary brush and a null pen into m_dc, both restored at the
// end. Other operation codes return before m_dc is touched, so they draw nothing and need no
// restoring.
void Canvas::patBlt(const QRectF &dst, quint32 rop)
{
    QPainterPath path;
    path.addRect(dst.normalized());
    const Brush saved = m_dc.brush;
    const Pen savedPen = m_dc.pen;
    switch ((rop >> 16) & 0xFF) {
    case 0x00: m_dc.brush = Brush{gdi::BsSolid, qRgb(0, 0, 0), 0, QImage()}; break;
    case 0xFF: m_dc.brush = Brush{gdi::BsSolid, qRgb(255, 255, 255), 0, QImage()}; break;
    case 0xF0:
    case 0x5A: break;
    default: return;
    }
    m_dc.pen.style = gdi::PsNull;
    // Blits are never part of a path bracket: they draw at once.
    drawOutput(toOutput(path), true, false, Qt::OddEvenFill);
    m_dc.brush = saved;
    m_dc.pen = savedPen;
}

void Canvas::gradientRect(const QRectF &box, QRgb from, QRgb to, bool vertical)
{
    QPainterPath path;
    path.addRect(box.normalized());
    const QPainterPath output = toOutput(path);
    if (!charge(output.controlPointRect(), 8))
        return;
    applyClip();
    // The end points come from the box as given, while the filled path is normalised. A box with
    // its sides swapped therefore also runs the colours the other way.
    const QPointF a = m_xf.map(box.topLeft());
    const QPointF b = m_xf.map(vertical ? QPointF(box.left(), box.bottom()) : QPointF(box.right(), box.top()));
    QLinearGradient gradient(a, b);
    gradient.setColorAt(0, QColor(from));
    gradient.setColorAt(1, QColor(to));
    m_setup.painter->fillPath(output, gradient);
}

// The triangle is filled with one flat colour supplied by the caller, with no blending between
// corners.
void Canvas::gradientTriangle(const QPolygonF &triangle, QRgb average)
{
    QPainterPath path;
    path.addPolygon(triangle);
    path.closeSubpath();
    const QPainterPath output = toOutput(path);
    if (!charge(output.controlPointRect(), 8))
        return;
    applyClip();
    m_setup.painter->fillPath(output, QColor(average));
}

// ---- paths ----

void Canvas::beginPath()
{
    m_inPath = true;
    m_pathReady = false;
    m_figureOpen = false;
    m_path = QPainterPath();
}

// Without an open bracket this does nothing, so a path that is already finished stays ready. The
// functions that consume a path rely on this and call it unconditionally.
void Canvas::endPath()
{
    if (!m_inPath)
        return;
    m_inPath = false;
    m_pathReady = true;
}

void Canvas::abortPath()
{
    m_inPath = false;
    m_pathReady = false;
    m_path = QPainterPath();
}

void Canvas::closeFigure()
{
    if (m_inPath && !m_path.isEmpty()) {
        m_path.closeSubpath();
        m_figureOpen = false;
    }
}

// Calls drawOutput() directly because m_path is already in output space; draw() would map it a
// second time. The path is used up by this, whether or not it was painted.
void Canvas::finishPath(bool fill, bool stroke)
{
    endPath();
    if (m_pathReady)
        drawOutput(m_path, fill, stroke, m_dc.polyFillMode == gdi::Winding ? Qt::WindingFill : Qt::OddEvenFill);
    abortPath();
}

void Canvas::fillPath()
{
    finishPath(true, false);
}

void Canvas::strokePath()
{
    finishPath(false, true);
}

void Canvas::strokeAndFillPath()
{
    finishPath(true, true);
}

// Replaces the path with the outline of its stroke and leaves it ready, so a fill or clip call can
// follow. Pen width and path are both in output units.
void Canvas::widenPath()
{
    endPath();
    if (!m_pathReady)
        return;
    m_work += 64 * m_path.elementCount();
    if (m_work > m_setup.workBudget) {
        m_exhausted = true;
        return;
    }
    QPainterPathStroker stroker;
    stroker.setWidth(penWidthOut());
    m_path = stroker.createStroke(m_path);
}

// The fill rule is taken from the state at this moment, not from when the path was recorded. The
// path is consumed even if the clip stays unchanged.
void Canvas::selectClipPath(int mode)
{
    endPath();
    if (m_pathReady) {
        QPainterPath shape = m_path;
        shape.setFillRule(m_dc.polyFillMode == gdi::Winding ? Qt::WindingFill : Qt::OddEvenFill);
        combineClip(shape, mode);
    }
    abortPath();
}

// ---- clipping ----

void Canvas::combineClip(const QPainterPath &shape, int mode)
{
    m_work += 32 * (shape.elementCount() + (m_dc.clipped ? m_dc.clip.elementCount() : 0)) + 256;
    if (m_work > m_setup.workBudget) {
        m_exhausted = true;
        return;
    }
    QPainterPath everything;
    // Stands in for having no clip, with a margin of one unit around the output so that its edge
    // does not fall on the border of the picture.
    everything.addRect(QRectF(QPointF(-1, -1), m_setup.output + QSizeF(2, 2)));
    const QPainterPath base = m_dc.clipped ? m_dc.clip : everything;
    QPainterPath result;
    switch (mode) {
    case gdi::RgnAnd: result = base.intersected(shape); break;
    case gdi::RgnOr:
        // No clip already allows everything, so adding to it changes nothing; going on would turn
        // it into a clip of limited size.
        if (!m_dc.clipped)
            return;
        result = base.united(shape);
        break;
    // Exclusive or is built as the part only in the old clip joined with the part only in the
    // shape.
    case gdi::RgnXor: result = base.subtracted(shape).united(shape.subtracted(base)); break;
    case gdi::RgnDiff: result = base.subtracted(shape); break;
    case gdi::RgnCopy: result = shape; break;
    default: return;
    }
    m_dc.clip = result;
    m_dc.clipped = true;
    m_clipApplied = false;
}

// The rectangle is mapped when the call is made, so later mapping changes leave the clip where it
// is.
void Canvas::intersectClipRect(const QRectF &r)
{
    QPainterPath path;
    path.addRect(r.normalized());
    combineClip(toOutput(path), gdi::RgnAnd);
}

void Canvas::excludeClipRect(const QRectF &r)
{
    QPainterPath path;
    path.addRect(r.normalized());
    combineClip(toOutput(path), gdi::RgnDiff);
}

void Canvas::resetClip()
{
    m_dc.clipped = false;
    m_dc.clip = QPainterPath();
    m_clipApplied = false;
}

void Canvas::offsetClip(QPointF logical)
{
    if (!m_dc.clipped)
        return;
    // An offset is a distance, so the mapped origin is subtracted to remove the translation in
    // m_xf.
    const QPointF d = m_xf.map(logical) - m_xf.map(QPointF(0, 0));
    m_dc.clip.translate(d);
    m_clipApplied = false;
}

// These rectangles are in device units, so they go through deviceToOutput alone, without the world
// or page mapping. An empty list in copy mode removes the clip; in other modes it has no effect.
void Canvas::combineClipRegion(const QList<QRectF> &deviceRects, int mode)
{
    if (deviceRects.isEmpty()) {
        if (mode == gdi::RgnCopy)
            resetClip();
        return;
    }
    QPainterPath shape;
    // With the winding rule, overlapping rectangles add up; under the odd-even rule their overlap
    // would become a hole.
    shape.setFillRule(Qt::WindingFill);
    for (const QRectF &r : deviceRects) {
        QPainterPath part;
        part.addRect(r.normalized());
        shape.addPath(m_setup.deviceToOutput.map(part));
    }
    combineClip(shape, mode);
}

// ---- state ----

void Canvas::saveDc()
{
    if (m_saved.size() < kMaxSavedStates)
        m_saved.append(m_dc);
}

void Canvas::restoreDc(int relative)
{
    // Negative values count back from the newest state and positive ones from the oldest, starting
    // at 1. With three saved states, -1 gives index 2 and 1 gives index 0.
    const qsizetype index = relative < 0 ? m_saved.size() + relative : qsizetype(relative) - 1;
    if (relative == 0 || index < 0 || index >= m_saved.size())
        return;
    m_dc = m_saved[index];
    // The restored state and those saved after it are dropped, so each can be restored once. m_xf
    // and the painter's clip derive from m_dc and have to be renewed below.
    m_saved.resize(index);
    updateTransform();
    m_clipApplied = false;
}

} // namespace metafile_detail
