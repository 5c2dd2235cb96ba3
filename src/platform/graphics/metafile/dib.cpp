/*
 * Turns device-independent bitmaps held in metafile data into QImages. A packed bitmap is first
 * measured and split into its header part and its bits, then takes the same path as one whose two
 * parts arrive separately. That path checks the header, then hands embedded JPEG or PNG data to
 * Qt, unpacks 32-bit alpha bitmaps itself, or builds a BMP file in memory for Qt's reader. Pixels
 * are charged to the caller's PixelBudget before they are decoded, and a bitmap that cannot be
 * used comes back with a null image.
 */
#include "platform/graphics/metafile/dib.h"

#include <QBuffer>
#include <QImageReader>

#include <cstdlib>
#include <limits>

namespace metafile_detail {
namespace {

constexpr quint32 kBiRgb = 0;
constexpr quint32 kBiRle8 = 1;
constexpr quint32 kBiRle4 = 2;
constexpr quint32 kBiBitfields = 3;
constexpr quint32 kBiJpeg = 4;
constexpr quint32 kBiPng = 5;

// Entries of a DIB's colour table: all a palette depth can address unless the header names
// fewer; a true-colour DIB may carry up to 256 as an optimisation hint.
qint64 colourTableEntries(int bitCount, quint32 used)
{
    const qint64 full = bitCount <= 8 ? (qint64(1) << bitCount) : 0;
    // With 8 bits, a header naming 16 entries gives 16, while one naming 300 is cut to 256. With
    // 24 bits, zero means no table at all.
    return used == 0 ? full : (bitCount <= 8 ? qMin<qint64>(used, full) : qMin<qint64>(used, 256));
}

// Overwrites four existing bytes, lowest first, so 1078 (0x436) is stored as 36 04 00 00. The
// array must already reach at + 4.
void putU32(QByteArray &out, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Asks the reader for the size before decoding, so an oversized picture is refused before its
// pixels are allocated. Budget taken here is not given back if the decode then fails.
QImage readBounded(const QByteArray &bytes, const char *format, PixelBudget &budget)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return QImage();
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels > kMaxDibPixels || !budget.take(pixels))
        return QImage();
    QImage image = reader.read();
    // The budget was charged for the announced size, so an image of another size is rejected.
    if (image.isNull() || image.size() != size)
        return QImage();
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A 32-bit bitmap whose fourth byte is alpha, premultiplied as AlphaBlend expects. Rows are checked
// by the caller.
QImage decodeAlpha32(const Bytes &bits, int width, int height, bool bottomUp)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    bool anyAlpha = false;
    const qint64 stride = qint64(width) * 4;
    for (int y = 0; y < height; ++y) {
        // Output rows run top-down: for a bottom-up bitmap of height 3, output row 0 reads stored
        // row 2.
        const uchar *row = bits.data() + stride * (bottomUp ? height - 1 - y : y);
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const uchar *p = row + 4 * x;
            const int a = p[3];
            anyAlpha = anyAlpha || a != 0;
            // The stored bytes run blue, green, red, alpha. A premultiplied colour may not exceed
            // its alpha, so red 180 with alpha 100 becomes 100.
            out[x] = qRgba(qMin<int>(p[2], a), qMin<int>(p[1], a), qMin<int>(p[0], a), a);
        }
    }
    if (!anyAlpha) {
        // An all-zero fourth byte is the usual "no alpha" bitmap: show it opaque.
        for (int y = 0; y < height; ++y) {
            // The first pass clamped each colour to alpha 0, so the colours have to be read again
            // from the source.
            const uchar *row = bits.data() + stride * (bottomUp ? height - 1 - y : y);
            auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < width; ++x)
                out[x] = qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
        }
    }
    return image;
}

struct InfoLayout {
    qint64 headerSize = 0;
    qint64 infoBytes = 0; // header, masks and colour table
};

// Finds where the bits of a packed bitmap begin. A 40-byte header with 8 bits and no stated colour
// count gives 40 + 256 * 4 = 1064 bytes; a 12-byte header with 4 bits gives 12 + 16 * 3 = 60. The
// sums must agree with those in decodeDib, which checks the same length again.
bool infoLayout(const Bytes &info, InfoLayout *layout)
{
    const quint32 headerSize = info.u32(0);
    if (info.bad())
        return false;
    int bitCount = 0;
    qint64 colours = 0;
    int entrySize = 4;
    qint64 masks = 0;
    if (headerSize == 12) {
        bitCount = info.u16(10);
        entrySize = 3;
        colours = bitCount <= 8 ? (qint64(1) << bitCount) : 0;
    } else if (headerSize >= 40 && headerSize <= 1024) {
        bitCount = info.u16(14);
        const quint32 compression = info.u32(16);
        colours = colourTableEntries(bitCount, info.u32(32));
        // Only the 40-byte header has its three masks after it; longer headers hold them inside.
        if (compression == kBiBitfields && headerSize == 40)
            masks = 12;
    } else {
        return false;
    }
    // The bad mark stays set once any read fails, so one test covers all the reads above.
    if (info.bad() || bitCount > 32)
        return false;
    layout->headerSize = headerSize;
    layout->infoBytes = headerSize + masks + colours * entrySize;
    return true;
}

} // namespace

Dib decodePackedDib(const Bytes &packed, PixelBudget &budget)
{
    InfoLayout layout;
    if (!infoLayout(packed, &layout) || !packed.has(0, layout.infoBytes))
        return Dib();
    return decodeDib(packed.mid(0, layout.infoBytes), packed.from(layout.infoBytes), budget);
}

Dib decodeDib(const Bytes &info, const Bytes &bits, PixelBudget &budget, bool keepAlpha)
{
    Dib result;
    const quint32 headerSize = info.u32(0);
    if (info.bad())
        return result;
    qint64 width = 0, height = 0;
    int bitCount = 0;
    quint32 compression = kBiRgb;
    qint64 colours = 0;
    int entrySize = 4;
    qint64 masks = 0;
    if (headerSize == 12) {
        width = info.u16(4);
        height = info.i16(6);
        bitCount = info.u16(10);
        entrySize = 3;
        colours = bitCount <= 8 ? (qint64(1) << bitCount) : 0;
    } else if (headerSize >= 40 && headerSize <= 1024) {
        width = info.i32(4);
        height = info.i32(8);
        bitCount = info.u16(14);
        compression = info.u32(16);
        colours = colourTableEntries(bitCount, info.u32(32));
        if (compression == kBiBitfields && headerSize == 40)
            masks = 12;
    } else {
        return result;
    }
    if (info.bad() || width <= 0 || height == 0 || height == std::numeric_limits<qint32>::min())
        return result;
    result.bottomUp = height > 0;
    height = std::llabs(height);
    // Limiting each side first keeps the product far inside 64 bits.
    if (width > 65535 || height > 65535 || width * height > kMaxDibPixels)
        return result;
    switch (bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: break;
    default: return result;
    }

    if (compression == kBiJpeg || compression == kBiPng) {
        QByteArray embedded(reinterpret_cast<const char *>(bits.data()), bits.size());
        result.image = readBounded(embedded, compression == kBiJpeg ? "jpeg" : "png", budget);
        result.bottomUp = false;
        return result;
    }
    if (compression != kBiRgb && compression != kBiBitfields && compression != kBiRle8 && compression != kBiRle4)
        return result;
    if ((compression == kBiRle8 && bitCount != 8) || (compression == kBiRle4 && bitCount != 4))
        return result;
    if (compression == kBiBitfields && bitCount != 16 && bitCount != 32)
        return result;

    const qint64 tableBytes = colours * entrySize;
    const qint64 infoBytes = qint64(headerSize) + masks + tableBytes;
    // infoBytes are later copied straight from info.data(), so the whole header, masks and table
    // must be present.
    if (!info.has(0, infoBytes))
        return result;

    qint64 bitsBytes = bits.size();
    const bool uncompressed = compression == kBiRgb || compression == kBiBitfields;
    if (uncompressed) {
        // Rows are padded to four bytes: width 5 at 24 bits is 120 bits, which rounds up to a
        // stride of 16 bytes.
        const qint64 stride = ((width * bitCount + 31) / 32) * 4;
        // With a stride of 16, 800 bytes of bits hold 50 rows, even if the header claims 100.
        const qint64 rows = qMin<qint64>(height, bits.size() / stride);
        if (rows < 1)
            return result;
        // A bitmap whose bits stop early (a partial SetDIBitsToDevice) shows the rows it has.
        height = rows;
        bitsBytes = stride * rows;
        // This path skips readBounded, so it charges the budget itself. The row count above
        // ensures that decodeAlpha32 stays inside the bits.
        if (keepAlpha && bitCount == 32 && compression == kBiRgb) {
            if (!budget.take(width * height))
                return result;
            result.image = decodeAlpha32(bits, int(width), int(height), result.bottomUp);
            return result;
        }
    } else if (!result.bottomUp) {
        return result; // compressed bitmaps are bottom-up by definition
    }

    // Qt's BMP reader does the decoding; it needs the file header in front of the BITMAPINFO.
    QByteArray file(14, '\0');
    file[0] = 'B';
    file[1] = 'M';
    putU32(file, 2, quint32(14 + infoBytes + bitsBytes));
    // Offset 10 tells the reader where the pixels start, such as 14 + 1064 = 1078.
    putU32(file, 10, quint32(14 + infoBytes));
    file.append(reinterpret_cast<const char *>(info.data()), infoBytes);
    if (headerSize == 12) {
        file[14 + 6] = static_cast<char>(height & 0xFF);
        file[14 + 7] = static_cast<char>((height >> 8) & 0xFF);
    } else {
        // The copied header still holds the original height, so the possibly reduced row count
        // replaces it. A negative value marks rows stored top-down.
        putU32(file, 14 + 8, quint32(result.bottomUp ? height : -height));
        if (uncompressed)
            putU32(file, 14 + 20, quint32(bitsBytes));
    }
    file.append(reinterpret_cast<const char *>(bits.data()), bitsBytes);
    result.image = readBounded(file, "bmp", budget);
    // The detour through RGB32 discards alpha, and converting back sets it to 255 in the format
    // that Dib promises.
    if (!result.image.isNull() && !keepAlpha && result.image.hasAlphaChannel())
        result.image =
            result.image.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return result;
}

} // namespace metafile_detail
