/*
 * Keeps pieces of RTF as raw bytes inside a QTextDocument, in the character format of an inline
 * object or in a property of the root frame. Font and colour numbers in such bytes mean something
 * only beside the tables they came with, so tablesFor records what each number stands for and
 * renumbered later swaps in numbers for the same fonts and colours; both run on rewriteNumbers.
 * The word lists sort destinations and control words, and the scanners read RTF bytes directly,
 * without building a tree.
 */
#include "platform/formats/rtf/keptgroups.h"

#include "platform/text/textproperties.h"

#include <QRegularExpression>
#include <QTextDocument>
#include <QTextFrame>

#include <algorithm>
#include <climits>

namespace rtf::kept {
namespace {

// Ties a destination's control word, without its backslash, to the place its group belongs to.
struct Destination {
    std::string_view word;
    Place place;
};

// Sorted by word.
constexpr Destination kDestinations[] = {
    {"aftncn", Place::Section},
    {"aftnsep", Place::Section},
    {"aftnsepc", Place::Section},
    {"annotation", Place::Inline},
    {"atnauthor", Place::Inline},
    {"atndate", Place::Inline},
    {"atnid", Place::Inline},
    {"atnref", Place::Inline},
    {"atntime", Place::Inline},
    {"bkmkend", Place::Inline},
    {"bkmkstart", Place::Inline},
    {"colorschememapping", Place::Document},
    {"datastore", Place::Document},
    {"docvar", Place::Document},
    {"footer", Place::Section},
    {"footerf", Place::Section},
    {"footerl", Place::Section},
    {"footerr", Place::Section},
    {"footnote", Place::Inline},
    {"ftncn", Place::Section},
    {"ftnsep", Place::Section},
    {"ftnsepc", Place::Section},
    {"header", Place::Section},
    {"headerf", Place::Section},
    {"headerl", Place::Section},
    {"headerr", Place::Section},
    {"info", Place::Document},
    {"latentstyles", Place::Document},
    {"listoverridetable", Place::Document},
    {"listtable", Place::Document},
    {"listtext", Place::Inline},
    {"mmathPr", Place::Document},
    {"pgdsctbl", Place::Document},
    {"stylesheet", Place::Document},
    {"tc", Place::Inline},
    {"themedata", Place::Document},
    {"userprops", Place::Document},
    {"xe", Place::Inline},
    {"xmlnstbl", Place::Document},
};

// placeOf searches by halves, so an entry out of order could go unfound; this stops the build
// instead. The order is by byte value, with capitals before small letters.
static_assert(std::is_sorted(std::begin(kDestinations), std::end(kDestinations),
                             [](const Destination &a, const Destination &b) { return a.word < b.word; }));

// isPageWord walks this list from the front, so its order does not affect the result.
constexpr std::string_view kPageWords[] = {
    "aenddoc",       "aendnotes",    "aftnbj",  "aftnnar",   "aftnrstcont", "aftnstart", "cols",     "colsx",
    "deftab",        "endnhere",     "enddoc",  "endnotes",  "facingp",     "footery",   "ftnbj",    "ftnnar",
    "ftnrstcont",    "ftnstart",     "gutter",  "guttersxn", "headery",     "landscape", "linex",    "lndscpsxn",
    "margb",         "margbsxn",     "margl",   "marglsxn",  "margmirror",  "margr",     "margrsxn", "margt",
    "margtsxn",      "paperh",       "paperw",  "pgbrdropt", "pghsxn",      "pgncont",   "pgndec",   "pgnrestart",
    "pgnstarts",     "pgwsxn",       "sbkcol",  "sbkeven",   "sbknone",     "sbkodd",    "sbkpage",  "sectd",
    "sectdefaultcl", "sectlinegrid", "titlepg", "vertalb",   "vertalc",     "vertalj",   "vertalt",
};

// The table a control word's number points into; None leaves the number as it is.
enum class Table : uint8_t { None, Font, Color };

// Compares whole words, so "fs" is not taken for "f" and its number stays a plain value.
Table tableOf(std::string_view word)
{
    if (word == "f" || word == "af")
        return Table::Font;
    for (std::string_view w : {"cf", "cb", "highlight", "chcbpat", "chcfpat", "cbpat", "cfpat", "ulc", "brdrcf"}) {
        if (word == w)
            return Table::Color;
    }
    return Table::None;
}

// ASCII only, whatever the locale, as control words are made of these letters.
bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Walks RTF bytes and hands each font or colour number to map, whose answer replaces it.
QByteArray rewriteNumbers(QByteArrayView bytes, const std::function<int(Table, int)> &map)
{
    QByteArray out;
    out.reserve(bytes.size() + 16);
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = bytes[i];
        // Ordinary bytes and braces pass through, as does a lone backslash at the very end, which
        // has no partner to read.
        if (c != '\\' || i + 1 >= n) {
            out.append(c);
            ++i;
            continue;
        }
        // A control symbol is copied as a pair. In \\cf1 the second backslash is thus used up, and
        // cf1 stays text instead of being renumbered.
        if (!isLetter(bytes[i + 1])) {
            out.append(bytes.sliced(i, 2));
            i += 2;
            continue;
        }
        qsizetype j = i + 1;
        while (j < n && isLetter(bytes[j]))
            ++j;
        const std::string_view word(bytes.data() + i + 1, static_cast<size_t>(j - i - 1));
        qsizetype k = j;
        if (k < n && bytes[k] == '-')
            ++k;
        const qsizetype digits = k;
        long long value = 0;
        while (k < n && isDigit(bytes[k])) {
            // Stops growing once past INT_MAX, so a long run of digits cannot overflow; the
            // remaining digits are still stepped over.
            if (value < INT_MAX)
                value = value * 10 + (bytes[k] - '0');
            ++k;
        }
        const bool hasParam = k > digits;
        // A '-' without digits is no parameter, so the position goes back to the end of the word
        // and the '-' is copied as text.
        if (!hasParam)
            k = j;
        // Raw data may hold backslashes and braces that are not RTF, so it is copied unread. The
        // length is held to the bytes that remain.
        if (word == "bin" && hasParam) {
            // Binary data follows the word's delimiting blank, taken whole.
            qsizetype end = k < n && bytes[k] == ' ' ? k + 1 : k;
            end = std::min<qsizetype>(n, end + static_cast<qsizetype>(std::min<long long>(value, n)));
            out.append(bytes.sliced(i, end - i));
            i = end;
            continue;
        }
        const Table table = tableOf(word);
        if (table != Table::None && hasParam && digits == j) { // a negative number names nothing
            out.append(bytes.sliced(i, j - i));
            // With a map that turns 3 into 7, \cf3 is written as \cf and then 7. A delimiting
            // blank after the number is copied by the next round.
            out.append(QByteArray::number(map(table, static_cast<int>(std::min<long long>(value, INT_MAX)))));
        } else {
            out.append(bytes.sliced(i, k - i));
        }
        i = k;
    }
    return out;
}

// The letter keeps the two kinds apart in one map: font 1 is "f1" and colour 1 is "c1".
QString fontKey(int n)
{
    return QStringLiteral("f%1").arg(n);
}
QString colorKey(int n)
{
    return QStringLiteral("c%1").arg(n);
}

} // namespace

Place placeOf(std::string_view destination)
{
    // The search gives the first word not less than the one asked for, so equality must still be
    // checked: "foot" lands on "footer" and yields Place::None.
    const auto found = std::lower_bound(std::begin(kDestinations), std::end(kDestinations), destination,
                                        [](const Destination &d, std::string_view w) { return d.word < w; });
    return found != std::end(kDestinations) && found->word == destination ? found->place : Place::None;
}

// Gives the Japanese name for a picture, a shape or an embedded object, and a null string for any
// other destination.
QString lostPartName(std::string_view destination)
{
    if (destination == "pict" || destination == "shppict" || destination == "nonshppict")
        return QStringLiteral("図");
    if (destination == "shp" || destination == "shpgrp" || destination == "do")
        return QStringLiteral("図形");
    if (destination == "object")
        return QStringLiteral("オブジェクト");
    return {};
}

bool isPageWord(std::string_view word)
{
    return std::find(std::begin(kPageWords), std::end(kPageWords), word) != std::end(kPageWords);
}

QVariantMap tablesFor(const QByteArray &bytes, const std::function<std::optional<std::pair<QString, int>>(int)> &font,
                      const std::function<std::optional<QColor>(int)> &color)
{
    QVariantMap tables;
    // Walks the bytes only to see their numbers: each is handed back unchanged and the rewritten
    // copy is dropped. A number that font or color cannot resolve gets no entry, which renumbered
    // later turns into 0.
    rewriteNumbers(bytes, [&](Table table, int n) {
        if (table == Table::Font) {
            if (const auto f = font(n))
                tables.insert(fontKey(n), QStringList{f->first, QString::number(f->second)});
        } else if (const auto c = color(n)) {
            tables.insert(colorKey(n), *c);
        }
        return n;
    });
    return tables;
}

QByteArray renumbered(const QByteArray &bytes, const QVariantMap &tables,
                      const std::function<int(const QString &, int)> &font,
                      const std::function<int(const QColor &)> &color)
{
    // Looks each old number up under the key tablesFor stored it by, then asks the callback for
    // the number to write. A font entry must hold both its strings; anything else becomes 0.
    return rewriteNumbers(bytes, [&](Table table, int n) {
        if (table == Table::Font) {
            const QStringList f = tables.value(fontKey(n)).toStringList();
            return f.size() == 2 ? font(f.at(0), f.at(1).toInt()) : 0;
        }
        const QVariant c = tables.value(colorKey(n));
        return c.isValid() ? color(c.value<QColor>()) : 0;
    });
}

bool hasWord(QByteArrayView bytes, std::string_view word)
{
    const QByteArrayView w(word.data(), static_cast<qsizetype>(word.size()));
    for (qsizetype i = bytes.indexOf('\\'); i >= 0 && i + 1 < bytes.size(); i = bytes.indexOf('\\', i + 1)) {
        if (!isLetter(bytes[i + 1])) {
            ++i; // an escaped backslash starts no word
            continue;
        }
        // The word must end where the match ends, either at the end of the bytes or before a
        // non-letter, so asking for "par" does not find \pard.
        const qsizetype end = i + 1 + w.size();
        if (bytes.sliced(i + 1).startsWith(w) && (end == bytes.size() || !isLetter(bytes[end])))
            return true;
    }
    return false;
}

// Tells whether text put straight after these bytes could be read as part of their last control
// word. It reads backwards over digits, a '-' and letters to the backslash: \fs24 gives true,
// \\par gives false.
bool endsInControlWord(const QByteArray &bytes)
{
    qsizetype i = bytes.size();
    while (i > 0 && isDigit(bytes[i - 1]))
        --i;
    if (i > 0 && bytes[i - 1] == '-')
        --i;
    const qsizetype letters = i;
    while (i > 0 && isLetter(bytes[i - 1]))
        --i;
    // At least one letter is needed, with a backslash right before it; plain text such as "abc12"
    // fails here.
    if (i == letters || i == 0 || bytes[i - 1] != '\\')
        return false;
    // A backslash that is itself escaped (\\word) starts no word.
    qsizetype slashes = 0;
    while (i - slashes > 0 && bytes[i - 1 - slashes] == '\\')
        ++slashes;
    // Backslashes pair off from the left, so only an odd run leaves one to start the word.
    return slashes % 2 == 1;
}

QTextCharFormat objectFormat(const QTextCharFormat &around, const QByteArray &bytes, int role, const QString &mark,
                             const QVariantMap &tables)
{
    // Starts from the surrounding format, so the object keeps the font and other character
    // properties of the text it stands in.
    QTextCharFormat format = around;
    format.setObjectType(textproperty::KeptObject);
    format.setProperty(textproperty::KeptBytes, bytes);
    format.setProperty(textproperty::KeptRole, role);
    format.setProperty(textproperty::KeptMark, mark);
    if (!tables.isEmpty())
        format.setProperty(textproperty::KeptTables, tables);
    return format;
}

bool isKeptObject(const QTextFormat &format)
{
    return format.objectType() == textproperty::KeptObject;
}

void setDocumentParts(QTextDocument &doc, const DocumentParts &parts)
{
    QTextFrameFormat format = doc.rootFrame()->frameFormat();
    // Empty parts remove the property, and when there is none to remove the frame format is not
    // set at all.
    if (parts.isEmpty()) {
        if (!format.hasProperty(textproperty::KeptDocument))
            return;
        format.clearProperty(textproperty::KeptDocument);
    } else {
        // The keys must match those documentParts reads; a key changed on one side only would come
        // back as an empty value.
        format.setProperty(textproperty::KeptDocument,
                           QVariantMap{{QStringLiteral("groups"), parts.groups},
                                       {QStringLiteral("page"), parts.page},
                                       {QStringLiteral("sectionGroups"), parts.sectionGroups},
                                       {QStringLiteral("tables"), parts.tables},
                                       {QStringLiteral("lost"), parts.lost}});
    }
    doc.rootFrame()->setFrameFormat(format);
}

DocumentParts documentParts(const QTextDocument &doc)
{
    // Without the property this is an empty map, and each field below comes out empty.
    const QVariantMap map = doc.rootFrame()->frameFormat().property(textproperty::KeptDocument).toMap();
    DocumentParts parts;
    parts.groups = map.value(QStringLiteral("groups")).toByteArray();
    parts.page = map.value(QStringLiteral("page")).toByteArray();
    parts.sectionGroups = map.value(QStringLiteral("sectionGroups")).toByteArray();
    parts.tables = map.value(QStringLiteral("tables")).toMap();
    parts.lost = map.value(QStringLiteral("lost")).toStringList();
    return parts;
}

// Finds the parts of the field group whose '{' is at open. For {\field{\*\fldinst X}{\fldrslt Y}}
// with open 0 and resultWord "fldrslt", instruction is " X", resultOpen 21, resultContent 31,
// resultClose 32 and end 34. Offsets count from the start of data, not from open.
FieldShape scanField(QByteArrayView data, qsizetype open, std::string_view resultWord)
{
    FieldShape shape;
    const qsizetype n = data.size();
    int depth = 0;
    qsizetype childOpen = -1;    // the '{' of the direct child group being read
    qsizetype childContent = -1; // after its destination word
    enum { Other, Instruction, Result } child = Other;
    for (qsizetype i = open; i < n; ++i) {
        const char c = data[i];
        if (c == '{') {
            ++depth;
            // Depth 1 is the field itself, so only its direct children are examined. A field
            // nested in the result lies deeper and cannot be mistaken for a part of this one.
            if (depth == 2) {
                childOpen = i;
                child = Other;
                // The destination word, after an optional \*.
                qsizetype j = i + 1;
                while (j < n && (data[j] == ' ' || data[j] == '\r' || data[j] == '\n'))
                    ++j;
                if (j + 1 < n && data[j] == '\\' && data[j + 1] == '*')
                    j += 2;
                while (j < n && (data[j] == ' ' || data[j] == '\r' || data[j] == '\n'))
                    ++j;
                const auto startsWord = [&](std::string_view w) {
                    const auto size = static_cast<qsizetype>(w.size());
                    // Requires a non-letter or the end of data after the word, so a longer word
                    // with the same beginning does not match.
                    return j + 1 + size <= n && data[j] == '\\'
                           && data.sliced(j + 1, size) == QByteArrayView(w.data(), size)
                           && (j + 1 + size == n || !isLetter(data[j + 1 + size]));
                };
                if (startsWord("fldinst")) {
                    child = Instruction;
                    // Eight bytes: the backslash and the seven letters. The blank after the word
                    // stays in the instruction.
                    childContent = j + 8;
                } else if (startsWord(resultWord) && shape.resultOpen < 0) {
                    child = Result;
                    childContent = j + 1 + static_cast<qsizetype>(resultWord.size());
                    if (childContent < n && data[childContent] == ' ')
                        ++childContent;
                    shape.resultOpen = childOpen;
                    shape.resultContent = childContent;
                    // Set one short because the loop's own step then lands on the first byte of
                    // the content. Only the first result group is taken.
                    i = childContent - 1;
                    continue;
                }
            }
        } else if (c == '}') {
            if (depth == 2 && child == Instruction) {
                // Copied as raw RTF, with nested groups and control words still in it.
                shape.instruction = data.sliced(childContent, i - childContent).toByteArray();
            } else if (depth == 2 && child == Result) {
                shape.resultClose = i;
            }
            if (depth == 2)
                child = Other;
            // Back at depth 0 the field is closed, and end is the offset just past its '}'.
            if (--depth == 0) {
                shape.end = i + 1;
                return shape;
            }
        } else if (c == '\\' && i + 1 < n) {
            const char next = data[i + 1];
            if (isLetter(next)) {
                qsizetype j = i + 1;
                while (j < n && isLetter(data[j]))
                    ++j;
                const bool bin = data.sliced(i + 1, j - i - 1) == QByteArrayView("bin");
                long long value = 0;
                if (j < n && data[j] == '-')
                    ++j;
                while (j < n && isDigit(data[j])) {
                    if (value < INT_MAX)
                        value = value * 10 + (data[j] - '0');
                    ++j;
                }
                if (bin) {
                    if (j < n && data[j] == ' ')
                        ++j;
                    // Jumps over binary data, whose bytes could look like braces and upset the
                    // depth count; the length is held to the size of data.
                    j = std::min<qsizetype>(n, j + static_cast<qsizetype>(std::min<long long>(value, n)));
                }
                i = j - 1;
            } else {
                // Skips the escaped character, so \{ and \} do not count as group braces.
                ++i;
            }
        }
    }
    return shape; // cut short: no end
}

// Reads the base text and its reading out of an EQ field instruction, or returns nothing when it
// has another form. Neither text may contain parentheses, since the pattern uses them to find
// where each one ends.
std::optional<Ruby> rubyOf(const QString &instruction)
{
    // \o\al(\s\up 9(かん),漢) and its alignments \ac \ad \ar \ao \ai; the reading may also be
    // written \s\do. LibreOffice and Word write the reading first, then the base.
    static const QRegularExpression pattern(
        QStringLiteral(
            R"(^\s*EQ\b.*\\o\s*(?:\\a[a-z]\s*)?\(\s*\\s\s*\\(?:up|do)\s*-?\d*\s*\(([^()]*)\)\s*,([^()]*)\))"),
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(instruction);
    if (!match.hasMatch())
        return std::nullopt;
    // The captures are swapped: the instruction holds the reading first, while Ruby is filled with
    // the base first. The example above gives 漢, then かん.
    return Ruby{match.captured(2).trimmed(), match.captured(1).trimmed()};
}

} // namespace rtf::kept
