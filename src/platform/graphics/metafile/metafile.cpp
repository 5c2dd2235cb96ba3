#include "platform/graphics/metafile/metafile.h"

#include "platform/graphics/metafile/players.h"

#include <QPainter>

#include <cmath>

using namespace metafile_detail;

namespace {

// Drawing may cost this many times the picture's area (pixels filled, plus a charge per element),
// enough for dense clip art, small enough that a hostile file ends in a few seconds.
constexpr qint64 kWorkPerPixel = 32;
constexpr qint64 kMinWork = 64LL * 65536;

QSize fitted(QSizeF s)
{
    if (!(s.width() > 0 && s.height() > 0) || !std::isfinite(s.width()) || !std::isfinite(s.height()))
        return QSize();
    const double scale = std::min({1.0, kMaxMetafileSide / s.width(), kMaxMetafileSide / s.height()});
    return QSize(std::max(1, int(std::lround(s.width() * scale))), std::max(1, int(std::lround(s.height() * scale))));
}

Bytes bytesOf(const QByteArray &data)
{
    return Bytes(reinterpret_cast<const uchar *>(data.constData()), data.size());
}

struct Prepared {
    MetafileFormat format = MetafileFormat::None;
    EmfInfo emf;
    WmfInfo wmf;
    QSizeF natural; // empty for a metafile that draws nothing
};

// A metafile without the placeable header and without a window extent has no size of its own:
// it gets the bounds of what it draws, in its own units.
void measureWmf(const Bytes &bytes, WmfInfo *wmf)
{
    CanvasSetup setup;
    setup.output = QSizeF(kMaxMetafileSide, kMaxMetafileSide);
    setup.workBudget = 16 * kMinWork;
    DcState initial;
    initial.mapMode = gdi::MmAnisotropic;
    Canvas canvas(setup, initial);
    playWmf(bytes, *wmf, canvas);
    const QRectF bounds = canvas.measuredBounds();
    if (bounds.width() >= 1 && bounds.height() >= 1) {
        wmf->windowKnown = true;
        wmf->windowOrg = bounds.topLeft();
        wmf->windowExt = bounds.size();
        wmf->natural = bounds.size();
    }
}

bool prepare(const QByteArray &data, Prepared *p)
{
    const Bytes bytes = bytesOf(data);
    p->format = metafileFormat(data);
    switch (p->format) {
    case MetafileFormat::Emf:
        if (!readEmfHeader(bytes, &p->emf))
            return false;
        p->natural = p->emf.natural;
        return true;
    case MetafileFormat::Wmf:
    case MetafileFormat::PlaceableWmf:
        if (!readWmfHeader(bytes, &p->wmf))
            return false;
        if (!p->wmf.windowKnown)
            measureWmf(bytes, &p->wmf);
        if (p->wmf.windowKnown)
            p->natural = p->wmf.natural;
        return true;
    case MetafileFormat::None: break;
    }
    return false;
}

} // namespace

MetafileFormat metafileFormat(const QByteArray &data)
{
    const Bytes bytes = bytesOf(data);
    if (bytes.has(0, 44) && bytes.u32(0) == 1 && bytes.u32(40) == 0x464D4520)
        return MetafileFormat::Emf;
    if (bytes.has(0, 4) && bytes.u32(0) == 0x9AC6CDD7)
        return MetafileFormat::PlaceableWmf;
    if (bytes.has(0, 4) && (bytes.u16(0) == 1 || bytes.u16(0) == 2) && bytes.u16(2) == 9)
        return MetafileFormat::Wmf;
    return MetafileFormat::None;
}

QSize metafileNaturalSize(const QByteArray &data)
{
    Prepared p;
    if (!prepare(data, &p))
        return QSize();
    const QSize size = fitted(p.natural);
    return size.isValid() ? size : QSize(1, 1);
}

QImage renderMetafile(const QByteArray &data, bool *ok, QSize size)
{
    if (ok)
        *ok = false;
    Prepared p;
    if (!prepare(data, &p))
        return QImage();
    const QSize natural = fitted(p.natural);
    QSize out = size.isValid() && !size.isEmpty() ? fitted(QSizeF(size)) : natural;
    if (!out.isValid())
        out = QSize(1, 1);
    QImage image(out, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return QImage();
    image.fill(Qt::transparent);
    if (ok)
        *ok = true;
    if (!natural.isValid())
        return image; // a metafile that draws nothing

    QPainter painter(&image);
    CanvasSetup setup;
    setup.painter = &painter;
    setup.output = QSizeF(out);
    setup.workBudget = std::max(kMinWork, kWorkPerPixel * out.width() * out.height());
    const double zoomX = double(out.width()) / p.natural.width();
    const double zoomY = double(out.height()) / p.natural.height();
    setup.hairline = std::max(1.0, std::sqrt(zoomX * zoomY));
    const Bytes bytes = bytesOf(data);
    if (p.format == MetafileFormat::Emf) {
        const QRectF frame = p.emf.frame;
        setup.deviceToOutput = QTransform::fromTranslate(-frame.x(), -frame.y())
                               * QTransform::fromScale(out.width() / frame.width(), out.height() / frame.height());
        setup.devicePixelsPerMmX = p.emf.pixelsPerMmX;
        setup.devicePixelsPerMmY = p.emf.pixelsPerMmY;
        Canvas canvas(setup);
        playEmf(bytes, p.emf, canvas);
    } else {
        // The player maps the window onto the whole picture, as an application playing a
        // metafile into a rectangle does; the metafile's own viewport records do not apply.
        setup.devicePixelsPerMmX = zoomX * 96 / 25.4;
        setup.devicePixelsPerMmY = zoomY * 96 / 25.4;
        DcState initial;
        initial.mapMode = gdi::MmAnisotropic;
        initial.windowOrg = p.wmf.windowOrg;
        initial.windowExt = p.wmf.windowExt;
        initial.viewportExt = QSizeF(out);
        Canvas canvas(setup, initial);
        playWmf(bytes, p.wmf, canvas);
    }
    painter.end();
    return image;
}
