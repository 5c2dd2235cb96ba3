#include "platform/formats/rtf/reader.h"

#include "platform/formats/rtf/rtfpicture.h"
#include "platform/formats/rtf/rtftable.h"

#include "platform/encoding/iconvconverter.h"
#include "platform/formats/rtf/keptgroups.h"
#include "platform/text/textproperties.h"

#include "platform/encoding/codec.h"

#include <QHash>
#include <QMutex>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtMath>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <cerrno>

namespace rtf {
namespace {

// Limits that keep hostile input from exhausting the stack, time or memory. Real documents stay
// far below them; groups nested deeper are read as if flat.
constexpr int kMaxDepth = 1000;
constexpr int kMaxWordLength = 32;
constexpr int kMaxTableEntries = 1 << 15;
constexpr int kMaxFontNameBytes = 1024;
constexpr int kDefaultHalfPoints = 24;
constexpr int kMaxHalfPoints = 3276; // 1638 points, the largest size the editor offers
// Fields inside field results deeper than this are read for their text alone: each field is
// looked over ahead of reading it, which must not cost more than a few passes over the file.
constexpr int kMaxKeptFieldNesting = 8;
// Characters of an object's result text shown for it, and the most bytes read for them.
constexpr qsizetype kMaxShownResult = 200;
constexpr qsizetype kMaxDecodedResult = 4096;

// ---- code pages -------------------------------------------------------------------------

// Windows' code page of symbol fonts: their bytes are read as Windows Latin so that something
// like the glyph shows, and bytes Latin has no character for keep their byte in the private
// use area (U+F000 + byte), where the writer finds it again.
constexpr int kSymbolCodePage = 42;

int codePageOfCharset(int charset, int ansiCodePage)
{
    switch (charset) {
    case 0: return 1252;
    case 2: return kSymbolCodePage;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return ansiCodePage; // 1 (DEFAULT) and anything unknown
    }
}

// Code pages read here: all keep ASCII as ASCII, which RTF's own syntax assumes. A file naming
// any other (EBCDIC, Johab with its won sign at 0x5C) is read in the fallback code page.
bool isKnownCodePage(int codePage)
{
    switch (codePage) {
    case 437:
    case 850:
    case 852:
    case 866:
    case 874:
    case 932:
    case 936:
    case 949:
    case 950:
    case 1250:
    case 1251:
    case 1252:
    case 1253:
    case 1254:
    case 1255:
    case 1256:
    case 1257:
    case 1258:
    case 10000:
    case 20127:
    case 65001: return true;
    default: return false;
    }
}

bool isMultiByte(int codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

bool isLeadByte(int codePage, unsigned char c)
{
    if (codePage == 932)
        return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    return isMultiByte(codePage) && c >= 0x81 && c <= 0xFE;
}

bool isTrailByte(unsigned char c)
{
    return c >= 0x40 && c != 0x7F && c <= 0xFE;
}

QByteArray iconvName(int codePage)
{
    switch (codePage) {
    case 10000: return "MACINTOSH";
    case 20127: return "ASCII";
    default: return "CP" + QByteArray::number(codePage);
    }
}

using ByteTable = std::array<char16_t, 256>;

// Single-byte code pages as tables learnt once from iconv.
const ByteTable &singleByteTable(int codePage)
{
    static QMutex mutex;
    static std::map<int, ByteTable> tables;
    QMutexLocker lock(&mutex);
    auto found = tables.find(codePage);
    if (found != tables.end())
        return found->second;
    ByteTable table;
    IconvConverter cd("UTF-16LE", iconvName(codePage).constData());
    IconvConverter fallback("UTF-16LE", "CP1252");
    IconvConverter &use = cd.valid() ? cd : fallback;
    for (int b = 0; b < 256; ++b) {
        const QString one = use.valid() ? use.decodeAll(QByteArray(1, static_cast<char>(b))) : QString(QChar(b));
        table[b] = one.size() == 1 ? one.at(0).unicode() : char16_t(QChar::ReplacementCharacter);
    }
    return tables.emplace(codePage, table).first->second;
}

QString decodeBytes(const QByteArray &bytes, int codePage)
{
    if (codePage == 932)
        return codec::fromCp932(bytes);
    if (codePage == 65001)
        return QString::fromUtf8(bytes);
    if (isMultiByte(codePage)) {
        IconvConverter cd("UTF-16LE", iconvName(codePage).constData());
        if (cd.valid())
            return cd.decodeAll(bytes);
    }
    const ByteTable &table = singleByteTable(codePage == kSymbolCodePage ? 1252 : codePage);
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = QChar(table[b]);
        if (codePage == kSymbolCodePage && table[b] == QChar::ReplacementCharacter)
            d[i] = QChar(static_cast<char16_t>(0xF000 + b));
    }
    return out;
}

// Text that arrives as code-page bytes and as Unicode characters in turn; bytes are decoded
// together so that a double-byte character written as two escapes stays one character.
// A std::string holds the bytes because they arrive one escape at a time, and its appends are
// cheap inline code where QByteArray's are calls.
struct TextSink {
    std::string bytes;
    QString text;

    void flushBytes(int codePage)
    {
        if (bytes.empty())
            return;
        text += decodeBytes(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())), codePage);
        bytes.clear();
    }
    bool isEmpty() const { return bytes.empty() && text.isEmpty(); }
};

// ---- reader state -----------------------------------------------------------------------

enum class Dest : uint8_t { Text, FontTable, ColorTable, UprAnsi };
enum class Align : uint8_t { Left, Center, Right, Justify };

// The kinds of character that associated properties tell apart: low ASCII (\loch), other
// single-byte text (\hich) and double-byte, that is East Asian, text (\dbch).
enum class CharKind : uint8_t { Loch, Hich, Dbch };
inline constexpr int kCharKinds = 3;

// What \af \afs \ab \ai give one kind of character; unset (-1) falls back to the run's own.
struct Associated {
    int font = -1;
    int halfPoints = -1;
    int8_t bold = -1;
    int8_t italic = -1;
    bool operator==(const Associated &) const = default;
};

struct CharProps {
    int font = -1; // -1: the default font (\deff)
    int halfPoints = kDefaultHalfPoints;
    int color = 0;     // index into the colour table; 0 is the automatic colour
    int highlight = 0; // the same for the background; 0 is none
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    // The kind the last \loch \hich \dbch named, which the associated words that follow
    // describe; none after \rtlch \ltrch, whose associated words describe right-to-left text.
    std::optional<CharKind> kind;
    std::array<Associated, kCharKinds> associated;
    bool operator==(const CharProps &) const = default;
};

// Whether associated properties set any kind of character apart from the run's own (a writer
// that names the run's face for every kind, as ours does, sets none apart).
bool hasAssociated(const CharProps &p)
{
    for (const Associated &a : p.associated) {
        if (!(a == Associated()) && !(a == Associated{p.font, -1, -1, -1}))
            return true;
    }
    return false;
}

// East Asian scripts and the full- and half-width forms, as a Japanese word processor sets them
// in its Asian font: Hangul Jamo, CJK radicals to Yi, Hangul syllables, compatibility
// ideographs and forms, and the supplementary ideograph planes.
bool isEastAsian(char32_t c)
{
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xA960 && c <= 0xA97F)
           || (c >= 0xAC00 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F)
           || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

CharKind kindOf(char32_t c)
{
    if (c < 0x80)
        return CharKind::Loch;
    return isEastAsian(c) ? CharKind::Dbch : CharKind::Hich;
}

struct CharPropsHash {
    size_t operator()(const CharProps &p) const noexcept
    {
        size_t h = static_cast<size_t>(p.font) * 1000003u;
        h ^= static_cast<size_t>(p.halfPoints) * 8191u;
        h ^= static_cast<size_t>(p.color) * 131u;
        h ^= static_cast<size_t>(p.highlight) * 524287u;
        return h ^ (p.bold ? 1u : 0u) ^ (p.italic ? 2u : 0u) ^ (p.underline ? 4u : 0u) ^ (p.strike ? 8u : 0u);
    }
};

// A paragraph's style and list: numbers into the style sheet and list tables, which are kept
// with the document, so that a written file's paragraphs still name their entries.
struct ParaWords {
    int style = -1;   // \s
    int list = -1;    // \ls
    int level = -1;   // \ilvl
    int outline = -1; // \outlinelevel
    bool operator==(const ParaWords &) const = default;
    QByteArray bytes() const
    {
        QByteArray out;
        const auto add = [&out](const char *word, int n) {
            if (n >= 0)
                out += word + QByteArray::number(n);
        };
        add("\\s", style);
        add("\\ls", list);
        add("\\ilvl", level);
        add("\\outlinelevel", outline);
        return out;
    }
};

struct GroupState {
    CharProps chars;
    Align align = Align::Left;
    ParaWords para;
    int uc = 1;
    Dest dest = Dest::Text;
    bool inTable = false;     // \intbl
    qsizetype open = -1;      // where the group's '{' is, for groups kept as they are written
    bool fieldResult = false; // the result of a field whose instruction is kept
};

struct Font {
    QString name;
    int charset = -1;
    int codePage = 0;
};

// How a control word takes its parameter: a flag sets a property, or clears it with a parameter
// of 0 (\b0), and some flags ignore it; a value carries a number, 0 when the word has none; a
// destination starts a part of the document with a meaning of its own; a symbol stands for a
// character or a break.
enum class WordKind : uint8_t { Flag, Value, Destination, Symbol };

// Underline kinds other than plain \ul all show as an underline here.
constexpr std::string_view kUnderlineKinds[] = {
    "uld",   "uldash",   "uldashd",   "uldashdd",   "uldb",      "ulhwave",    "ulldash", "ulth",
    "ulthd", "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw",     "ulwave",
};

// Destinations whose content is not document text.
constexpr std::string_view kSkippedDestinations[] = {
    "stylesheet",
    "info",
    "pict",
    "object",
    "header",
    "headerl",
    "headerr",
    "headerf",
    "footer",
    "footerl",
    "footerr",
    "footerf",
    "footnote",
    "annotation",
    "fldinst",
    "nonshppict",
    "shp",
    "shpinst",
    "shppict",
    "themedata",
    "colorschememapping",
    "latentstyles",
    "datastore",
    "listtable",
    "listoverridetable",
    "rsidtbl",
    "revtbl",
    "generator",
    "filetbl",
    "pntxta",
    "pntxtb",
    "pn",
    "xe",
    "tc",
    "txe",
    "template",
    "falt",
    "panose",
    "fontemb",
    "fontfile",
    "docvar",
    "userprops",
    "xmlnstbl",
    "pgdsctbl",
    "mmathPr",
    "atnid",
    "atnauthor",
    "bkmkstart",
    "bkmkend",
    "private",
    "objdata",
    "result",
    "sp",
    "sn",
    "sv",
    "background",
    "blipuid",
};

bool isAsciiLetterByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Raw Shift_JIS in RTF comes in two styles where a trail byte is 0x5C, '{' or '}'. Japanese
// writers put the pair raw (表 is 95 5C, and a \par or } after it is RTF); writers that escape
// byte by byte write 95 \\ (and 83 \} for マ). Only the text around such bytes tells them apart:
// a raw 0x5C trail followed by ordinary text is raw writing; an escaped one followed by what
// could not follow a backslash in RTF (95 5C 5C 8E A6, 表示) is byte-wise escaping.
bool escapesTrailBytes(const QByteArray &data)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data.constData());
    const qsizetype n = data.size();
    int raw = 0;
    int escaped = 0;
    for (qsizetype i = 0; i + 2 < n; ++i) {
        if (!isLeadByte(932, p[i]))
            continue;
        if (p[i + 1] != '\\') {
            if (isTrailByte(p[i + 1]))
                ++i;
            continue;
        }
        const unsigned char next = p[i + 2];
        if (next == '\\') {
            const unsigned char after = i + 3 < n ? p[i + 3] : ' ';
            if (!isAsciiLetterByte(after) && !std::strchr("\\{}'*~-_:|\r\n", after))
                ++escaped;
        } else if (next != '{' && next != '}' && next != '\'' && !isAsciiLetterByte(next)) {
            ++raw;
        }
        ++i;
    }
    return escaped > raw;
}

class Reader final {
public:
    Reader(const QByteArray &data, QTextCursor &cursor)
        : m_begin(reinterpret_cast<const unsigned char *>(data.constData())), m_p(m_begin), m_end(m_p + data.size()),
          m_cursor(cursor), m_escapedTrailBytes(escapesTrailBytes(data))
    {
        m_stack.reserve(64);
    }

    const kept::DocumentParts &documentParts() const { return m_parts; }

    void run()
    {
        while (m_p < m_end && !m_done) {
            const unsigned char c = *m_p;
            switch (c) {
            case '{':
                ++m_p;
                openGroup();
                break;
            case '}':
                ++m_p;
                closeGroup();
                break;
            case '\\':
                ++m_p;
                controlSequence();
                break;
            case '\r':
            case '\n':
            case 0: ++m_p; break;
            default: plainBytes(); break;
            }
        }
        finish();
    }

private:
    // ---- groups ----

    void openGroup()
    {
        m_skipFallback = 0;
        m_groupOpen = m_p - 1;
        if (static_cast<int>(m_stack.size()) >= kMaxDepth) {
            ++m_overflow;
            return;
        }
        m_stack.push_back(m_st);
        m_st.open = m_p - 1 - m_begin;
        m_st.fieldResult = false;
    }

    void closeGroup()
    {
        m_skipFallback = 0;
        m_starNext = false; // a \* marks only the group it opens
        if (m_overflow > 0) {
            --m_overflow;
            return;
        }
        if (m_stack.empty()) {
            m_done = true; // the document's own group has ended; anything after it is not read
            return;
        }
        // A font entry ends with its own group, not with a group nested in it such as \*\panose.
        if (m_st.dest == Dest::FontTable && m_fontEntryDepth == m_stack.size())
            commitFont();
        if (m_st.dest == Dest::ColorTable && m_stack.back().dest != Dest::ColorTable)
            commitColorIfPending();
        const bool fieldResult = m_st.fieldResult;
        m_st = m_stack.back();
        m_stack.pop_back();
        if (fieldResult)
            closeFieldResult();
    }

    // Consumes the rest of the current group without interpreting it, then closes it; returns
    // how many groups the data left open by ending first.
    int skipGroup()
    {
        int depth = 1;
        while (m_p < m_end) {
            const unsigned char c = *m_p++;
            if (c == '{') {
                ++depth;
            } else if (c == '}') {
                if (--depth == 0)
                    break;
            } else if (c == '\\' && m_p < m_end) {
                if (isAsciiLetter(*m_p)) {
                    char word[kMaxWordLength + 1];
                    bool hasParam = false;
                    const int param = readWord(word, hasParam);
                    if (std::string_view(word) == "bin" && hasParam)
                        skipBinary(param);
                } else {
                    ++m_p; // an escaped brace or backslash, or the quote of \'xx
                }
            }
        }
        closeGroup();
        return depth;
    }

    // Japanese text arrives as long chains of \'xx escapes; they are taken here in one loop.
    void moreHexBytes()
    {
        if (m_skipFallback > 0 || m_st.dest != Dest::Text)
            return;
        beginText(); // the escape before may have been a skipped fallback
        while (m_end - m_p >= 4 && m_p[0] == '\\' && m_p[1] == '\'') {
            const int high = hexValue(m_p[2]);
            const int low = hexValue(m_p[3]);
            if (high < 0 || low < 0)
                return;
            m_run.bytes.push_back(static_cast<char>(high * 16 + low));
            m_p += 4;
        }
    }

    // The document's own group is never skipped as a whole.
    void skipDestination()
    {
        if (!m_stack.empty() || m_overflow > 0)
            skipGroup();
    }

    // ---- tokens ----

    static bool isAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
    static int hexValue(unsigned char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Reads a control word at m_p (letters, an optional signed number, an optional blank).
    // Words longer than the limit are read to their end and come back empty, as unknown.
    int readWord(char (&word)[kMaxWordLength + 1], bool &hasParam)
    {
        int length = 0;
        bool overlong = false;
        while (m_p < m_end && isAsciiLetter(*m_p)) {
            if (length < kMaxWordLength)
                word[length++] = static_cast<char>(*m_p);
            else
                overlong = true;
            ++m_p;
        }
        word[overlong ? 0 : length] = '\0';
        hasParam = false;
        bool negative = false;
        if (m_p + 1 < m_end && *m_p == '-' && isDigit(m_p[1])) {
            negative = true;
            ++m_p;
        }
        long long value = 0;
        while (m_p < m_end && isDigit(*m_p)) {
            hasParam = true;
            if (value <= INT_MAX)
                value = value * 10 + (*m_p - '0');
            ++m_p;
        }
        if (m_p < m_end && *m_p == ' ')
            ++m_p;
        if (negative)
            value = -value;
        return static_cast<int>(qBound(static_cast<long long>(INT_MIN), value, static_cast<long long>(INT_MAX)));
    }

    void skipBinary(int count)
    {
        if (count <= 0)
            return;
        const auto available = m_end - m_p;
        m_p += qMin<std::ptrdiff_t>(count, available);
    }

    void controlSequence()
    {
        if (m_p >= m_end)
            return;
        const unsigned char c = *m_p;
        if (isAsciiLetter(c)) {
            m_wordStart = m_p - 1;
            char word[kMaxWordLength + 1];
            bool hasParam = false;
            const int param = readWord(word, hasParam);
            if (m_skipFallback > 0) {
                --m_skipFallback;
                m_starNext = false;
                if (std::string_view(word) == "bin" && hasParam)
                    skipBinary(param);
                return;
            }
            controlWord(word, hasParam, param);
            return;
        }
        ++m_p;
        m_starNext = c == '*';
        if (m_starNext)
            return;
        if (c == '\'') {
            int value = 0;
            int digits = 0;
            while (digits < 2 && m_p < m_end && hexValue(*m_p) >= 0) {
                value = value * 16 + hexValue(*m_p++);
                ++digits;
            }
            // An escape cut short (\'8 at the end, \'4g) is no byte at all: taking its one digit
            // as a value would put an invisible control character into the text.
            if (digits == 2) {
                textByte(static_cast<unsigned char>(value), true);
                moreHexBytes();
            }
            return;
        }
        if (m_skipFallback > 0) {
            --m_skipFallback;
            return;
        }
        switch (c) {
        case '\\':
        case '{':
        case '}': textByte(c); break;
        case '~': textChar(QChar(0x00A0)); break;
        case '-': textChar(QChar(0x00AD)); break;
        case '_': textChar(QChar(0x2011)); break;
        case '\r':
        case '\n': paragraphBreak(); break;
        default: break; // \: \| and unknown symbols
        }
    }

    // ---- control words ----

    using Handler = void (*)(Reader &r, int param);
    struct Keyword {
        std::string_view word;
        WordKind kind = WordKind::Flag;
        int defaultParam = 0;    // the parameter of the word written without one
        Handler apply = nullptr; // none: a destination skipped as a whole
    };

    static constexpr auto keywordTable()
    {
        using R = Reader;
        using enum WordKind;
        const Keyword rows[] = {
            {"fonttbl", Destination, 0,
             [](R &r, int) {
                 r.m_st.dest = Dest::FontTable;
                 r.resetFontEntry();
             }},
            {"colortbl", Destination, 0,
             [](R &r, int) {
                 r.m_st.dest = Dest::ColorTable;
                 r.m_colorPending = false;
             }},
            {"upr", Destination, 0, [](R &r, int) { r.m_st.dest = Dest::UprAnsi; }},
            {"ud", Destination, 0, [](R &r, int) { r.m_st.dest = Dest::Text; }},

            {"ansi", Flag, 1, [](R &r, int) { r.m_ansiCodePage = 1252; }},
            {"mac", Flag, 1, [](R &r, int) { r.m_ansiCodePage = 10000; }},
            {"pc", Flag, 1, [](R &r, int) { r.m_ansiCodePage = 437; }},
            {"pca", Flag, 1, [](R &r, int) { r.m_ansiCodePage = 850; }},
            {"ansicpg", Value, 0,
             [](R &r, int p) {
                 if (isKnownCodePage(p))
                     r.m_ansiCodePage = p;
             }},
            {"deff", Value, 0,
             [](R &r, int p) {
                 r.m_defaultFont = p;
                 r.m_formats.clear();
             }},
            {"uc", Value, 0, [](R &r, int p) { r.m_st.uc = qBound(0, p, 1 << 16); }},
            {"u", Value, 0,
             [](R &r, int p) {
                 r.unicodeChar(p);
                 r.m_skipFallback = r.m_st.uc;
             }},
            {"bin", Value, 0, [](R &r, int p) { r.skipBinary(p); }},

            {"f", Value, 0,
             [](R &r, int p) {
                 if (r.m_st.dest != Dest::FontTable) {
                     r.m_st.chars.font = p;
                     return;
                 }
                 if (r.m_fontIndex >= 0 && !r.m_fontName.isEmpty())
                     r.commitFont();
                 r.m_fontIndex = p;
                 r.m_fontEntryDepth = r.m_stack.size();
             }},
            {"fcharset", Value, 0,
             [](R &r, int p) {
                 if (r.m_st.dest == Dest::FontTable)
                     r.m_fontCharset = p;
             }},
            {"cpg", Value, 0,
             [](R &r, int p) {
                 if (r.m_st.dest == Dest::FontTable)
                     r.m_fontCodePage = p;
             }},
            {"red", Value, 0,
             [](R &r, int p) {
                 r.m_red = qBound(0, p, 255);
                 r.m_colorPending = true;
             }},
            {"green", Value, 0,
             [](R &r, int p) {
                 r.m_green = qBound(0, p, 255);
                 r.m_colorPending = true;
             }},
            {"blue", Value, 0,
             [](R &r, int p) {
                 r.m_blue = qBound(0, p, 255);
                 r.m_colorPending = true;
             }},

            {"plain", Flag, 1, [](R &r, int) { r.m_st.chars = CharProps(); }},
            {"b", Flag, 1, [](R &r, int p) { r.m_st.chars.bold = p != 0; }},
            {"i", Flag, 1, [](R &r, int p) { r.m_st.chars.italic = p != 0; }},
            {"ul", Flag, 1, underline},
            {"ulnone", Flag, 1, [](R &r, int) { r.m_st.chars.underline = false; }},
            {"strike", Flag, 1, [](R &r, int p) { r.m_st.chars.strike = p != 0; }},
            {"striked", Flag, 1, [](R &r, int p) { r.m_st.chars.strike = p != 0; }},
            {"fs", Value, 0, [](R &r, int p) { r.m_st.chars.halfPoints = halfPointsOf(p); }},
            {"cf", Value, 0, [](R &r, int p) { r.m_st.chars.color = qMax(0, p); }},

            {"loch", Flag, 1, [](R &r, int) { r.m_st.chars.kind = CharKind::Loch; }},
            {"hich", Flag, 1, [](R &r, int) { r.m_st.chars.kind = CharKind::Hich; }},
            {"dbch", Flag, 1, [](R &r, int) { r.m_st.chars.kind = CharKind::Dbch; }},
            {"rtlch", Flag, 1, [](R &r, int) { r.m_st.chars.kind.reset(); }},
            {"ltrch", Flag, 1, [](R &r, int) { r.m_st.chars.kind.reset(); }},
            {"af", Value, 0,
             [](R &r, int p) {
                 if (Associated *a = r.associated())
                     a->font = qMax(0, p);
             }},
            {"afs", Value, 0,
             [](R &r, int p) {
                 if (Associated *a = r.associated())
                     a->halfPoints = halfPointsOf(p);
             }},
            {"ab", Flag, 1,
             [](R &r, int p) {
                 if (Associated *a = r.associated())
                     a->bold = p != 0;
             }},
            {"ai", Flag, 1,
             [](R &r, int p) {
                 if (Associated *a = r.associated())
                     a->italic = p != 0;
             }},

            {"pard", Flag, 1,
             [](R &r, int) {
                 r.m_st.align = Align::Left;
                 r.m_st.para = {};
                 r.m_st.inTable = false;
             }},
            {"s", Value, 0, [](R &r, int p) { r.m_st.para.style = qMax(0, p); }},
            {"ls", Value, 0, [](R &r, int p) { r.m_st.para.list = qMax(0, p); }},
            {"ilvl", Value, 0, [](R &r, int p) { r.m_st.para.level = qBound(0, p, 8); }},
            {"outlinelevel", Value, 0, [](R &r, int p) { r.m_st.para.outline = qBound(0, p, 9); }},
            {"intbl", Flag, 1, [](R &r, int) { r.m_st.inTable = true; }},
            {"itap", Value, 0, [](R &r, int p) { r.m_st.inTable = p > 0; }},
            {"ql", Flag, 1, [](R &r, int) { r.m_st.align = Align::Left; }},
            {"qc", Flag, 1, [](R &r, int) { r.m_st.align = Align::Center; }},
            {"qr", Flag, 1, [](R &r, int) { r.m_st.align = Align::Right; }},
            {"qj", Flag, 1, [](R &r, int) { r.m_st.align = Align::Justify; }},
            {"qd", Flag, 1, [](R &r, int) { r.m_st.align = Align::Justify; }},

            {"par", Symbol, 0, paragraph},
            {"sect", Symbol, 0, [](R &r, int) { r.sectionBreak(); }},
            {"page", Symbol, 0, [](R &r, int) { r.pageBreak(); }},
            // A break before the paragraph that a \par has just begun (none before the first).
            {"pagebb", Flag, 1,
             [](R &r, int p) {
                 if (r.m_st.dest == Dest::Text && r.m_breakPending && !r.m_table.inRow())
                     r.m_pageBefore = p != 0;
             }},
            {"chftn", Symbol, 0,
             [](R &r, int) {
                 if (r.m_st.dest == Dest::Text)
                     r.m_footnoteMark = true;
             }},
            {"field", Destination, 0, [](R &r, int) { r.startField(); }},
            {"highlight", Value, 0, [](R &r, int p) { r.m_st.chars.highlight = qMax(0, p); }},
            {"row", Symbol, 0, [](R &r, int) { r.tableRow(); }},
            {"line", Symbol, 0, [](R &r, int) { r.textChar(QChar(QChar::LineSeparator)); }},
            {"lbr", Symbol, 0, [](R &r, int) { r.textChar(QChar(QChar::LineSeparator)); }},
            {"tab", Symbol, 0, [](R &r, int) { r.textByte('\t'); }},
            {"cell", Symbol, 0, [](R &r, int) { r.tableCell(); }},
            {"nestcell", Symbol, 0, [](R &r, int) { r.textByte('\t'); }},
            {"emdash", Symbol, 0, [](R &r, int) { r.textChar(QChar(0x2014)); }},
            {"endash", Symbol, 0, [](R &r, int) { r.textChar(QChar(0x2013)); }},
            {"emspace", Symbol, 0, [](R &r, int) { r.textChar(QChar(0x2003)); }},
            {"enspace", Symbol, 0, [](R &r, int) { r.textChar(QChar(0x2002)); }},
            {"qmspace", Symbol, 0, [](R &r, int) { r.textChar(QChar(0x2005)); }},
            {"bullet", Symbol, 0, [](R &r, int) { r.textChar(QChar(0x2022)); }},
            {"lquote", Symbol, 0, [](R &r, int) { r.textChar(QChar(0x2018)); }},
            {"rquote", Symbol, 0, [](R &r, int) { r.textChar(QChar(0x2019)); }},
            {"ldblquote", Symbol, 0, [](R &r, int) { r.textChar(QChar(0x201C)); }},
            {"rdblquote", Symbol, 0, [](R &r, int) { r.textChar(QChar(0x201D)); }},
            {"zwj", Symbol, 0, [](R &r, int) { r.textChar(QChar(0x200D)); }},
            {"zwnj", Symbol, 0, [](R &r, int) { r.textChar(QChar(0x200C)); }},
            {"ltrmark", Symbol, 0, [](R &r, int) { r.textChar(QChar(0x200E)); }},
            {"rtlmark", Symbol, 0, [](R &r, int) { r.textChar(QChar(0x200F)); }},
        };
        std::array<Keyword, std::size(rows) + std::size(kUnderlineKinds) + std::size(kSkippedDestinations)> table;
        auto out = std::copy(std::begin(rows), std::end(rows), table.begin());
        for (std::string_view word : kUnderlineKinds)
            *out++ = {word, Flag, 1, underline};
        for (std::string_view word : kSkippedDestinations)
            *out++ = {word, Destination, 0, nullptr};
        std::sort(table.begin(), table.end(), [](const Keyword &a, const Keyword &b) { return a.word < b.word; });
        return table;
    }

    static void underline(Reader &r, int p) { r.m_st.chars.underline = p != 0; }
    static void paragraph(Reader &r, int) { r.paragraphBreak(); }

    // What the associated words describe: the kind of character the last \loch \hich \dbch named.
    Associated *associated()
    {
        CharProps &ch = m_st.chars;
        return ch.kind ? &ch.associated[static_cast<size_t>(*ch.kind)] : nullptr;
    }

    static const Keyword *findKeyword(std::string_view word)
    {
        static constexpr auto kKeywords = keywordTable();
        static_assert(std::adjacent_find(kKeywords.begin(), kKeywords.end(),
                                         [](const Keyword &a, const Keyword &b) { return a.word == b.word; })
                      == kKeywords.end());
        // A longer word is read as unknown, so it could never be found; only a destination is
        // skipped without a handler; a flag written without a parameter is set.
        static_assert(std::all_of(kKeywords.begin(), kKeywords.end(), [](const Keyword &k) {
            return !k.word.empty() && k.word.size() <= static_cast<size_t>(kMaxWordLength)
                   && (k.apply || k.kind == WordKind::Destination) && (k.kind != WordKind::Flag || k.defaultParam == 1);
        }));
        const auto found = std::lower_bound(kKeywords.begin(), kKeywords.end(), word,
                                            [](const Keyword &k, std::string_view w) { return k.word < w; });
        return found != kKeywords.end() && found->word == word ? &*found : nullptr;
    }

    void controlWord(const char *word, bool hasParam, int param)
    {
        const bool star = m_starNext;
        m_starNext = false;
        if (m_st.dest == Dest::Text)
            m_table.word(word, param, reinterpret_cast<const char *>(m_wordStart), reinterpret_cast<const char *>(m_p));
        if (objectWord(word))
            return;
        if (m_st.dest == Dest::Text && keepWord(word, star, hasParam, param))
            return;
        const Keyword *keyword = findKeyword(word);
        if (star) {
            // An ignorable destination: only \ud (the Unicode half of \upr) is read.
            if (keyword && keyword->word == "ud") {
                keyword->apply(*this, 0);
            } else {
                noteLost(word);
                skipDestination();
            }
            return;
        }
        if (!keyword)
            return;
        if (!keyword->apply) {
            noteLost(word);
            skipDestination();
            return;
        }
        keyword->apply(*this, hasParam ? param : keyword->defaultParam);
    }

    static int halfPointsOf(int p) { return p <= 0 ? kDefaultHalfPoints : qMin(p, kMaxHalfPoints); }

    // A stretch of literal bytes up to the next character with a meaning of its own.
    void plainBytes()
    {
        m_starNext = false;
        if (m_skipFallback > 0 || m_st.dest != Dest::Text) {
            const unsigned char c = *m_p++;
            if (m_skipFallback > 0)
                --m_skipFallback;
            else
                textByte(c);
            return;
        }
        const int codePage = codePageOfRun(m_st.chars);
        const bool multiByte = isMultiByte(codePage);
        const unsigned char *start = m_p;
        while (m_p < m_end) {
            const unsigned char c = *m_p;
            if (c == '\\' || c == '{' || c == '}' || c == '\r' || c == '\n' || c == 0)
                break;
            // Some writers put Shift_JIS bytes in the stream unescaped; the second byte of such
            // a character may be a backslash or a brace. In a document that escapes such a byte
            // (\\ \{ \}) the escape is left to be read as one, and its byte joins the lead byte
            // in the run's bytes.
            if (multiByte && isLeadByte(codePage, c) && m_p + 1 < m_end && isTrailByte(m_p[1])
                && !(m_escapedTrailBytes && m_p[1] == '\\' && m_p + 2 < m_end
                     && (m_p[2] == '\\' || m_p[2] == '{' || m_p[2] == '}')))
                ++m_p;
            ++m_p;
        }
        beginText();
        m_run.bytes.append(reinterpret_cast<const char *>(start), static_cast<size_t>(m_p - start));
    }

    // ---- what is kept without being shown ----

    // Words and groups of the text that are kept as the file has them; true when word was one.
    bool keepWord(std::string_view word, bool star, bool hasParam, int param)
    {
        if (m_inInstruction)
            return false;
        if (word == "fldrslt") {
            // A field's result is its visible text, also where a writer marks it ignorable.
            if (!m_fields.empty() && m_fields.back().resultOpen == m_st.open)
                m_st.fieldResult = true;
            return true;
        }
        if (kept::isPageWord(word) && !star) {
            QByteArray bytes = '\\' + QByteArray(word.data(), static_cast<qsizetype>(word.size()));
            if (hasParam)
                bytes += QByteArray::number(param);
            if (m_sectionPending)
                m_pendingSection += bytes;
            else if (!m_anyText)
                m_parts.page += bytes;
            return true;
        }
        if (word == "shp" || word == "shpgrp" || word == "object")
            return keepShowingResult(word);
        const kept::Place place = kept::placeOf(word);
        if (place == kept::Place::None || m_stack.empty() || m_overflow > 0 || !startsGroup(word))
            return false;
        const bool footnoteMark = std::exchange(m_footnoteMark, false);
        QByteArray bytes = groupBytes();
        if (bytes.isEmpty())
            return true;
        QVariantMap tables = tablesFor(bytes);
        switch (place) {
        case kept::Place::Inline:
            if (word == "footnote" && footnoteMark)
                bytes.prepend("{\\super\\chftn}");
            insertKept(bytes, textproperty::KeptWhole, word == "listtext" ? listMark(bytes) : markOf(word), tables);
            break;
        case kept::Place::Document:
            m_parts.groups += bytes;
            m_parts.tables.insert(tables);
            break;
        case kept::Place::Section:
            if (m_sectionPending) {
                m_pendingSection += bytes;
                m_pendingSectionTables.insert(tables);
            } else {
                m_parts.sectionGroups += bytes;
                m_parts.tables.insert(tables);
            }
            break;
        case kept::Place::None: break;
        }
        return true;
    }

    // A shape or an embedded object is one object character holding its whole group, which
    // shows what its writer left for readers without it: its picture, else the text of its
    // result (\shprslt, \result), else a sign. False when the group cannot be kept (cut short):
    // it is skipped as lost.
    bool keepShowingResult(std::string_view word)
    {
        if (m_stack.empty() || m_overflow > 0 || !startsGroup(word))
            return false;
        const QByteArrayView data(reinterpret_cast<const char *>(m_begin), m_end - m_begin);
        const kept::FieldShape shape = kept::scanField(data, m_st.open, word == "object" ? "result" : "shprslt");
        const QByteArray bytes = groupBytes();
        if (bytes.isEmpty()) {
            noteLost(word); // cut short by the end of the file
            return true;
        }
        if (kept::hasWord(bytes, "pict")) {
            beginText();
            flushRun();
            QTextCharFormat format = formatFor(m_runProps);
            format.merge(pictureFormat(bytes));
            m_cursor.insertText(QString(QChar(QChar::ObjectReplacementCharacter)), format);
            return true;
        }
        QString text;
        if (shape.resultOpen >= 0 && shape.resultClose > shape.resultContent
            && shape.resultClose - shape.resultContent <= kMaxDecodedResult)
            text = decodedInstruction(
                       data.sliced(shape.resultContent, shape.resultClose - shape.resultContent).toByteArray())
                       .simplified()
                       .left(kMaxShownResult);
        insertKept(bytes, textproperty::KeptWhole, text.isEmpty() ? kept::lostPartName(word) : text, tablesFor(bytes),
                   {}, !text.isEmpty());
        return true;
    }

    void noteLost(std::string_view word)
    {
        if (m_st.dest != Dest::Text || m_inInstruction)
            return;
        const QString name = kept::lostPartName(word);
        if (!name.isEmpty() && !m_parts.lost.contains(name))
            m_parts.lost << name;
    }

    // Whether word is the first thing in the current group (after a \*): only then are the
    // group's bytes all its own, with no text before it that was read as the document's.
    bool startsGroup(std::string_view word) const
    {
        const unsigned char *p = m_begin + m_st.open + 1;
        const auto skipIgnored = [&] {
            while (p < m_end && (*p == '\r' || *p == '\n' || *p == 0))
                ++p;
        };
        skipIgnored();
        if (m_end - p >= 2 && p[0] == '\\' && p[1] == '*') {
            p += 2;
            skipIgnored();
        }
        const auto size = static_cast<std::ptrdiff_t>(word.size());
        // The word may end the data: nothing after it is read then.
        return m_end - p > size && p[0] == '\\' && std::memcmp(p + 1, word.data(), word.size()) == 0
               && (m_end - p == size + 1 || !isAsciiLetter(p[1 + size]));
    }

    static QString markOf(std::string_view word)
    {
        if (word == "footnote")
            return QStringLiteral("\u2020"); // dagger
        if (word == "bkmkstart" || word == "bkmkend")
            return QStringLiteral("\u25C7"); // white diamond
        return QStringLiteral("\u203B");     // reference mark
    }

    // A list paragraph's number or bullet, as the file wrote it for readers without lists.
    QString listMark(const QByteArray &bytes) const
    {
        const qsizetype start = bytes.indexOf("\\listtext") + 9;
        const QString text = decodedInstruction(bytes.mid(start, bytes.size() - 1 - start)).simplified();
        return text.isEmpty() ? QStringLiteral("\u2022") : text.left(8);
    }

    // The bytes of the current group from its '{' to its '}', which are read past; none for a
    // group the data cuts short, which might end inside an escape or binary data and could not
    // be closed safely in another file.
    QByteArray groupBytes()
    {
        const qsizetype open = m_st.open;
        if (skipGroup() > 0)
            return {};
        return QByteArray(reinterpret_cast<const char *>(m_begin + open), m_p - m_begin - open);
    }

    QVariantMap tablesFor(const QByteArray &bytes) const
    {
        return kept::tablesFor(
            bytes,
            [this](int n) -> std::optional<std::pair<QString, int>> {
                const auto found = m_fonts.constFind(n);
                if (found == m_fonts.constEnd())
                    return std::nullopt;
                const int charset = found->charset >= 0 ? found->charset : found->codePage == 932 ? 128 : 0;
                return std::make_pair(found->name, charset);
            },
            [this](int n) -> std::optional<QColor> {
                if (n > 0 && n < static_cast<int>(m_colors.size()) && m_colors[n])
                    return *m_colors[n];
                return std::nullopt;
            });
    }

    // An object character at the current place in the text.
    void insertKept(const QByteArray &bytes, int role, const QString &mark, const QVariantMap &tables,
                    const QString &ruby = {}, bool markIsText = false)
    {
        beginText();
        insertObject(bytes, role, mark, tables, ruby, markIsText);
    }

    void insertObject(const QByteArray &bytes, int role, const QString &mark, const QVariantMap &tables,
                      const QString &ruby = {}, bool markIsText = false)
    {
        flushRun();
        QTextCharFormat format = kept::objectFormat(formatFor(m_st.chars), bytes, role, mark, tables);
        if (!ruby.isEmpty())
            format.setProperty(textproperty::KeptRuby, ruby);
        if (markIsText)
            format.setProperty(textproperty::KeptMarkIsText, true);
        m_cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
    }

    // Section and page breaks wait for what follows them: the section's formatting words and
    // headers join its break, and a break before a paragraph goes at that paragraph's start.
    void flushPendingObjects()
    {
        if (m_sectionPending) {
            m_sectionPending = false;
            insertObject(std::exchange(m_pendingSection, {}), textproperty::KeptWhole, QStringLiteral("\u00A7"),
                         std::exchange(m_pendingSectionTables, {}));
        }
        if (m_pageBefore) {
            m_pageBefore = false;
            insertObject(QByteArrayLiteral("\\page"), textproperty::KeptWhole, QStringLiteral("\u00B6"), {});
        }
    }

    // A section or page break with nothing after it in its paragraph still starts a paragraph
    // of its own, so that it is written in place of a \par and read back the same.
    void placePendingSection()
    {
        if (!m_sectionPending && !m_pageBefore)
            return;
        if (m_breakPending)
            insertPendingBreak();
        flushPendingObjects();
    }

    // A section break also ends its paragraph; a written file puts it in place of that \par.
    void sectionBreak()
    {
        if (m_st.dest != Dest::Text)
            return;
        paragraphBreak();
        if (m_table.inRow())
            return; // a section cannot begin inside a cell: only its paragraph ends there
        if (m_sectionPending)
            flushPendingObjects();
        m_pendingSection = QByteArrayLiteral("\\sect");
        m_sectionPending = true;
    }

    // A page break ends its paragraph, unless one has just ended (\par\page is one break, no
    // empty paragraph); it stands at the start of the next paragraph, as \pagebb puts it. A
    // second one before that paragraph is a page of its own.
    void pageBreak()
    {
        if (m_st.dest != Dest::Text)
            return;
        if (!m_breakPending || m_pageBefore)
            paragraphBreak();
        if (m_table.inRow())
            return; // nor a page inside a cell
        m_pageBefore = true;
    }

    // A field whose result is text shows that text between two object characters that hold the
    // rest of the field; one without a result, or a ruby, is one object character.
    void startField()
    {
        if (m_st.dest != Dest::Text || m_inInstruction || m_stack.empty() || m_overflow > 0 || !startsGroup("field")
            || static_cast<int>(m_stack.size()) + 1 >= kMaxDepth
            || static_cast<int>(m_fields.size()) >= kMaxKeptFieldNesting)
            return;
        const QByteArrayView data(reinterpret_cast<const char *>(m_begin), m_end - m_begin);
        const kept::FieldShape shape = kept::scanField(data, m_st.open);
        if (shape.end < 0)
            return; // cut short: only its text is read
        const QString instruction = decodedInstruction(shape.instruction);
        // Ruby is drawn by its object, whatever result a writer gave it (Word: the base, LibreOffice:
        // none); the choice rests on the instruction alone, which a written file keeps.
        const std::optional<kept::Ruby> ruby = kept::rubyOf(instruction);
        if (shape.resultOpen >= 0 && !ruby) {
            const QByteArray opening = data.sliced(m_st.open, shape.resultContent - m_st.open).toByteArray();
            insertKept(opening, textproperty::KeptOpens, QStringLiteral("\u3014"), tablesFor(opening));
            m_fields.push_back({shape.resultOpen,
                                data.sliced(shape.resultClose, shape.end - shape.resultClose).toByteArray()});
            // Reading goes on in the result: what comes before it is in the object already.
            m_p = m_begin + shape.resultOpen + 1;
            openGroup();
            m_st.fieldResult = true;
            m_p = m_begin + shape.resultContent;
            return;
        }
        const QByteArray bytes = groupBytes();
        if (bytes.isEmpty())
            return;
        const QString word = instruction.trimmed().section(u' ', 0, 0);
        insertKept(bytes, textproperty::KeptWhole, ruby ? ruby->base : QStringLiteral("{%1}").arg(word.left(16)),
                   tablesFor(bytes), ruby ? ruby->reading : QString());
    }

    // The end of a kept field's result: the rest of the field is kept in the closing object.
    void closeFieldResult()
    {
        if (m_fields.empty())
            return;
        const QByteArray closing = m_fields.back().closing;
        m_fields.pop_back();
        insertObject(closing, textproperty::KeptCloses, QStringLiteral("\u3015"), {});
        if (!m_stack.empty() && m_overflow == 0)
            skipGroup();
    }

    // A field instruction as text, read by a reader of its own in the code page of the run.
    QString decodedInstruction(const QByteArray &instruction) const
    {
        if (instruction.isEmpty() || instruction.size() > 4096)
            return QString::fromLatin1(instruction.left(64));
        QTextDocument doc;
        QTextCursor cursor(&doc);
        const QByteArray rtf = "\\ansicpg" + QByteArray::number(codePageOfRun(m_st.chars)) + ' ' + instruction + '}';
        Reader reader(rtf, cursor);
        reader.m_inInstruction = true;
        reader.run();
        return doc.toPlainText();
    }

    // ---- text ----

    int codePageOfFont(int index) const
    {
        const auto found = m_fonts.constFind(index < 0 ? m_defaultFont : index);
        return found == m_fonts.constEnd() || found->codePage == 0 ? m_ansiCodePage : found->codePage;
    }
    // Bytes are in the code page of the run's font, or in a run named double-byte (\dbch) whose
    // own font is single-byte, in that of its associated double-byte font.
    int codePageOfRun(const CharProps &props) const
    {
        const int own = codePageOfFont(props.font);
        if (props.kind == CharKind::Dbch && !isMultiByte(own)) {
            const int font = props.associated[static_cast<size_t>(CharKind::Dbch)].font;
            if (font >= 0 && m_fonts.contains(font) && isMultiByte(codePageOfFont(font)))
                return codePageOfFont(font);
        }
        return own;
    }
    bool fontNameHasRoom() const
    {
        return static_cast<qsizetype>(m_fontName.bytes.size()) + m_fontName.text.size() < kMaxFontNameBytes;
    }

    // An escaped byte (\'3b) is text even where a literal ';' separates table entries.
    void textByte(unsigned char c, bool escaped = false)
    {
        if (m_skipFallback > 0) {
            --m_skipFallback;
            return;
        }
        switch (m_st.dest) {
        case Dest::Text:
            beginText();
            m_run.bytes.push_back(static_cast<char>(c));
            break;
        case Dest::FontTable:
            if (c == ';' && !escaped)
                commitFont();
            else if (fontNameHasRoom())
                m_fontName.bytes.push_back(static_cast<char>(c));
            break;
        case Dest::ColorTable:
            if (c == ';' && !escaped)
                commitColor();
            break;
        case Dest::UprAnsi: break;
        }
    }

    void textChar(QChar c)
    {
        if (m_skipFallback > 0) {
            --m_skipFallback;
            return;
        }
        switch (m_st.dest) {
        case Dest::Text:
            beginText();
            m_run.flushBytes(codePageOfRun(m_runProps));
            m_run.text += c;
            break;
        case Dest::FontTable:
            if (fontNameHasRoom()) {
                m_fontName.flushBytes(fontEntryCodePage());
                m_fontName.text += c;
            }
            break;
        default: break;
        }
    }

    void unicodeChar(int n)
    {
        if (n < 0)
            n += 65536;
        if (n == 0)
            return;
        textChar(n > 0 && n <= 0xFFFF ? QChar(static_cast<char16_t>(n)) : QChar(QChar::ReplacementCharacter));
    }

    // Called before text is added to the document: a pending paragraph break becomes real, and
    // a change of character format ends the current run.
    void beginText()
    {
        tableBoundary();
        if (m_breakPending)
            insertPendingBreak();
        flushPendingObjects();
        m_anyText = true;
        m_footnoteMark = false;
        if (!(m_st.chars == m_runProps)) {
            flushRun();
            m_runProps = m_st.chars;
        }
    }

    void flushRun()
    {
        m_run.flushBytes(codePageOfRun(m_runProps));
        if (m_run.text.isEmpty())
            return;
        // Characters the document reserves for itself (object anchors) are not text.
        m_run.text.remove(QChar(0));
        m_run.text.remove(QChar(QChar::ObjectReplacementCharacter));
        if (hasAssociated(m_runProps))
            insertByKind(m_run.text, m_runProps);
        else
            m_cursor.insertText(m_run.text, formatFor(m_runProps));
        m_run.text.clear();
    }

    // A run with associated properties: each stretch of one kind of character takes what is
    // associated with that kind (LibreOffice gives Japanese text its face, size and weight only
    // this way), and the run's own properties where nothing is.
    void insertByKind(const QString &text, const CharProps &props)
    {
        qsizetype start = 0;
        std::optional<CharKind> current;
        for (qsizetype i = 0; i < text.size();) {
            const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
            const char32_t c = pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
            const CharKind kind = kindOf(c);
            if (current && kind != *current) {
                m_cursor.insertText(text.mid(start, i - start), formatFor(propsFor(props, *current)));
                start = i;
            }
            current = kind;
            i += pair ? 2 : 1;
        }
        if (current)
            m_cursor.insertText(text.mid(start), formatFor(propsFor(props, *current)));
    }

    CharProps propsFor(const CharProps &props, CharKind kind) const
    {
        CharProps out = props;
        out.kind.reset();
        out.associated = {};
        const Associated &a = props.associated[static_cast<size_t>(kind)];
        if (a.font >= 0 && m_fonts.contains(a.font))
            out.font = a.font; // a font missing from the table names nothing
        if (a.halfPoints > 0)
            out.halfPoints = a.halfPoints;
        if (a.bold >= 0)
            out.bold = a.bold != 0;
        if (a.italic >= 0)
            out.italic = a.italic != 0;
        return out;
    }

    const QTextCharFormat &formatFor(const CharProps &props)
    {
        const auto cached = m_formats.find(props);
        if (cached != m_formats.end())
            return cached->second;
        QTextCharFormat format;
        const auto font = m_fonts.constFind(props.font < 0 ? m_defaultFont : props.font);
        if (font != m_fonts.constEnd()) {
            if (!font->name.isEmpty())
                format.setFontFamilies(QStringList(font->name));
            if (font->charset >= 0)
                format.setProperty(textproperty::Charset, font->charset);
        }
        format.setFontPointSize(props.halfPoints / 2.0);
        format.setFontWeight(props.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(props.italic);
        format.setFontUnderline(props.underline);
        format.setFontStrikeOut(props.strike);
        if (props.color > 0 && props.color < static_cast<int>(m_colors.size()) && m_colors[props.color])
            format.setForeground(*m_colors[props.color]);
        if (props.highlight > 0 && props.highlight < static_cast<int>(m_colors.size()) && m_colors[props.highlight])
            format.setBackground(*m_colors[props.highlight]);
        return m_formats.emplace(props, format).first->second;
    }

    // ---- paragraphs ----

    // A paragraph break is held back until more text follows, so that the \par closing the
    // last paragraph (which Windows editors always write) adds no empty paragraph.
    void paragraphBreak()
    {
        if (m_st.dest != Dest::Text)
            return;
        tableBoundary();
        placePendingSection();
        flushRun();
        if (m_breakPending)
            insertPendingBreak();
        applyAlignment();
        m_breakPending = true;
        m_breakFormat = formatFor(m_st.chars);
    }

    void insertPendingBreak()
    {
        flushRun();
        m_cursor.insertBlock(QTextBlockFormat(), m_breakFormat);
        blockStartsPlain();
        m_breakPending = false;
    }

    void blockStartsPlain()
    {
        m_blockAlign = Align::Left;
        m_blockPara = {};
    }

    void applyAlignment()
    {
        if (m_st.align == m_blockAlign && m_st.para == m_blockPara)
            return;
        QTextBlockFormat format;
        if (!(m_st.para == ParaWords()))
            format.setProperty(textproperty::KeptParagraph, m_st.para.bytes());
        switch (m_st.align) {
        case Align::Left: format.setAlignment(Qt::AlignLeft); break;
        case Align::Center: format.setAlignment(Qt::AlignHCenter); break;
        case Align::Right: format.setAlignment(Qt::AlignRight); break;
        case Align::Justify: format.setAlignment(Qt::AlignJustify); break;
        }
        m_cursor.setBlockFormat(format);
        m_blockAlign = m_st.align;
        m_blockPara = m_st.para;
    }

    void finish()
    {
        placePendingSection();
        flushPendingObjects();
        flushRun();
        if (!m_breakPending)
            applyAlignment();
    }

    // ---- tables ----

    // Text and paragraphs go into the table's cells while \intbl holds, and after it again below.
    void tableBoundary()
    {
        if (m_st.dest != Dest::Text)
            return;
        if (m_st.inTable || m_table.inRow()) {
            if (m_table.active() && !m_table.pending())
                return;
            flushRun();
            if (!m_table.active()) {
                placePendingSection();  // a break waiting for its paragraph stays before the table
                m_breakPending = false; // the table follows the paragraph before it
            }
            m_table.in(m_cursor);
            blockStartsPlain();
        } else if (m_table.active()) {
            flushRun();
            m_table.out(m_cursor);
            blockStartsPlain();
        }
    }

    // The end of a cell, which ends its last paragraph.
    void tableCell()
    {
        if (m_st.dest != Dest::Text)
            return;
        const bool wasIn = m_st.inTable;
        m_st.inTable = true; // a \cell is in a table whether or not \intbl said so
        tableBoundary();
        m_st.inTable = wasIn;
        flushRun();
        if (m_breakPending)
            insertPendingBreak(); // a \par before \cell: the cell ends with an empty paragraph
        applyAlignment();
        m_table.cell(m_cursor);
        blockStartsPlain();
    }

    void tableRow()
    {
        if (m_st.dest != Dest::Text)
            return;
        if (!m_table.active()) {
            paragraphBreak();
            return;
        }
        flushRun();
        m_breakPending = false;
        m_table.row(m_cursor);
        blockStartsPlain();
    }

    // ---- pictures ----

    // Pictures are read here rather than skipped with the other destinations; the text a
    // writer puts beside a nested table for readers without them is skipped.
    bool objectWord(std::string_view word)
    {
        if (word == "pict" || word == "nonshppict" || word == "shppict") {
            pictureGroup(word == "shppict");
            return true;
        }
        if (word == "nonesttables") {
            skipDestination();
            return true;
        }
        return false;
    }

    // A picture becomes one object character that holds its group as read. The group of
    // \shppict takes the \nonshppict fallback that follows it along, so both are written back.
    void pictureGroup(bool shape)
    {
        if (m_st.dest != Dest::Text || m_stack.empty() || m_overflow > 0) {
            skipDestination();
            return;
        }
        // The group from its brace when the word opens it (after \* at most), else from the word.
        const unsigned char *open = m_groupOpen;
        const bool opensGroup =
            open && (m_wordStart - open == 1 || (m_wordStart - open == 3 && open[1] == '\\' && open[2] == '*'));
        skipGroup();
        QByteArray group;
        if (opensGroup) {
            group = QByteArray(reinterpret_cast<const char *>(open), m_p - open);
        } else {
            group = QByteArray("{");
            group.append(reinterpret_cast<const char *>(m_wordStart), m_p - m_wordStart);
        }
        if (shape) {
            const unsigned char *after = m_p;
            while (after < m_end && (*after == '\r' || *after == '\n' || *after == ' '))
                ++after;
            constexpr std::string_view fallback = "{\\nonshppict";
            if (m_end - after > static_cast<std::ptrdiff_t>(fallback.size())
                && std::memcmp(after, fallback.data(), fallback.size()) == 0
                && !isAsciiLetter(after[fallback.size()])) {
                const unsigned char *from = m_p;
                m_p = after + 1;
                openGroup();
                skipGroup();
                group.append(reinterpret_cast<const char *>(from), m_p - from);
            }
        }
        beginText();
        flushRun();
        // In the run's own format, so that text typed after the picture goes on in it.
        QTextCharFormat format = formatFor(m_runProps);
        format.merge(pictureFormat(group));
        m_cursor.insertText(QString(QChar(QChar::ObjectReplacementCharacter)), format);
    }

    // ---- font and colour tables ----

    void resetFontEntry()
    {
        m_fontIndex = -1;
        m_fontCharset = -1;
        m_fontCodePage = 0;
        m_fontName = TextSink();
    }

    int fontEntryCodePage() const
    {
        if (isKnownCodePage(m_fontCodePage))
            return m_fontCodePage;
        return m_fontCharset >= 0 ? codePageOfCharset(m_fontCharset, m_ansiCodePage) : m_ansiCodePage;
    }

    void commitFont()
    {
        if (m_fontIndex >= 0 && (m_fonts.size() < kMaxTableEntries || m_fonts.contains(m_fontIndex))) {
            m_fontName.flushBytes(fontEntryCodePage());
            Font font;
            font.name = m_fontName.text.trimmed();
            font.charset = m_fontCharset;
            font.codePage = fontEntryCodePage();
            m_fonts.insert(m_fontIndex, font);
            m_formats.clear();
        }
        resetFontEntry();
    }

    void commitColor()
    {
        if (static_cast<int>(m_colors.size()) < kMaxTableEntries) {
            if (m_colorPending)
                m_colors.emplace_back(QColor(m_red, m_green, m_blue));
            else
                m_colors.emplace_back(std::nullopt);
        }
        m_formats.clear();
        m_colorPending = false;
        m_red = m_green = m_blue = 0;
    }

    void commitColorIfPending()
    {
        if (m_colorPending)
            commitColor();
    }

    const unsigned char *m_begin;
    const unsigned char *m_p;
    const unsigned char *m_end;
    QTextCursor &m_cursor;
    const bool m_escapedTrailBytes;

    std::vector<GroupState> m_stack;
    GroupState m_st;
    int m_overflow = 0;
    const unsigned char *m_groupOpen = nullptr; // the last '{' read
    const unsigned char *m_wordStart = nullptr; // the backslash of the last control word
    bool m_done = false;
    bool m_starNext = false;
    int m_skipFallback = 0;

    int m_ansiCodePage = 1252;
    int m_defaultFont = 0;
    QHash<int, Font> m_fonts;
    std::vector<std::optional<QColor>> m_colors;
    std::unordered_map<CharProps, QTextCharFormat, CharPropsHash> m_formats;

    TextSink m_run;
    CharProps m_runProps;
    TableReader m_table;
    bool m_breakPending = false;
    QTextCharFormat m_breakFormat;
    Align m_blockAlign = Align::Left;
    ParaWords m_blockPara;

    int m_fontIndex = -1;
    size_t m_fontEntryDepth = 0;
    int m_fontCharset = -1;
    int m_fontCodePage = 0;
    TextSink m_fontName;

    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colorPending = false;

    struct KeptField {
        qsizetype resultOpen = -1;
        QByteArray closing;
    };
    kept::DocumentParts m_parts;
    std::vector<KeptField> m_fields;
    QByteArray m_pendingSection;
    QVariantMap m_pendingSectionTables;
    bool m_sectionPending = false;
    bool m_pageBefore = false;
    bool m_footnoteMark = false;
    bool m_anyText = false;
    bool m_inInstruction = false; // reading a field instruction alone: no fields inside it are kept
};

} // namespace

bool looksLikeRtf(const QByteArray &data)
{
    qsizetype i = codec::hasUtf8Bom(data) ? 3 : 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return QByteArrayView(data).sliced(i).startsWith("{\\rtf");
}

bool read(const QByteArray &data, QTextDocument &doc)
{
    if (!looksLikeRtf(data))
        return false;
    const qsizetype start = data.indexOf('{');
    const QByteArray body = QByteArray::fromRawData(data.constData() + start + 1, data.size() - start - 1);

    // Without undo the document takes the text in bulk; undo must not lead back to the old content.
    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false);
    doc.clear();
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    Reader reader(body, cursor);
    reader.run();
    kept::setDocumentParts(doc, reader.documentParts());
    cursor.endEditBlock();
    doc.setUndoRedoEnabled(undo);
    return true;
}

int wholePoints(qreal pointSize)
{
    return qFloor(pointSize + 0.5);
}

} // namespace rtf
