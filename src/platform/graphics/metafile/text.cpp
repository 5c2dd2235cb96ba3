/*
 * Turns the bytes of a text record or font name into Unicode one character at a time, keeping the
 * list of advances in step so that it has one entry per UTF-16 unit of the text.
 */
#include "platform/encoding/codec.h"
#include "platform/graphics/metafile/players.h"

namespace metafile_detail {
namespace {

bool isCp932Lead(uchar c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Windows-1252 differs from Latin-1 in 0x80-0x9F only.
QChar cp1252(uchar c)
{
    // Bytes without a character, such as 0x81 and 0x8D, become U+FFFD.
    static const char16_t high[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    return c >= 0x80 && c < 0xA0 ? QChar(high[c - 0x80]) : QChar(c);
}

} // namespace

void decodeAnsiText(const QByteArray &bytes, int charSet, const QList<double> &dxPerByte, QString *text,
                    QList<double> *dx)
{
    text->clear();
    dx->clear();
    // Without exactly one advance per byte, dx stays empty; callers without spacing pass an empty
    // list.
    const bool withDx = dxPerByte.size() == bytes.size();
    const bool japanese = charSet == gdi::ShiftJisCharset || charSet == gdi::DefaultCharset;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    for (qsizetype i = 0; i < bytes.size();) {
        // A lead byte that ends the data has no partner and is decoded alone.
        const qsizetype length = japanese && isCp932Lead(data[i]) && i + 1 < bytes.size() ? 2 : 1;
        const QString part = japanese ? codec::fromCp932(bytes.mid(i, length), codec::Undecodable::Replace)
                                      : QString(cp1252(data[i]));
        if (withDx) {
            // A double-byte character advances by both of its bytes' advances.
            if (part.size() == 1) {
                dx->append(length == 2 ? dxPerByte[i] + dxPerByte[i + 1] : dxPerByte[i]);
            } else {
                // When the decoder returns several units, each takes one byte's advance and any
                // beyond the byte count get 0, so dx still matches the text's length.
                for (qsizetype k = 0; k < part.size(); ++k)
                    dx->append(k < length ? dxPerByte[i + k] : 0.0);
            }
        }
        text->append(part);
        i += length;
    }
}

} // namespace metafile_detail
