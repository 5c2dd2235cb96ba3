#include "platform/formats/rtf/writer.h"

#include "platform/encoding/codec.h"
#include "platform/formats/rtf/keptgroups.h"
#include "platform/formats/rtf/reader.h"
#include "platform/formats/rtf/rtftable.h"
#include "platform/text/textproperties.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <cctype>
#include <charconv>
#include <string>
#include <utility>
#include <vector>

namespace rtf {
namespace {

constexpr int kShiftJisCharset = 128;
constexpr int kMaxHalfPoints = 3276;
constexpr char kHex[] = "0123456789abcdef";

// Bounded before rounding: a size from outside (a registry value of 2147483647 points) would
// overflow the integer it is rounded into.
int halfPointsOf(qreal points)
{
    return qRound(qBound<qreal>(0.5, points, kMaxHalfPoints / 2.0) * 2);
}

bool isCp932Lead(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// What the writer says about one run: the indexes into its font and colour tables and the styles.
struct RunProps {
    int font = 0;
    int halfPoints = 20;
    int color = 0;
    int highlight = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool cp932 = true;   // the font's character set is Shift_JIS: non-ASCII text as \'xx
    bool symbol = false; // a symbol font (\fcharset2): its bytes as they were read
    bool operator==(const RunProps &) const = default;
};

// std::string rather than QByteArray: its appends are inline code, and a document is written
// a few bytes at a time.
class Output final {
public:
    std::string bytes;
    bool delimit = false; // a control word was written last: a blank must end it before text

    void word(const char *w)
    {
        bytes.append(w);
        delimit = true;
    }
    void word(const char *w, int n)
    {
        bytes.append(w);
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
        bytes.append(digits, static_cast<size_t>(end - digits));
        delimit = true;
    }
    void symbol(const char *s)
    {
        bytes.append(s);
        delimit = false;
    }
    void group(const QByteArray &g)
    {
        bytes.append(g.constData(), static_cast<size_t>(g.size()));
        delimit = false;
    }
    void hexByte(unsigned char b)
    {
        const char e[4] = {'\\', '\'', kHex[b >> 4], kHex[b & 0xF]};
        bytes.append(e, 4);
        delimit = false;
    }
    void literal(char c)
    {
        if (delimit) {
            bytes.push_back(' ');
            delimit = false;
        }
        bytes.push_back(c);
    }
    void unicode(char16_t unit)
    {
        word("\\u", static_cast<int16_t>(unit));
        bytes.push_back('?'); // the fallback a reader without \u shows; \uc1 skips it
        delimit = false;
    }

    // Text of one run. Shift_JIS text goes out byte by byte as \'xx, which also keeps a trail
    // byte 0x5C from reading as a backslash; what the font's character set cannot hold goes as \u.
    void text(const QString &text, bool cp932, bool fontName = false, bool symbol = false)
    {
        const QByteArray encoded = cp932 ? codec::toCp932(text) : QByteArray();
        const auto *enc = reinterpret_cast<const unsigned char *>(encoded.constData());
        const qsizetype encSize = encoded.size();
        const QChar *d = text.constData();
        const qsizetype n = text.size();
        qsizetype j = 0;
        for (qsizetype i = 0; i < n;) {
            const char16_t u = d[i].unicode();
            const bool pair = QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(d[i + 1].unicode());
            const qsizetype units = pair ? 2 : 1;
            // The bytes toCp932 gave this character: '?' alone for a character it cannot hold.
            qsizetype span = 0;
            bool held = false;
            if (cp932 && j < encSize) {
                const unsigned char b = enc[j];
                if (u < 0x80) {
                    span = 1;
                    held = true;
                } else if (b == '?') {
                    span = 1;
                } else if (isCp932Lead(b) && j + 1 < encSize) {
                    span = 2;
                    held = true;
                } else {
                    span = 1;
                    held = true;
                }
            }
            if (u < 0x80)
                ascii(static_cast<char>(u), fontName);
            else if (!special(u, fontName)) {
                if (held) {
                    for (qsizetype k = 0; k < span; ++k)
                        hexByte(enc[j + k]);
                } else if (const int b = symbol ? symbolByte(u) : -1; b >= 0) {
                    hexByte(static_cast<unsigned char>(b));
                } else {
                    for (qsizetype k = 0; k < units; ++k)
                        unicode(d[i + k].unicode());
                }
            }
            i += units;
            j += span;
        }
    }

private:
    // The byte a symbol font's character was read from: Windows Latin, or the private use
    // area's U+F000 + byte for bytes Latin has no character for.
    static int symbolByte(char16_t u)
    {
        static constexpr char16_t kHigh[32] = {
            0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
            0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
        };
        if (u >= 0xF080 && u <= 0xF0FF)
            return u - 0xF000;
        if (u >= 0xA0 && u <= 0xFF)
            return u;
        for (int i = 0; i < 32; ++i) {
            if (kHigh[i] == u)
                return 0x80 + i;
        }
        return -1;
    }

    void ascii(char c, bool fontName)
    {
        switch (c) {
        case '\\': symbol("\\\\"); return;
        case '{': symbol("\\{"); return;
        case '}': symbol("\\}"); return;
        case '\0': return;
        case '\t':
            if (!fontName) {
                word("\\tab");
                return;
            }
            break;
        case '\r':
        case '\n':
            if (!fontName) {
                word("\\line");
                return;
            }
            break;
        case ';':
            if (fontName) {
                hexByte(';');
                return;
            }
            break;
        default: break;
        }
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            hexByte(static_cast<unsigned char>(c));
        else
            literal(c);
    }

    bool special(char16_t u, bool fontName)
    {
        if (fontName)
            return false;
        switch (u) {
        case 0x00A0: symbol("\\~"); return true;
        case 0x00AD: symbol("\\-"); return true;
        case 0x2011: symbol("\\_"); return true;
        case QChar::LineSeparator:
        case QChar::ParagraphSeparator: word("\\line"); return true;
        case QChar::ObjectReplacementCharacter:
        case 0xFDD0: // frame markers
        case 0xFDD1: return true;
        default: return false;
        }
    }
};

class Writer final {
public:
    explicit Writer(const QTextDocument &doc) : m_doc(doc)
    {
        const QFont font = doc.defaultFont();
        m_defaultFamily = font.family();
        if (font.pointSizeF() > 0)
            m_defaultHalfPoints = halfPointsOf(font.pointSizeF());
        fontIndex(m_defaultFamily, kShiftJisCharset); // \f0, the \deff font
    }

    QByteArray run()
    {
        m_body.bytes.reserve(static_cast<size_t>(qMin<qsizetype>(qsizetype(m_doc.characterCount()) * 4 + 256,
                                                                 1 << 30)));
        // What the document keeps as a whole: its groups go after the colour table, its page
        // setup and headers before the text.
        const kept::DocumentParts parts = kept::documentParts(m_doc);
        const QByteArray groups = renumbered(parts.groups, parts.tables);
        const QByteArray page = renumbered(parts.page + parts.sectionGroups, parts.tables);
        if (!page.isEmpty()) {
            m_body.bytes.append(page.constData(), static_cast<size_t>(page.size()));
            m_body.symbol("\r\n");
        }
        m_written.halfPoints = m_defaultHalfPoints;
        m_body.word("\\viewkind4\\uc1\\pard\\lang1041");
        writeFont(0);
        m_body.word("\\fs", m_defaultHalfPoints);
        Qt::Alignment written = Qt::AlignLeft;
        QByteArray writtenPara;
        TableWriter tables(m_doc);
        // Whether a reader has just ended a paragraph and nothing followed yet: a \page read
        // there is the same break (\par\page), not an empty paragraph of its own.
        bool breakEnded = false;
        for (QTextBlock block = m_doc.begin(); block.isValid(); block = block.next()) {
            if (tables.skips(block))
                continue;
            if (tables.before(block, m_body.bytes)) {
                breakEnded = false;
                m_body.delimit = true;
                written = Qt::AlignLeft; // \pard
                writtenPara.clear();
            }
            // A paragraph's style and list words, which \pard ends; cells keep their row's.
            const QByteArray para = block.blockFormat().property(textproperty::KeptParagraph).toByteArray();
            if (para != writtenPara && !QTextCursor(block).currentTable()) {
                m_body.word("\\pard");
                if (!para.isEmpty())
                    m_body.word(para.constData());
                writtenPara = para;
                written = Qt::AlignLeft;
            }
            const Qt::Alignment align = horizontal(block.blockFormat().alignment());
            if (align != written) {
                m_body.word(align == Qt::AlignHCenter   ? "\\qc"
                            : align == Qt::AlignRight   ? "\\qr"
                            : align == Qt::AlignJustify ? "\\qj"
                                                        : "\\ql");
                written = align;
            }
            bool skipFirst = std::exchange(m_sectionWritten, false);
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid())
                    continue;
                breakEnded = breakEnded && skipFirst && fragment.length() == 1;
                if (writeObjects(fragment))
                    continue;
                const QTextCharFormat format = fragment.charFormat();
                if (kept::isKeptObject(format)) {
                    // The run's state where the object starts: a field's result inherits it.
                    if (format.intProperty(textproperty::KeptRole) != textproperty::KeptCloses)
                        writeProps(propsOf(fragment));
                    writeKept(format, fragment.length() - (skipFirst ? 1 : 0));
                    skipFirst = false;
                    continue;
                }
                const RunProps props = propsOf(fragment);
                writeProps(props);
                m_body.text(fragment.text(), props.cp932, false, props.symbol);
            }
            if (tables.end(block, m_body.bytes)) {
                m_body.delimit = false;
                breakEnded = false;
                continue;
            }
            // A section or page break read in place of a paragraph's \par is written there again.
            const QTextBlock next = block.next();
            const QTextCharFormat first = next.isValid() && next.begin() != next.end()
                                              ? next.begin().fragment().charFormat()
                                              : QTextCharFormat();
            if (kept::isKeptObject(first) && endsParagraph(first.property(textproperty::KeptBytes).toByteArray())) {
                // An empty paragraph before a page break keeps its own \par.
                if (breakEnded && first.property(textproperty::KeptBytes).toByteArray() == "\\page")
                    m_body.symbol("\\par\r\n");
                writeKept(first, 1);
                m_body.symbol("\r\n");
                m_sectionWritten = true;
            } else {
                m_body.symbol("\\par\r\n");
            }
            breakEnded = true;
        }
        // Fields whose end was deleted end with the document.
        while (!m_openGroups.empty()) {
            m_body.symbol("}}");
            m_written = m_openGroups.back();
            m_openGroups.pop_back();
        }
        m_body.bytes.append("}\r\n");
        const std::string head = header(groups);
        QByteArray out;
        out.reserve(static_cast<qsizetype>(head.size() + m_body.bytes.size()));
        out.append(head.data(), static_cast<qsizetype>(head.size()));
        out.append(m_body.bytes.data(), static_cast<qsizetype>(m_body.bytes.size()));
        return out;
    }

private:
    static Qt::Alignment horizontal(Qt::Alignment a)
    {
        a &= Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignHCenter)
            return Qt::AlignHCenter;
        if (a & (Qt::AlignRight | Qt::AlignTrailing))
            return Qt::AlignRight;
        if (a & Qt::AlignJustify)
            return Qt::AlignJustify;
        return Qt::AlignLeft;
    }

    // A picture goes out as the group it was read from, once for each of its characters.
    bool writeObjects(const QTextFragment &fragment)
    {
        const QTextCharFormat format = fragment.charFormat();
        if (format.objectType() != textobject::Picture)
            return false;
        const QByteArray group = format.property(textobject::PictureSource).toByteArray();
        // A fallback picture read on its own stays apart from a shape picture before it, which
        // would otherwise take it for its own fallback when the file is read again.
        const bool apart = group.startsWith("{\\nonshppict");
        for (int i = 0; i < fragment.length(); ++i) {
            if (apart && !m_body.bytes.empty() && m_body.bytes.back() == '}')
                m_body.symbol("{}");
            m_body.group(group);
        }
        return true;
    }

    // A section or page break kept at the start of a paragraph, which ends the one before.
    static bool endsParagraph(const QByteArray &bytes)
    {
        return bytes == "\\page"
               || (bytes.startsWith("\\sect")
                   && (bytes.size() == 5 || !std::isalpha(static_cast<unsigned char>(bytes[5]))));
    }

    QByteArray renumbered(const QByteArray &bytes, const QVariantMap &tables)
    {
        if (bytes.isEmpty())
            return {};
        return kept::renumbered(
            bytes, tables,
            [this](const QString &family, int charset) { return fontIndex(family, qBound(0, charset, 255)); },
            [this](const QColor &color) { return colorIndex(color); });
    }

    // Kept bytes, count times (alike objects side by side share one fragment). A group that
    // opens around text that follows keeps the run's state to return to at its end.
    void writeKept(const QTextCharFormat &format, int count)
    {
        const int role = format.intProperty(textproperty::KeptRole);
        const QByteArray bytes = renumbered(format.property(textproperty::KeptBytes).toByteArray(),
                                            format.property(textproperty::KeptTables).toMap());
        for (int i = 0; i < count; ++i) {
            if (role == textproperty::KeptCloses) {
                if (m_openGroups.empty())
                    continue; // its opening was deleted
                m_written = m_openGroups.back();
                m_openGroups.pop_back();
            } else if (role == textproperty::KeptOpens) {
                m_openGroups.push_back(m_written);
            }
            m_body.bytes.append(bytes.constData(), static_cast<size_t>(bytes.size()));
            m_body.delimit = kept::endsInControlWord(bytes);
        }
    }

    int fontIndex(const QString &family, int charset)
    {
        const auto key = qMakePair(family, charset);
        const auto found = m_fontIndex.constFind(key);
        if (found != m_fontIndex.constEnd())
            return *found;
        const int index = m_fonts.size();
        m_fonts.append(key);
        m_fontIndex.insert(key, index);
        return index;
    }

    int colorIndex(const QColor &color)
    {
        const QRgb rgb = color.rgb() & 0xFFFFFF;
        const auto found = m_colorIndex.constFind(rgb);
        if (found != m_colorIndex.constEnd())
            return *found;
        m_colors.append(rgb);
        const int index = m_colors.size(); // 0 is the automatic colour
        m_colorIndex.insert(rgb, index);
        return index;
    }

    RunProps propsOf(const QTextFragment &fragment)
    {
        const int formatIndex = fragment.charFormatIndex();
        const auto cached = m_propsByFormat.constFind(formatIndex);
        if (cached != m_propsByFormat.constEnd())
            return *cached;
        const QTextCharFormat format = fragment.charFormat();
        QString family = format.property(QTextFormat::FontFamilies).toStringList().value(0);
        if (family.isEmpty())
            family = format.property(QTextFormat::FontFamily).toString();
        if (family.isEmpty())
            family = m_defaultFamily;
        const int charset = format.hasProperty(textproperty::Charset)
                                ? qBound(0, format.intProperty(textproperty::Charset), 255)
                                : kShiftJisCharset;
        RunProps props;
        props.font = fontIndex(family, charset);
        props.cp932 = charset == kShiftJisCharset;
        props.symbol = charset == 2;
        props.halfPoints = format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0
                               ? halfPointsOf(format.fontPointSize())
                               : m_defaultHalfPoints;
        props.bold = format.fontWeight() >= QFont::DemiBold;
        props.italic = format.fontItalic();
        props.underline = format.fontUnderline() || format.underlineStyle() != QTextCharFormat::NoUnderline;
        props.strike = format.fontStrikeOut();
        if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
            props.color = colorIndex(format.foreground().color());
        if (format.hasProperty(QTextFormat::BackgroundBrush) && format.background().style() != Qt::NoBrush)
            props.highlight = colorIndex(format.background().color());
        m_propsByFormat.insert(formatIndex, props);
        return props;
    }

    // The run's face also as the associated face of each kind of character, as Word writes it:
    // LibreOffice takes the face of Japanese text from \dbch\af alone.
    void writeFont(int font)
    {
        m_body.word("\\loch\\af", font);
        m_body.word("\\hich\\af", font);
        m_body.word("\\dbch\\af", font);
        m_body.word("\\f", font);
    }

    void writeProps(const RunProps &p)
    {
        RunProps &w = m_written;
        if (p.font != w.font)
            writeFont(p.font);
        if (p.halfPoints != w.halfPoints)
            m_body.word("\\fs", p.halfPoints);
        if (p.bold != w.bold)
            m_body.word(p.bold ? "\\b" : "\\b0");
        if (p.italic != w.italic)
            m_body.word(p.italic ? "\\i" : "\\i0");
        if (p.underline != w.underline)
            m_body.word(p.underline ? "\\ul" : "\\ulnone");
        if (p.strike != w.strike)
            m_body.word(p.strike ? "\\strike" : "\\strike0");
        if (p.color != w.color)
            m_body.word("\\cf", p.color);
        if (p.highlight != w.highlight)
            m_body.word("\\highlight", p.highlight);
        w = p;
    }

    std::string header(const QByteArray &groups) const
    {
        Output out;
        out.symbol("{\\rtf1\\ansi\\ansicpg932\\deff0\\deflang1033\\deflangfe1041{\\fonttbl");
        for (int i = 0; i < m_fonts.size(); ++i) {
            const int charset = m_fonts[i].second;
            out.word("{\\f", i);
            out.word("\\fnil\\fcharset", charset);
            out.symbol(" ");
            out.text(m_fonts[i].first, charset == kShiftJisCharset, true);
            out.symbol(";}");
        }
        out.symbol("}\r\n");
        if (!m_colors.isEmpty()) {
            out.symbol("{\\colortbl ;");
            for (const QRgb rgb : m_colors) {
                out.word("\\red", qRed(rgb));
                out.word("\\green", qGreen(rgb));
                out.word("\\blue", qBlue(rgb));
                out.symbol(";");
            }
            out.symbol("}\r\n");
        }
        if (!groups.isEmpty()) {
            out.bytes.append(groups.constData(), static_cast<size_t>(groups.size()));
            out.symbol("\r\n");
        }
        return out.bytes;
    }

    const QTextDocument &m_doc;
    QString m_defaultFamily;
    int m_defaultHalfPoints = 20;
    QList<QPair<QString, int>> m_fonts;
    QHash<QPair<QString, int>, int> m_fontIndex;
    QList<QRgb> m_colors;
    QHash<QRgb, int> m_colorIndex;
    QHash<int, RunProps> m_propsByFormat;
    RunProps m_written;
    Output m_body;
    std::vector<RunProps> m_openGroups; // the run state outside each kept group left open
    bool m_sectionWritten = false;      // the next paragraph's section break is written
};

} // namespace

QByteArray write(const QTextDocument &doc)
{
    return Writer(doc).run();
}

} // namespace rtf
