#include "platform/encoding/codec.h"

#include "platform/encoding/iconvconverter.h"

#include <QList>
#include <QSet>
#include <QStringDecoder>

#include <utility>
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
    // Characters with more than one code: every code, Windows's first.
    QHash<char16_t, QList<quint16>> alternates;

    Tables() : decode(65536, 0), encode(65536, 0)
    {
        IconvConverter dec("UTF-16LE", "CP932");
        QHash<char16_t, QList<quint16>> all;
        IconvConverter enc("CP932", "UTF-16LE");
        auto learn = [&](quint16 code, const char *bytes, size_t len) {
            QByteArray out;
            if (!dec.convertUnit(bytes, len, out) || out.size() != 2)
                return;
            const char16_t u = static_cast<char16_t>(static_cast<unsigned char>(out[0])
                                                     | (static_cast<unsigned char>(out[1]) << 8));
            decode[code] = u;
            all[u].append(code);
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
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            if (it.value().size() < 2)
                continue;
            QList<quint16> codes{encode[it.key()]};
            for (const quint16 code : it.value()) {
                if (code != encode[it.key()])
                    codes.append(code);
            }
            alternates.insert(it.key(), codes);
        }
    }

    // Whether a placeholder byte would pair with the byte after it into one character.
    bool pairs(unsigned char lead, unsigned char next) const
    {
        return isLeadByte(lead) && decode[(lead << 8) | next] != 0;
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
// CP932 cannot hold. With forms, a character with two codes takes the file's own.
QByteArray encodeCp932(QStringView text, bool placeholders, bool *ok, const Cp932Forms *forms = nullptr)
{
    const Tables &t = tables();
    // Written through a pointer into a buffer of the largest size (two bytes per UTF-16 unit):
    // appending byte by byte costs a call each, which shows on megabyte documents.
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    char *o = out.data();
    bool allHeld = true;
    const qsizetype n = text.size();
    const QChar *d = text.data();
    int placeholderLead = -1; // the byte of the placeholder just written, when it is a lead byte
    for (qsizetype i = 0; i < n; ++i) {
        char32_t cp = d[i].unicode();
        const int before = std::exchange(placeholderLead, -1);
        if (cp < 0x80) {
            *o++ = static_cast<char>(cp);
            continue;
        }
        if (placeholders && isPlaceholder(d[i])) {
            *o++ = static_cast<char>(cp & 0xFF);
            if (isLeadByte(static_cast<unsigned char>(cp & 0xFF)))
                placeholderLead = static_cast<int>(cp & 0xFF);
            continue;
        }
        if (d[i].isHighSurrogate() && i + 1 < n && d[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(d[i], d[i + 1]);
            ++i;
        }
        quint16 code = codeOf(cp);
        if (code > 0xFF && (forms || before >= 0)) {
            const auto u = static_cast<char16_t>(cp);
            if (forms) {
                const auto own = forms->constFind(u);
                if (own != forms->cend())
                    code = own.value();
            }
            // Written after a lead byte that did not decode, the character must not pair with it.
            if (before >= 0 && t.pairs(static_cast<unsigned char>(before), static_cast<unsigned char>(code >> 8))) {
                const auto alternates = t.alternates.constFind(u);
                if (alternates != t.alternates.cend()) {
                    for (const quint16 other : alternates.value()) {
                        if (!t.pairs(static_cast<unsigned char>(before), static_cast<unsigned char>(other >> 8))) {
                            code = other;
                            break;
                        }
                    }
                }
            }
        }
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

namespace {
QString decodeCp932(QByteArrayView bytes, Undecodable undecodable, Cp932Forms *forms)
{
    const Tables &t = tables();
    // At most one character per byte, written through a pointer (see toCp932).
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *o = out.data();
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    bool afterPlaceholderLead = false;
    Cp932Forms afterPlaceholder;
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = data[i];
        const bool free = !std::exchange(afterPlaceholderLead, false);
        if (c < 0x80) {
            *o++ = QChar(c);
            ++i;
        } else if (isLeadByte(c) && i + 1 < n && t.decode[(c << 8) | data[i + 1]] != 0) {
            const quint16 code = static_cast<quint16>((c << 8) | data[i + 1]);
            const char16_t u = t.decode[code];
            // The first code a file uses for such a character is its own; one after a placeholder
            // (where the writer may have had to take another code) only when it has no other.
            if (forms && !forms->contains(u) && t.alternates.contains(u)) {
                if (free)
                    forms->insert(u, code);
                else if (!afterPlaceholder.contains(u))
                    afterPlaceholder.insert(u, code);
            }
            *o++ = QChar(u);
            i += 2;
        } else if (!isLeadByte(c) && t.decode[c] != 0) {
            *o++ = QChar(t.decode[c]);
            ++i;
        } else {
            *o++ = undecodable == Undecodable::Placeholder ? placeholderFor(c) : QChar(QChar::ReplacementCharacter);
            afterPlaceholderLead = isLeadByte(c);
            ++i;
        }
    }
    if (forms) {
        for (auto it = afterPlaceholder.cbegin(); it != afterPlaceholder.cend(); ++it) {
            if (!forms->contains(it.key()))
                forms->insert(it.key(), it.value());
        }
    }
    out.truncate(o - out.constData());
    return out;
}

// Every byte decodes: no placeholder would be needed.
bool isValidCp932(QByteArrayView bytes, int *halfWidthKana = nullptr, int *doubleByte = nullptr)
{
    const Tables &t = tables();
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    int kana = 0, wide = 0;
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = data[i];
        if (c < 0x80) {
            ++i;
        } else if (isLeadByte(c)) {
            if (i + 1 >= n || t.decode[(c << 8) | data[i + 1]] == 0)
                return false;
            ++wide;
            i += 2;
        } else if (t.decode[c] != 0) {
            kana += c >= 0xA1 && c <= 0xDF;
            ++i;
        } else {
            return false;
        }
    }
    if (halfWidthKana)
        *halfWidthKana = kana;
    if (doubleByte)
        *doubleByte = wide;
    return true;
}
} // namespace

QString fromCp932(const QByteArray &bytes, Undecodable undecodable)
{
    return decodeCp932(bytes, undecodable, nullptr);
}

QString fromCp932(QByteArrayView bytes, Cp932Forms *forms)
{
    return decodeCp932(bytes, Undecodable::Placeholder, forms);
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

const char *iconvName(TextEncoding::Charset charset)
{
    switch (charset) {
    case TextEncoding::EucJpMs: return "EUC-JP-MS";
    case TextEncoding::EucJp: return "EUC-JP";
    case TextEncoding::Iso2022Jp: return "ISO-2022-JP";
    default: return nullptr;
    }
}

bool isIconvCharset(TextEncoding::Charset charset)
{
    return iconvName(charset) != nullptr;
}

// EUC-JP and ISO-2022-JP through iconv; placeholders between the runs are their bytes.
QByteArray encodeIconv(QStringView text, TextEncoding::Charset charset, bool *ok)
{
    IconvConverter enc(iconvName(charset), "UTF-16LE");
    QByteArray out;
    bool all = true;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isPlaceholder(text[i]))
            continue;
        if (i > from) {
            bool runOk = true;
            out += enc.encodeAll(text.sliced(from, i - from), &runOk);
            all = all && runOk;
        }
        if (i < text.size())
            out += static_cast<char>(text[i].unicode() & 0xFF);
        from = i + 1;
    }
    if (ok)
        *ok = all;
    return out;
}

bool checkUtf8(const char *begin, qsizetype size, bool *nonAscii);

// The bytes the UTF-8 reader tries as one sequence when it meets byte c.
int utf8SequenceLength(unsigned char c)
{
    return c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
}

// Whether the placeholder at i, written as its byte, would join the bytes of the placeholders
// after it into a well-formed sequence, which the reader would take for a character. Only
// placeholders can follow with continuation bytes: a character's UTF-8 starts with a lead or an
// ASCII byte, so it never joins.
bool joinsFollowingPlaceholders(QStringView text, qsizetype i)
{
    const auto lead = static_cast<unsigned char>(text[i].unicode() & 0xFF);
    const int length = utf8SequenceLength(lead);
    if (lead < 0xC2 || i + length > text.size())
        return false;
    char sequence[4] = {static_cast<char>(lead)};
    for (int k = 1; k < length; ++k) {
        const QChar next = text[i + k];
        if (!isPlaceholder(next))
            return false;
        sequence[k] = static_cast<char>(next.unicode() & 0xFF);
    }
    bool nonAscii = false;
    return checkUtf8(sequence, length, &nonAscii);
}

// UTF-8 where placeholders are the bytes they stand for -- except one whose byte would join the
// placeholders after it into a character (bytes that came from another encoding, such as CP932's
// EF A0 80): that one is written as the character it is, which reads back as the same placeholder.
QByteArray encodeUtf8KeepingBytes(QStringView text)
{
    QByteArray out;
    out.reserve(text.size() * 3);
    qsizetype from = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && (!isPlaceholder(text[i]) || joinsFollowingPlaceholders(text, i)))
            continue;
        out += text.sliced(from, i - from).toUtf8();
        if (i < text.size())
            out += static_cast<char>(text[i].unicode() & 0xFF);
        from = i + 1;
    }
    return out;
}

QByteArray encodeUtf16(QStringView text, bool bigEndian, bool mark, int oddByte)
{
    const qsizetype units = text.size();
    QByteArray out((units + (mark ? 1 : 0)) * 2 + (oddByte >= 0 ? 1 : 0), Qt::Uninitialized);
    char *o = out.data();
    auto put = [&](char16_t u) {
        *o++ = static_cast<char>(bigEndian ? u >> 8 : u & 0xFF);
        *o++ = static_cast<char>(bigEndian ? u & 0xFF : u >> 8);
    };
    if (mark)
        put(0xFEFF);
    const QChar *d = text.data();
    for (qsizetype i = 0; i < units; ++i)
        put(d[i].unicode());
    if (oddByte >= 0)
        *o++ = static_cast<char>(oddByte);
    return out;
}

// The odd last byte of a file of odd length is kept apart, in *oddByte: as a character it could
// not be told from one the text really holds.
QString decodeUtf16(QByteArrayView bytes, bool bigEndian, int *oddByte)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    QString out(n / 2, Qt::Uninitialized);
    QChar *o = out.data();
    qsizetype i = 0;
    for (; i + 1 < n; i += 2)
        *o++ = QChar(static_cast<char16_t>(bigEndian ? (p[i] << 8) | p[i + 1] : p[i] | (p[i + 1] << 8)));
    if (oddByte)
        *oddByte = i < n ? p[i] : -1;
    out.truncate(o - out.constData());
    return out;
}

bool isAsciiLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A short file of half-width katakana in CP932 can also be well-formed UTF-8: ﾃｽ is C3 BD, "ý"
// in UTF-8. A few such bytes (at most 8, all in A1-DF) are taken for Shift_JIS, which is what a
// Japanese user's short note most likely is -- unless one touches an ASCII letter: accented
// Latin words carry their accents inside the word ("résumé", "naïve"), katakana stand apart.
bool readsBetterAsHalfWidthKatakana(QByteArrayView bytes)
{
    constexpr int kMaxBytes = 8;
    int nonAscii = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        if (c < 0x80)
            continue;
        if (c < 0xA1 || c > 0xDF || ++nonAscii > kMaxBytes)
            return false;
        if ((i > 0 && isAsciiLetter(p[i - 1])) || (i + 1 < n && isAsciiLetter(p[i + 1])))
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

// UTF-16 without a mark: zero bytes mostly on one side of the code units, and every surrogate
// paired. Returns the charset, or Cp932 when the bytes do not read so.
TextEncoding::Charset utf16ByZeros(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size() & ~qsizetype(1);
    qsizetype even = 0, odd = 0;
    for (qsizetype i = 0; i < n; i += 2) {
        even += p[i] == 0;
        odd += p[i + 1] == 0;
    }
    TextEncoding::Charset charset;
    if (odd > 0 && odd > 2 * even)
        charset = TextEncoding::Utf16Le;
    else if (even > 0 && even > 2 * odd)
        charset = TextEncoding::Utf16Be;
    else
        return TextEncoding::Cp932;
    const bool big = charset == TextEncoding::Utf16Be;
    for (qsizetype i = 0; i < n; i += 2) {
        const char16_t u = static_cast<char16_t>(big ? (p[i] << 8) | p[i + 1] : p[i] | (p[i + 1] << 8));
        if (QChar::isLowSurrogate(u))
            return TextEncoding::Cp932;
        if (QChar::isHighSurrogate(u)) {
            if (i + 3 >= n)
                return TextEncoding::Cp932;
            const char16_t next = static_cast<char16_t>(big ? (p[i + 2] << 8) | p[i + 3] : p[i + 2] | (p[i + 3] << 8));
            if (!QChar::isLowSurrogate(next))
                return TextEncoding::Cp932;
            i += 2;
        }
    }
    return charset;
}

// Read by iconv without a rejected byte, and written back by it to the very same bytes.
bool iconvKeeps(const QByteArray &bytes, TextEncoding::Charset charset)
{
    if (charset != TextEncoding::Iso2022Jp) {
        // EUC-JP has no byte in 80-8D, 90-A0 or FF; Shift_JIS text has them nearly everywhere.
        for (const char ch : bytes) {
            const auto c = static_cast<unsigned char>(ch);
            if (c >= 0x80 && (c < 0x8E || (c > 0x8F && c < 0xA1) || c == 0xFF))
                return false;
        }
    }
    IconvConverter dec("UTF-16LE", iconvName(charset));
    if (!dec.valid())
        return false;
    bool clean = false;
    const QString text = dec.decodeAll(bytes, 0, &clean);
    if (!clean)
        return false;
    bool ok = false;
    return encodeIconv(text, charset, &ok) == bytes && ok;
}

bool looksLikeIso2022Jp(const QByteArray &bytes)
{
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return bytes.contains("\x1B$B") || bytes.contains("\x1B$@") || bytes.contains("\x1B(J");
}

// Well-formed UTF-8 as it is: QString::fromUtf8 would drop a second byte-order mark.
QString utf8Text(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

// UTF-8 that may hold bytes which are no part of a well-formed sequence: each is a placeholder.
QString utf8KeepingBytes(QByteArrayView bytes, bool *clean)
{
    bool nonAscii = false;
    if (checkUtf8(bytes.data(), bytes.size(), &nonAscii)) {
        if (clean)
            *clean = true;
        return utf8Text(bytes);
    }
    QString out;
    out.reserve(bytes.size());
    const char *p = bytes.data();
    const qsizetype n = bytes.size();
    qsizetype from = 0;
    bool none = true;
    for (qsizetype i = 0; i < n;) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        const int length = utf8SequenceLength(c);
        if (i + length <= n && checkUtf8(p + i, length, &nonAscii)) {
            i += length;
            continue;
        }
        out += utf8Text(bytes.sliced(from, i - from));
        out += placeholderFor(c);
        none = false;
        from = ++i;
    }
    out += utf8Text(bytes.sliced(from));
    if (clean)
        *clean = none;
    return out;
}

} // namespace

QString encodingName(TextEncoding::Charset charset)
{
    switch (charset) {
    case TextEncoding::Cp932: return QStringLiteral("Shift_JIS");
    case TextEncoding::Utf8: return QStringLiteral("UTF-8");
    case TextEncoding::Utf16Le: return QStringLiteral("UTF-16LE");
    case TextEncoding::Utf16Be: return QStringLiteral("UTF-16BE");
    case TextEncoding::EucJpMs:
    case TextEncoding::EucJp: return QStringLiteral("EUC-JP");
    case TextEncoding::Iso2022Jp: return QStringLiteral("ISO-2022-JP");
    }
    return {};
}

bool canHold(const QString &text, const TextEncoding &encoding)
{
    bool ok = true;
    if (encoding.charset == TextEncoding::Cp932)
        encodeCp932(text, true, &ok);
    else if (isIconvCharset(encoding.charset))
        encodeIconv(text, encoding.charset, &ok);
    return ok; // the Unicode charsets hold everything, placeholders as the characters they are
}

QString charactersNotHeld(const QString &text, const TextEncoding &encoding)
{
    QString out;
    if (canHold(text, encoding))
        return out;
    QSet<char32_t> seen;
    for (qsizetype i = 0; i < text.size();) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const QString one = text.mid(i, pair ? 2 : 1);
        i += one.size();
        const char32_t cp = one.toUcs4().value(0);
        if (cp < 0x80 || seen.contains(cp))
            continue;
        seen.insert(cp);
        if (!canHold(one, encoding))
            out += one;
    }
    return out;
}

TextEncoding chooseWriteEncoding(const QString &text, const TextEncoding &wanted)
{
    if (canHold(text, wanted))
        return wanted;
    TextEncoding fallback = kFallbackEncoding;
    fallback.lineEnd = wanted.lineEnd; // line ends are the file's, whatever its encoding
    return fallback;
}

QByteArray encodeText(const QString &text, const TextEncoding &wanted, TextEncoding *used)
{
    const TextEncoding encoding = chooseWriteEncoding(text, wanted);
    const bool utf16 = encoding.charset == TextEncoding::Utf16Le || encoding.charset == TextEncoding::Utf16Be;
    const QByteArray mark = encoding.byteOrderMark && !utf16 ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    QByteArray out;
    switch (encoding.charset) {
    case TextEncoding::Cp932: out = mark + encodeCp932(text, true, nullptr, &encoding.forms); break;
    case TextEncoding::Utf8: out = mark + (encoding.keptBytes ? encodeUtf8KeepingBytes(text) : text.toUtf8()); break;
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
        out = encodeUtf16(text, encoding.charset == TextEncoding::Utf16Be, encoding.byteOrderMark, encoding.oddByte);
        break;
    case TextEncoding::EucJpMs:
    case TextEncoding::EucJp:
    case TextEncoding::Iso2022Jp: out = mark + encodeIconv(text, encoding.charset, nullptr); break;
    }
    if (used)
        *used = encoding;
    return out;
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

TextEncoding detectTextEncoding(const QByteArray &bytes)
{
    auto make = [](TextEncoding::Charset charset, bool mark = false, int oddByte = -1) {
        TextEncoding e;
        e.charset = charset;
        e.byteOrderMark = mark;
        e.oddByte = oddByte;
        return e;
    };
    const int odd = bytes.size() % 2 ? static_cast<unsigned char>(bytes.back()) : -1;
    bool nonAscii = false;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return make(bytes.startsWith("\xFE\xFF") ? TextEncoding::Utf16Be : TextEncoding::Utf16Le, true, odd);
    if (hasUtf8Bom(bytes))
        return make(checkUtf8(bytes.constData() + 3, bytes.size() - 3, &nonAscii) ? TextEncoding::Utf8
                                                                                  : TextEncoding::Cp932,
                    true);
    if (bytes.contains('\0')) {
        const TextEncoding::Charset utf16 = utf16ByZeros(bytes);
        if (utf16 != TextEncoding::Cp932)
            return make(utf16, false, odd);
    }
    if (checkUtf8(bytes.constData(), bytes.size(), &nonAscii)) {
        if (nonAscii && !readsBetterAsHalfWidthKatakana(bytes))
            return make(TextEncoding::Utf8);
        if (!nonAscii)
            return looksLikeIso2022Jp(bytes) && iconvKeeps(bytes, TextEncoding::Iso2022Jp)
                       ? make(TextEncoding::Iso2022Jp)
                       : make(TextEncoding::Cp932);
    }
    int kana = 0, wide = 0;
    const bool cp932 = isValidCp932(bytes, &kana, &wide);
    constexpr int kFewBytes = 8;
    if (!cp932 || (kana + 2 * wide > kFewBytes && kana > wide)) {
        for (const auto euc : {TextEncoding::EucJpMs, TextEncoding::EucJp}) {
            if (iconvKeeps(bytes, euc))
                return make(euc);
        }
    }
    return make(TextEncoding::Cp932);
}

qsizetype textStart(const TextEncoding &encoding)
{
    // UTF-16's mark is skipped by its decoder, which also sets its odd last byte aside.
    const bool utf16 = encoding.charset == TextEncoding::Utf16Le || encoding.charset == TextEncoding::Utf16Be;
    return encoding.byteOrderMark && !utf16 ? 3 : 0;
}

namespace {
QString decodeUtf16Part(QByteArrayView bytes, bool bigEndian)
{
    const bool mark = bytes.size() >= 2
                      && (bigEndian ? bytes[0] == '\xFE' && bytes[1] == '\xFF'
                                    : bytes[0] == '\xFF' && bytes[1] == '\xFE');
    return decodeUtf16(mark ? bytes.sliced(2) : bytes, bigEndian, nullptr);
}
} // namespace

QString decodePart(QByteArrayView bytes, TextEncoding::Charset charset, Cp932Forms *forms)
{
    switch (charset) {
    case TextEncoding::Cp932: return decodeCp932(bytes, Undecodable::Placeholder, forms);
    case TextEncoding::Utf8: return utf8KeepingBytes(bytes, nullptr);
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be: return decodeUtf16Part(bytes, charset == TextEncoding::Utf16Be);
    case TextEncoding::EucJpMs:
    case TextEncoding::EucJp:
    case TextEncoding::Iso2022Jp: {
        IconvConverter dec("UTF-16LE", iconvName(charset));
        return dec.decodeAll(bytes, kPlaceholderBase);
    }
    }
    return {};
}

QString decodeText(const QByteArray &bytes, TextEncoding *found)
{
    TextEncoding encoding = detectTextEncoding(bytes);
    const QString text = decodePart(QByteArrayView(bytes).sliced(textStart(encoding)), encoding.charset,
                                    &encoding.forms);
    if (found)
        *found = std::move(encoding);
    return text;
}

TextEncoding::Charset eucJpFor(const QByteArray &bytes)
{
    if (iconvKeeps(bytes, TextEncoding::EucJpMs) || !iconvKeeps(bytes, TextEncoding::EucJp))
        return TextEncoding::EucJpMs;
    return TextEncoding::EucJp;
}

QString decodeTextAs(const QByteArray &bytes, TextEncoding::Charset charset, TextEncoding *used)
{
    TextEncoding encoding;
    encoding.charset = charset;
    qsizetype start = 0;
    if (charset == TextEncoding::Utf16Le || charset == TextEncoding::Utf16Be) {
        // The mark, when there is one, tells the byte order; without one, the zero bytes do.
        if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
            encoding.charset = bytes.startsWith("\xFE\xFF") ? TextEncoding::Utf16Be : TextEncoding::Utf16Le;
            encoding.byteOrderMark = true;
        } else if (utf16ByZeros(bytes) == TextEncoding::Utf16Be) {
            encoding.charset = TextEncoding::Utf16Be;
        }
        encoding.oddByte = bytes.size() % 2 ? static_cast<unsigned char>(bytes.back()) : -1;
    } else if (hasUtf8Bom(bytes)) {
        encoding.byteOrderMark = true;
        start = 3;
    }
    const QByteArrayView body = QByteArrayView(bytes).sliced(start);
    QString text;
    if (encoding.charset == TextEncoding::Utf8) {
        bool clean = true;
        text = utf8KeepingBytes(body, &clean);
        encoding.keptBytes = !clean;
    } else {
        text = decodePart(body, encoding.charset, &encoding.forms);
    }
    if (used)
        *used = std::move(encoding);
    return text;
}

} // namespace codec
