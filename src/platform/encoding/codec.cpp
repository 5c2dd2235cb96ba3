#include "platform/encoding/codec.h"

#include "platform/encoding/iconvconverter.h"

#include <QList>
#include <QStringDecoder>

#include <vector>

namespace codec {
namespace {

bool isLeadByte(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Both directions as tables built once from iconv, so that converting megabytes costs a lookup
// per character instead of an iconv call. Only the Basic Multilingual Plane can be in CP932.
struct Tables {
    std::vector<char16_t> decode; // CP932 code (one byte, or lead << 8 | trail) -> UTF-16; 0 = invalid
    std::vector<quint16> encode;  // UTF-16 unit -> CP932 code; 0 = not held (U+0000 is handled apart)

    Tables() : decode(65536, 0), encode(65536, 0)
    {
        IconvConverter dec("UTF-16LE", "CP932");
        IconvConverter enc("CP932", "UTF-16LE");
        auto learn = [&](quint16 code, const char *bytes, size_t len) {
            QByteArray out;
            if (!dec.convertUnit(bytes, len, out) || out.size() != 2)
                return;
            const char16_t u = static_cast<char16_t>(static_cast<unsigned char>(out[0])
                                                     | (static_cast<unsigned char>(out[1]) << 8));
            decode[code] = u;
            if (encode[u] == 0) {
                QByteArray back;
                const char units[2] = {out[0], out[1]};
                if (enc.convertUnit(units, 2, back) && !back.isEmpty())
                    encode[u] = back.size() == 1 ? static_cast<unsigned char>(back[0])
                                                 : static_cast<quint16>((static_cast<unsigned char>(back[0]) << 8)
                                                                        | static_cast<unsigned char>(back[1]));
            }
        };
        for (int c = 1; c < 256; ++c) {
            if (isLeadByte(static_cast<unsigned char>(c)))
                continue;
            const char b = static_cast<char>(c);
            learn(static_cast<quint16>(c), &b, 1);
        }
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (!isLeadByte(static_cast<unsigned char>(lead)))
                continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                const char b[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                learn(static_cast<quint16>((lead << 8) | trail), b, 2);
            }
        }
    }
};

const Tables &tables()
{
    static const Tables t;
    return t;
}

// CP932 code of one code point, 0 when it cannot be held (U+0000 maps to byte 0 by the caller).
quint16 codeOf(char32_t cp)
{
    if (cp < 0x80)
        return static_cast<quint16>(cp);
    if (cp > 0xFFFF)
        return 0;
    return tables().encode[cp];
}

} // namespace

namespace {
// With placeholders, each is written as the byte it stands for; without, it is a character
// CP932 cannot hold.
QByteArray encodeCp932(const QString &text, bool placeholders, bool *ok)
{
    // Written through a pointer into a buffer of the largest size (two bytes per UTF-16 unit):
    // appending byte by byte costs a call each, which shows on megabyte documents.
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    char *o = out.data();
    bool allHeld = true;
    const qsizetype n = text.size();
    const QChar *d = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t cp = d[i].unicode();
        if (cp < 0x80) {
            *o++ = static_cast<char>(cp);
            continue;
        }
        if (placeholders && isPlaceholder(d[i])) {
            *o++ = static_cast<char>(cp & 0xFF);
            continue;
        }
        if (d[i].isHighSurrogate() && i + 1 < n && d[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(d[i], d[i + 1]);
            ++i;
        }
        const quint16 code = codeOf(cp);
        if (code == 0) {
            *o++ = '?';
            allHeld = false;
        } else if (code > 0xFF) {
            *o++ = static_cast<char>(code >> 8);
            *o++ = static_cast<char>(code & 0xFF);
        } else {
            *o++ = static_cast<char>(code);
        }
    }
    out.truncate(o - out.constData());
    if (ok)
        *ok = allHeld;
    return out;
}
} // namespace

QByteArray toCp932(const QString &text, bool *ok)
{
    return encodeCp932(text, false, ok);
}

QString fromCp932(const QByteArray &bytes, Undecodable undecodable)
{
    const Tables &t = tables();
    // At most one character per byte, written through a pointer (see toCp932).
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *o = out.data();
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = data[i];
        if (c < 0x80) {
            *o++ = QChar(c);
            ++i;
        } else if (isLeadByte(c) && i + 1 < n && t.decode[(c << 8) | data[i + 1]] != 0) {
            *o++ = QChar(t.decode[(c << 8) | data[i + 1]]);
            i += 2;
        } else if (!isLeadByte(c) && t.decode[c] != 0) {
            *o++ = QChar(t.decode[c]);
            ++i;
        } else {
            *o++ = undecodable == Undecodable::Placeholder ? placeholderFor(c) : QChar(QChar::ReplacementCharacter);
            ++i;
        }
    }
    out.truncate(o - out.constData());
    return out;
}

bool cp932CanHold(const QString &text)
{
    bool ok = true;
    toCp932(text, &ok);
    return ok;
}

namespace {
int codePointLength(char32_t cp)
{
    if (cp < 0x80 || (cp <= 0xFFFF && isPlaceholder(QChar(static_cast<char16_t>(cp)))))
        return 1;
    const quint16 code = codeOf(cp);
    return (code == 0 || code > 0xFF) ? 2 : 1;
}
} // namespace

int cp932Length(const QString &text)
{
    int length = 0;
    for (const char32_t cp : text.toUcs4())
        length += codePointLength(cp);
    return length;
}

QString cp932Truncate(const QString &text, int maxBytes)
{
    int length = 0;
    qsizetype end = 0;
    for (qsizetype i = 0; i < text.size();) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const char32_t cp = pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
        const int l = codePointLength(cp);
        if (length + l > maxBytes)
            break;
        length += l;
        i += pair ? 2 : 1;
        end = i;
    }
    return text.left(end);
}

namespace {

bool canHold(const QString &text, TextEncoding encoding)
{
    if (encoding.charset != TextEncoding::Cp932)
        return true; // every Unicode text, placeholders as the characters they are
    bool ok = true;
    encodeCp932(text, true, &ok);
    return ok;
}

QByteArray encodeUtf16(const QString &text, bool bigEndian, int oddByte)
{
    const qsizetype units = text.size();
    QByteArray out((units + 1) * 2 + (oddByte >= 0 ? 1 : 0), Qt::Uninitialized);
    char *o = out.data();
    const char16_t mark = 0xFEFF;
    auto put = [&](char16_t u) {
        *o++ = static_cast<char>(bigEndian ? u >> 8 : u & 0xFF);
        *o++ = static_cast<char>(bigEndian ? u & 0xFF : u >> 8);
    };
    put(mark);
    const QChar *d = text.constData();
    for (qsizetype i = 0; i < units; ++i)
        put(d[i].unicode());
    if (oddByte >= 0)
        *o++ = static_cast<char>(oddByte);
    return out;
}

// The odd last byte of a file of odd length is kept apart, in *oddByte: as a character it could
// not be told from one the text really holds.
QString decodeUtf16(const QByteArray &bytes, bool bigEndian, int *oddByte)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    QString out((n - 2) / 2 + 1, Qt::Uninitialized);
    QChar *o = out.data();
    qsizetype i = 2; // after the byte-order mark
    for (; i + 1 < n; i += 2)
        *o++ = QChar(static_cast<char16_t>(bigEndian ? (p[i] << 8) | p[i + 1] : p[i] | (p[i + 1] << 8)));
    if (oddByte)
        *oddByte = i < n ? p[i] : -1;
    out.truncate(o - out.constData());
    return out;
}

// A short file of half-width katakana in CP932 can also be well-formed UTF-8: ﾃｽ is C3 BD, "ý"
// in UTF-8. Any two-byte UTF-8 sequence whose bytes both lie in A1-DF reads as two such
// katakana. When every non-ASCII byte of a file lies there and the UTF-8 reading would hold no
// more than four characters, it is taken for Shift_JIS, which is what a Japanese user's short
// note most likely is. Longer stretches that still pair up as UTF-8 are improbable katakana,
// so the UTF-8 reading wins there (accented Latin text, for one).
bool readsBetterAsHalfWidthKatakana(const QByteArray &bytes)
{
    constexpr int kMaxBytes = 8;
    int nonAscii = 0;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80)
            continue;
        if (c < 0xA1 || c > 0xDF || ++nonAscii > kMaxBytes)
            return false;
    }
    return nonAscii > 0;
}

// Well-formed UTF-8; it stops at the first byte that breaks the form, which in a Shift_JIS file
// is nearly always the first non-ASCII one, instead of decoding the whole file to find out.
bool checkUtf8(const char *begin, qsizetype size, bool *nonAscii)
{
    const auto *p = reinterpret_cast<const unsigned char *>(begin);
    const auto *end = p + size;
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        *nonAscii = true;
        int more = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c == 0xE0) {
            more = 2;
            low = 0xA0;
        } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
            more = 2;
        } else if (c == 0xED) {
            more = 2;
            high = 0x9F;
        } else if (c == 0xF0) {
            more = 3;
            low = 0x90;
        } else if (c >= 0xF1 && c <= 0xF3) {
            more = 3;
        } else if (c == 0xF4) {
            more = 3;
            high = 0x8F;
        } else {
            return false;
        }
        if (end - p <= more || p[1] < low || p[1] > high)
            return false;
        for (int k = 2; k <= more; ++k) {
            if (p[k] < 0x80 || p[k] > 0xBF)
                return false;
        }
        p += more + 1;
    }
    return true;
}

} // namespace

TextEncoding chooseWriteEncoding(const QString &text, TextEncoding wanted)
{
    return canHold(text, wanted) ? wanted : kFallbackEncoding;
}

QByteArray encodeText(const QString &text, TextEncoding wanted, TextEncoding *used)
{
    const TextEncoding encoding = chooseWriteEncoding(text, wanted);
    if (used)
        *used = encoding;
    const QByteArray mark = encoding.byteOrderMark ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    switch (encoding.charset) {
    case TextEncoding::Cp932: return mark + encodeCp932(text, true, nullptr);
    case TextEncoding::Utf8: return mark + text.toUtf8();
    case TextEncoding::Utf16Le: return encodeUtf16(text, false, encoding.oddByte);
    case TextEncoding::Utf16Be: return encodeUtf16(text, true, encoding.oddByte);
    }
    return {};
}

QByteArray encodeForWrite(const QString &text)
{
    return encodeText(text, kNewTextEncoding);
}

bool hasUtf8Bom(const QByteArray &bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF");
}

bool isWellFormedUtf8(const QByteArray &bytes)
{
    bool nonAscii = false;
    return checkUtf8(bytes.constData(), bytes.size(), &nonAscii);
}

namespace {
// Well-formed UTF-8 as it is: QString::fromUtf8 would drop a second byte-order mark.
QString utf8Text(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}
} // namespace

TextEncoding detectTextEncoding(const QByteArray &bytes)
{
    bool nonAscii = false;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return {bytes.startsWith("\xFE\xFF") ? TextEncoding::Utf16Be : TextEncoding::Utf16Le, true,
                bytes.size() % 2 ? static_cast<unsigned char>(bytes.back()) : -1};
    if (hasUtf8Bom(bytes))
        return {checkUtf8(bytes.constData() + 3, bytes.size() - 3, &nonAscii) ? TextEncoding::Utf8
                                                                              : TextEncoding::Cp932,
                true, -1};
    if (checkUtf8(bytes.constData(), bytes.size(), &nonAscii) && nonAscii && !readsBetterAsHalfWidthKatakana(bytes))
        return {TextEncoding::Utf8, false, -1};
    return kNewTextEncoding;
}

qsizetype textStart(const TextEncoding &encoding)
{
    // UTF-16's mark is skipped by its decoder, which also sets its odd last byte aside.
    const bool utf16 = encoding.charset == TextEncoding::Utf16Le || encoding.charset == TextEncoding::Utf16Be;
    return encoding.byteOrderMark && !utf16 ? 3 : 0;
}

QString decodePart(QByteArrayView bytes, TextEncoding::Charset charset)
{
    const QByteArray raw = QByteArray::fromRawData(bytes.data(), bytes.size());
    switch (charset) {
    case TextEncoding::Cp932: return fromCp932(raw);
    case TextEncoding::Utf8: return utf8Text(raw);
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be: return decodeUtf16(raw, charset == TextEncoding::Utf16Be, nullptr);
    }
    return {};
}

QString decodeText(const QByteArray &bytes, TextEncoding *found)
{
    const TextEncoding encoding = detectTextEncoding(bytes);
    if (found)
        *found = encoding;
    return decodePart(QByteArrayView(bytes).sliced(textStart(encoding)), encoding.charset);
}

} // namespace codec
