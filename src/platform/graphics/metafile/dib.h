#pragma once

#include "platform/graphics/metafile/bytes.h"

#include <QImage>

namespace metafile_detail {

// The decoded pixels one metafile may hold in all, so that many large bitmaps in one file cannot
// exhaust memory.
class PixelBudget {
public:
    explicit PixelBudget(qint64 total) : m_left(total) {}
    bool take(qint64 pixels)
    {
        if (pixels < 0 || pixels > m_left)
            return false;
        m_left -= pixels;
        return true;
    }

private:
    qint64 m_left;
};

inline constexpr qint64 kMaxDibPixels = 4096LL * 4096;
inline constexpr qint64 kMaxMetafileDibPixels = 4 * kMaxDibPixels;

struct Dib {
    QImage image;         // ARGB32_Premultiplied, rows top-down; null when the bitmap cannot be used
    bool bottomUp = true; // the rows were stored bottom-up (source y counts from the bottom)
};

// Decodes a device-independent bitmap from its BITMAPINFO (header, masks and colour table) and its
// bits: 1, 4, 8, 16, 24 and 32 bits, RLE4 and RLE8 through Qt's BMP reader, embedded JPEG and PNG.
// Rows missing at the end of the bits shorten the image. With keepAlpha a 32-bit bitmap keeps its
// fourth byte as premultiplied alpha (AlphaBlend); otherwise every pixel is opaque.
Dib decodeDib(const Bytes &info, const Bytes &bits, PixelBudget &budget, bool keepAlpha = false);
// A packed DIB: the BITMAPINFO directly followed by the bits, as metafile records hold it.
Dib decodePackedDib(const Bytes &packed, PixelBudget &budget);

} // namespace metafile_detail
