/*
 * Draws the picture objects embedded in a text document. The layout first asks for a size, which
 * comes from the width and height in points stored in the format, scaled to the paint device.
 * Drawing then looks the picture's id up in a shared cache and, on a miss, parses the RTF group
 * held in the format, decodes it by kind and caches the outcome. Failure travels as a null QImage,
 * which is cached like a picture, so a bad one shows the placeholder without being decoded again
 * while its entry lasts.
 */
#include "platform/text/pictureobject.h"

#include "platform/formats/rtf/rtfpicture.h"
#include "platform/graphics/metafile/metafile.h"
#include "platform/text/textproperties.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCache>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <QTextDocument>
#include <QtEndian>

#include <memory>

namespace {

// Decoded pictures kept for drawing, by cost in kilobytes.
constexpr int kCacheKilobytes = 192 * 1024;
// A picture whose pixels would pass this is not decoded.
constexpr qint64 kMaxPixels = 24LL * 1000 * 1000;

struct Decoded {
    QImage image; // null: draw the placeholder
};

// One cache serves all PictureObjects. It owns its entries and may delete any of them during an
// insert, so a pointer from object() must not be kept past the next insert.
QCache<int, Decoded> &cache()
{
    static QCache<int, Decoded> decoded(kCacheKilobytes);
    return decoded;
}

// A point is 1/72 inch: at 96 dots per inch this gives 1.333, so 12 points become 16 pixels. The
// primary screen, then 96, stand in when there is no device.
qreal dotsPerPoint(QPaintDevice *device)
{
    if (device)
        return device->logicalDpiY() / 72.0;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->logicalDotsPerInchY() / 72.0;
    return 96.0 / 72.0;
}

QImage readImage(const QByteArray &bytes, const char *format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // The size is checked before read() allocates the pixels. The product is taken in 64 bits
    // because two int sides can overflow 32. 6000 by 4000 is exactly the limit and still passes; a
    // size the reader cannot tell is refused.
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > kMaxPixels)
        return QImage();
    return reader.read();
}

// A packed DIB (header, colours, bits) as the BMP file Qt's reader takes: a file header before it.
QImage readDib(const QByteArray &dib)
{
    // The fields read below end at byte 36, so this check also keeps those reads inside the data.
    if (dib.size() < 40)
        return QImage();
    const quint32 headerSize = qFromLittleEndian<quint32>(dib.constData());
    const quint16 bitCount = qFromLittleEndian<quint16>(dib.constData() + 14);
    const quint32 compression = qFromLittleEndian<quint32>(dib.constData() + 16);
    quint32 colors = qFromLittleEndian<quint32>(dib.constData() + 32);
    // A count of 0 means a full palette at 8 bits or fewer: 8 bits give 256 entries.
    if (colors == 0 && bitCount <= 8)
        colors = 1u << bitCount;
    // With bit fields (compression 3) a 40-byte header is followed by three 4-byte colour masks;
    // longer headers hold the masks themselves.
    quint32 masks = (compression == 3 && headerSize == 40) ? 12 : 0;
    // Where the pixels start, counted from the start of the file: a 40-byte header with 256
    // colours gives 14 + 40 + 0 + 1024 = 1078. The 64-bit sum cannot wrap, whatever the header
    // claims.
    const quint64 offset = 14 + quint64(headerSize) + masks + quint64(colors) * 4;
    if (offset > quint64(dib.size()) + 14)
        return QImage();
    QByteArray file("BM");
    // The bytes added by resize are not initialised, so the three writes below must cover all of 2
    // to 13: file size, reserved zeros, pixel offset.
    file.resize(14);
    qToLittleEndian<quint32>(quint32(dib.size() + 14), file.data() + 2);
    qToLittleEndian<quint32>(0, file.data() + 6);
    qToLittleEndian<quint32>(quint32(offset), file.data() + 10);
    file.append(dib);
    return readImage(file, "BMP");
}

// A device-dependent bitmap (\wbitmap): rows from the top, \wbmwidthbytes each, of 1, 24 or 32
// bits a pixel; \picw and \pich are its size in pixels.
QImage readDeviceBitmap(const rtf::PictureData &data)
{
    const int width = data.picw;
    const int height = data.pich;
    const int bits = data.bitsPerPixel;
    if (width <= 0 || height <= 0 || qint64(width) * height > kMaxPixels || (bits != 1 && bits != 24 && bits != 32))
        return QImage();
    // Bits rounded up to whole bytes, then, if no row width is given, to an even count: 3 pixels
    // of 24 bits need 9 bytes and take 10.
    const qint64 minimum = (qint64(width) * bits + 7) / 8;
    const qint64 stride = data.widthBytes > 0 ? data.widthBytes : (minimum + 1) / 2 * 2;
    // The loops below index the data unchecked and rely on this test for every row.
    if (stride < minimum || stride * height > data.bytes.size())
        return QImage();
    QImage image(width, height, QImage::Format_RGB32);
    const auto *bytes = reinterpret_cast<const uchar *>(data.bytes.constData());
    for (int y = 0; y < height; ++y) {
        const uchar *row = bytes + stride * y;
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The leftmost pixel is the highest bit: x = 10 reads bit 5 of byte 1. Colour pixels
            // are stored blue, green, red, and the fourth byte of 32 bits is ignored.
            if (bits == 1)
                out[x] = (row[x / 8] >> (7 - x % 8)) & 1 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
            else
                out[x] = qRgb(row[x * bits / 8 + 2], row[x * bits / 8 + 1], row[x * bits / 8]);
        }
    }
    return image;
}

// The size in pixels goes only to the metafile renderer; the other kinds decode at their own
// resolution and are scaled when drawn.
QImage decode(const QTextFormat &format, QSize pixels)
{
    const QByteArray group = format.property(textobject::PictureSource).toByteArray();
    const rtf::PictureData data = rtf::parsePicture(group);
    if (data.bytes.isEmpty())
        return QImage();
    switch (data.kind) {
    case rtf::PictureData::Kind::Png: return readImage(data.bytes, "PNG");
    case rtf::PictureData::Kind::Jpeg: return readImage(data.bytes, "JPEG");
    case rtf::PictureData::Kind::Dib: return readDib(data.bytes);
    case rtf::PictureData::Kind::Emf:
    case rtf::PictureData::Kind::Wmf: {
        bool ok = false;
        const QImage image = renderMetafile(data.bytes, &ok, pixels);
        return ok ? image : QImage();
    }
    case rtf::PictureData::Kind::None: {
        // A picture without a type word: whatever Qt recognises.
        return readImage(data.bytes, nullptr);
    }
    case rtf::PictureData::Kind::Bitmap: return readDeviceBitmap(data);
    }
    return QImage();
}

void drawPlaceholder(QPainter *painter, const QRectF &rect)
{
    painter->save();
    // A pen of width 0 stays one device pixel wide at any painter scale.
    painter->setPen(QPen(Qt::gray, 0));
    painter->setBrush(QColor(0xF0, 0xF0, 0xF0));
    painter->drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    painter->drawLine(rect.topLeft(), rect.bottomRight());
    painter->drawLine(rect.topRight(), rect.bottomLeft());
    painter->restore();
}

} // namespace

PictureObject::PictureObject(QObject *parent) : QObject(parent) {}

void PictureObject::install(QAbstractTextDocumentLayout *layout)
{
    layout->registerHandler(textobject::Picture, new PictureObject(layout));
}

QSizeF PictureObject::intrinsicSize(QTextDocument *doc, int, const QTextFormat &format)
{
    const qreal scale = dotsPerPoint(doc && doc->documentLayout() ? doc->documentLayout()->paintDevice() : nullptr);
    const QSizeF points(format.doubleProperty(textobject::PictureWidth),
                        format.doubleProperty(textobject::PictureHeight));
    return rtf::boundedPictureSize(points) * scale;
}

void PictureObject::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int, const QTextFormat &format)
{
    const int id = format.intProperty(textobject::PictureId);
    const Decoded *decoded = cache().object(id);
    if (!decoded) {
        auto fresh = std::make_unique<Decoded>();
        fresh->image = decode(format, rect.size().toSize());
        // The cost is at least 1, even for a null image. It is capped at the whole budget because
        // QCache refuses an object that costs more.
        const qint64 kilobytes = fresh->image.sizeInBytes() / 1024 + 1;
        decoded = fresh.get();
        // insert takes ownership even when it refuses, deleting the object at once, so the pointer
        // must be dropped then.
        if (!cache().insert(id, fresh.release(), int(qMin<qint64>(kilobytes, kCacheKilobytes))))
            decoded = nullptr; // too big to keep: drawn as a placeholder this time
    }
    if (!decoded || decoded->image.isNull()) {
        drawPlaceholder(painter, rect);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(rect, decoded->image);
    painter->restore();
}
