/*
 * Turns file name bytes into text and back without loss. fromBytes decodes valid UTF-8 and maps
 * each other byte to a lone surrogate; toBytes reverses this, taking the plain UTF-8 path when
 * hasRawBytes finds no such unit.
 */
#include "platform/base/filenames.h"

namespace filenames {
namespace {

constexpr char16_t kRawBase = 0xDC00;

bool isContinuation(uchar c)
{
    return (c & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at bytes[i], or 0.
int sequenceLength(const QByteArray &bytes, qsizetype i)
{
    const uchar c = static_cast<uchar>(bytes.at(i));
    // Continuation bytes, C0, C1 and F5 to FF cannot start a valid sequence, so length stays 0 for
    // them.
    int length = 0;
    if (c >= 0xC2 && c <= 0xDF)
        length = 2;
    else if (c >= 0xE0 && c <= 0xEF)
        length = 3;
    else if (c >= 0xF0 && c <= 0xF4)
        length = 4;
    if (length == 0 || i + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        if (!isContinuation(static_cast<uchar>(bytes.at(i + k))))
            return 0;
    }
    // Refusing surrogates keeps the mapping reversible: ED B2 83 would otherwise stand for U+DC83,
    // the same unit as the raw byte 83.
    const uchar second = static_cast<uchar>(bytes.at(i + 1));
    if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second >= 0xA0) || (c == 0xF0 && second < 0x90)
        || (c == 0xF4 && second >= 0x90))
        return 0; // overlong, a surrogate, or beyond U+10FFFF
    return length;
}

bool isRaw(QChar c)
{
    return c.unicode() >= kRawBase + 0x80 && c.unicode() <= kRawBase + 0xFF;
}

} // namespace

QString fromBytes(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        const uchar c = static_cast<uchar>(bytes.at(i));
        if (c < 0x80) {
            out += QChar(c);
            ++i;
            continue;
        }
        const int length = sequenceLength(bytes, i);
        if (length > 0) {
            out += QString::fromUtf8(bytes.constData() + i, length);
            i += length;
        } else {
            // Takes just one byte, so the next is judged afresh: 83 65 becomes U+DC83 and the
            // letter e.
            out += QChar(char16_t(kRawBase + c));
            ++i;
        }
    }
    return out;
}

QByteArray toBytes(const QString &name)
{
    if (!hasRawBytes(name))
        return name.toUtf8();
    QByteArray out;
    // A UTF-16 unit takes at most three bytes in UTF-8.
    out.reserve(name.size() * 3);
    qsizetype start = 0; // the text since the last raw byte, converted in one piece
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // A low surrogate after a high one is half of a character, not a raw byte.
        if (!isRaw(c) || (i > 0 && name.at(i - 1).isHighSurrogate()))
            continue;
        out += QStringView(name).sliced(start, i - start).toUtf8();
        out += static_cast<char>(c.unicode() - kRawBase);
        start = i + 1;
    }
    out += QStringView(name).sliced(start).toUtf8();
    return out;
}

bool hasRawBytes(const QString &name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        // Must agree with the test in toBytes. 💀 is the pair D83D DC80, whose second half lies in
        // the raw range but follows a high surrogate.
        if (isRaw(name.at(i)) && !(i > 0 && name.at(i - 1).isHighSurrogate()))
            return true;
    }
    return false;
}

} // namespace filenames
