/*
 * Tests the RTF reader and writer against each other, against literal RTF and fixture files, and
 * against LibreOffice where it is installed. build turns lists of runs into a document, and
 * describe flattens a document into one string, so that two documents can be compared by how they
 * look. Single checks go through formatAt, blockTexts and readText. Each test makes its own
 * documents and shares only constant data with the others, so their order does not matter.
 */
#include "officeview.h"
#include "platform/formats/rtf/reader.h"
#include "platform/formats/rtf/writer.h"
#include "platform/text/textproperties.h"

#include "support/testdata.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <iostream>
#include <random>

namespace {

// One run of a test document; unset members take the document's defaults.
struct Run {
    QString text;
    QString family = {};
    // In points; build sets no size for 0, and the run then has the size of the document's default
    // font.
    qreal size = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    // A default QColor is invalid, which build takes as no colour at all rather than as black.
    QColor color = {};
};
using Paragraph = QList<Run>;

// The writer tests below rely on both values: the name is expected as font 0 of the font table and
// the size as \fs20, since RTF counts in half points.
QFont defaultFont()
{
    return QFont(QStringLiteral("ＭＳ Ｐゴシック"), 10);
}

// A new document already holds one empty block, so a block is inserted only from the second
// paragraph on. A list with one empty paragraph therefore leaves the document empty, and an empty
// last paragraph gives a trailing empty block.
void build(QTextDocument &doc, const QList<Paragraph> &paragraphs)
{
    doc.setDefaultFont(defaultFont());
    QTextCursor cursor(&doc);
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        if (p > 0)
            cursor.insertBlock();
        for (const Run &run : paragraphs[p]) {
            QTextCharFormat format;
            if (!run.family.isEmpty())
                format.setFontFamilies({run.family});
            if (run.size > 0)
                format.setFontPointSize(run.size);
            // Weight, slant, underline and strike-out are set on each run even when off. Family,
            // size and colour are set only when given, so that a run without them really lacks the
            // property and tests the fallback to the defaults.
            format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
            format.setFontItalic(run.italic);
            format.setFontUnderline(run.underline);
            format.setFontStrikeOut(run.strike);
            if (run.color.isValid())
                format.setForeground(run.color);
            cursor.insertText(run.text, format);
        }
    }
}

// value(0) gives an empty string when the format names no family, so the font of the document
// stands in for it.
QString familyOf(const QTextCharFormat &format, const QTextDocument &doc)
{
    const QString family = format.fontFamilies().toStringList().value(0);
    return family.isEmpty() ? doc.defaultFont().family() : family;
}

// The document as text with each change of effective format marked, so that documents built in
// different fragments compare equal when they look the same.
QString describe(const QTextDocument &doc)
{
    QString out;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        out += QStringLiteral("\n¶");
        // The mask removes the vertical flags. Only centred and right-aligned blocks are marked,
        // so left and justified ones look alike here; KeepsAlignmentAndCharacterSet compares those
        // directly.
        const Qt::Alignment align = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        if (align == Qt::AlignHCenter)
            out += QStringLiteral("<center>");
        else if (align == Qt::AlignRight)
            out += QStringLiteral("<right>");
        // Starts empty in each block, so the first fragment always states its format and a
        // paragraph can be read without the one before it.
        QString last;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat f = fragment.charFormat();
            // An unset size is replaced by the default font's, so a run that states 10 points and
            // one that inherits 10 points are described alike.
            const qreal size = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize()
                                                                         : doc.defaultFont().pointSizeF();
            const QString color = f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color().name()
                                                                              : QStringLiteral("auto");
            // A bold, italic, underlined and struck red run in Arial at 16 points gives "[Arial
            // 16bius #ff0000]"; with no flags and no colour it is "[Arial 16 auto]".
            const QString style = QStringLiteral("[%1 %2%3%4%5%6 %7]")
                                      .arg(familyOf(f, doc))
                                      .arg(size)
                                      .arg(f.fontWeight() >= QFont::DemiBold ? "b" : "")
                                      .arg(f.fontItalic() ? "i" : "")
                                      .arg(f.fontUnderline() ? "u" : "")
                                      .arg(f.fontStrikeOut() ? "s" : "")
                                      .arg(color);
            // Neighbouring fragments that look the same share one mark, so it does not matter
            // where the document happened to split them.
            if (style != last)
                out += style;
            last = style;
            out += fragment.text();
        }
    }
    return out;
}

QStringList blockTexts(const QTextDocument &doc)
{
    QStringList texts;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        texts << block.text();
    return texts;
}

// Gives the format of the first character of the first match. A needle that is not found is
// recorded as a failure, but the test goes on, so the checks after it may fail as well.
QTextCharFormat formatAt(const QTextDocument &doc, const QString &needle)
{
    const QTextCursor found = doc.find(needle, 0, QTextDocument::FindCaseSensitively);
    EXPECT_FALSE(found.isNull()) << needle.toStdString();
    // QTextCursor takes only a non-const document; the cursor just reads here.
    QTextCursor at(const_cast<QTextDocument *>(&doc));
    // charFormat describes the character before the cursor, so the position has to be one past the
    // start of the match. At the start itself it would tell the format of the preceding text.
    at.setPosition(found.selectionStart() + 1);
    return at.charFormat();
}

// Paragraph ends show as a line feed, while a line break inside a paragraph stays U+2028, so
// expected strings can tell the two apart.
QString readText(const QByteArray &rtf)
{
    QTextDocument doc;
    EXPECT_TRUE(rtf::read(rtf, doc));
    return blockTexts(doc).join(QLatin1Char('\n'));
}

// ---- round trip -------------------------------------------------------------------------

struct RoundTripCase {
    const char *name;
    QList<Paragraph> paragraphs;
};

// The braces nest as case, paragraphs, runs and members of a run. Among the cases are characters
// whose second Shift_JIS byte is 0x5C, the backslash, as in ソ (83 5C), and sizes at the edges:
// 10.5 needs half points, and 1638 is the largest size the writer is expected to give.
const QList<RoundTripCase> &roundTripCases()
{
    static const QList<RoundTripCase> cases = {
        {"plain ASCII", {{{QStringLiteral("Hello, world! 0123 ~`'\"")}}}},
        {"Japanese with 0x5C trail bytes", {{{QStringLiteral("ソフトの表示、予定の能力。十、申")}}}},
        {"half-width katakana", {{{QStringLiteral("ﾊﾝｶｸ ｶﾀｶﾅ ｱｲｳｴｵ｡｢｣")}}}},
        {"outside Shift_JIS",
         {{{QStringLiteral("😀 𠮷野家 é © ¥ ₩ 한국어 \u00A0nbsp \u00ADsoft \u2011hyphen \u2014")}}}},
        {"braces and backslashes", {{{QStringLiteral("a{b}c\\d \\par {\\rtf1} ; \\'82 }{")}}}},
        {"mixed formats",
         {{{QStringLiteral("normal ")},
           {QStringLiteral("bold"), {}, 0, true},
           {QStringLiteral(" italic"), {}, 0, false, true},
           {QStringLiteral(" 下線"), {}, 0, false, false, true},
           {QStringLiteral(" 取消"), {}, 0, false, false, false, true},
           {QStringLiteral(" 全部"), QStringLiteral("ＭＳ 明朝"), 16, true, true, true, true, QColor(255, 0, 0)}},
          {{QStringLiteral("赤"), {}, 0, false, false, false, false, QColor(255, 0, 0)},
           {QStringLiteral("青"), {}, 0, false, false, false, false, QColor(0, 0, 255)},
           {QStringLiteral("赤"), {}, 0, false, false, false, false, QColor(255, 0, 0)},
           {QStringLiteral("既定")},
           {QStringLiteral(" Arial 10.5"), QStringLiteral("Arial"), 10.5},
           {QStringLiteral(" 1638"), {}, 1638},
           {QStringLiteral(" 1"), {}, 1}}}},
        {"empty document", {{}}},
        {"multiple paragraphs", {{{QStringLiteral("one")}}, {{QStringLiteral("two")}}, {}, {{QStringLiteral("four")}}}},
        {"trailing empty paragraph", {{{QStringLiteral("text")}}, {}}},
        {"leading empty paragraphs", {{}, {}, {{QStringLiteral("text")}}}},
        {"tabs and line breaks", {{{QStringLiteral("a\tb\u2028c\td")}}}},
        {"control characters", {{{QStringLiteral("a") + QChar(1) + u'b' + QChar(0x0C) + u'c' + QChar(0x7F) + u'd'}}}},
        {"font names with specials", {{{QStringLiteral("x"), QStringLiteral("Odd;{Font}\\Name 😀")}}}},
    };
    return cases;
}

TEST(RtfRoundTrip, ReadsBackWhatItWrote)
{
    for (const RoundTripCase &c : roundTripCases()) {
        // Names the case in each failure message, since all cases run through the same lines.
        SCOPED_TRACE(c.name);
        QTextDocument original;
        build(original, c.paragraphs);
        const QByteArray rtf = rtf::write(original);
        QTextDocument back;
        // describe fills in missing families and sizes from the default font, so both documents
        // need the same one to be comparable.
        back.setDefaultFont(defaultFont());
        // A fatal failure leaves the whole test: the cases after this one are then not tried.
        ASSERT_TRUE(rtf::read(rtf, back)) << rtf.toStdString();
        EXPECT_EQ(describe(back).toStdString(), describe(original).toStdString()) << rtf.toStdString();
        // A second trip writes the same bytes: nothing drifts from save to save.
        EXPECT_EQ(rtf::write(back), rtf);
    }
}

TEST(RtfRoundTrip, KeepsAlignmentAndCharacterSet)
{
    QTextDocument original;
    build(original, {{{QStringLiteral("left")}},
                     {{QStringLiteral("centre")}},
                     {{QStringLiteral("right")}},
                     {{QStringLiteral("justify")}}});
    // In the order of the paragraphs above; the same array drives both the setting and the check
    // after reading.
    const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
    QTextCursor cursor(&original);
    for (const Qt::Alignment align : aligns) {
        QTextBlockFormat format;
        format.setAlignment(align);
        // With nothing selected this changes the block the cursor is in, so the cursor has to move
        // on to the next block after each one.
        cursor.setBlockFormat(format);
        cursor.movePosition(QTextCursor::NextBlock);
    }
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat western;
    western.setFontFamilies({QStringLiteral("Arial")});
    // The property names the font's character set. It is 0 for this run only; the other text has
    // none, and the checks at the end expect that text to come back with 128.
    western.setProperty(textproperty::Charset, 0);
    cursor.insertText(QStringLiteral(" café"), western);

    const QByteArray rtf = rtf::write(original);
    EXPECT_TRUE(rtf.contains("\\fnil\\fcharset0 Arial;")) << rtf.toStdString();
    QTextDocument back;
    ASSERT_TRUE(rtf::read(rtf, back));
    QTextBlock block = back.begin();
    for (const Qt::Alignment align : aligns) {
        EXPECT_EQ(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, align) << block.text().toStdString();
        block = block.next();
    }
    // The western run was added at the end of the last paragraph, so both character sets are found
    // in one block and the formats have to be told apart by run.
    EXPECT_EQ(blockTexts(back).last(), QStringLiteral("justify café"));
    EXPECT_EQ(formatAt(back, QStringLiteral("café")).intProperty(textproperty::Charset), 0);
    EXPECT_EQ(formatAt(back, QStringLiteral("justify")).intProperty(textproperty::Charset), 128);
}

// ---- writer -----------------------------------------------------------------------------

TEST(RtfWriter, WritesTheHeaderOfAJapaneseWindowsEditor)
{
    QTextDocument doc;
    // The first paragraph mixes double-byte text, one half-width katakana and a red run; the
    // second has the characters that RTF escapes, a tab, and two characters beyond the 16-bit
    // range.
    build(doc,
          {{{QStringLiteral("ソ表ｱ")}, {QStringLiteral("赤"), {}, 0, false, false, false, false, QColor(255, 0, 0)}},
           {{QStringLiteral("a\\{}\tb")}, {QStringLiteral("😀𠮷")}}});
    const QByteArray rtf = rtf::write(doc);
    // The font name is expected as Shift_JIS escapes with its space left plain: 82 6C is the
    // full-width M that it begins with.
    EXPECT_TRUE(rtf.startsWith(
        "{\\rtf1\\ansi\\ansicpg932\\deff0\\deflang1033\\deflangfe1041{\\fonttbl"
        "{\\f0\\fnil\\fcharset128 \\'82\\'6c\\'82\\'72 \\'82\\'6f\\'83\\'53\\'83\\'56\\'83\\'62\\'83\\'4e;}}"))
        << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("{\\colortbl ;\\red255\\green0\\blue0;}")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\viewkind4\\uc1\\pard")) << rtf.toStdString();
    // Double-byte characters as lower-case \'xx pairs, the 0x5C trail byte included.
    EXPECT_TRUE(rtf.contains("\\'83\\'5c\\'95\\'5c\\'b1\\cf1\\'90\\'d4\\par")) << rtf.toStdString();
    // The colour goes back to \cf0 only where the next run starts, after the \par. For the numbers
    // below: 😀 is the pair D83D DE00, or 55357 and 56832, and less 65536 each this makes -10179
    // and -8704.
    EXPECT_TRUE(rtf.contains("\\cf0 a\\\\\\{\\}\\tab b")) << rtf.toStdString();
    // Surrogate pairs as two signed 16-bit \u with a '?' fallback each.
    EXPECT_TRUE(rtf.contains("\\u-10179?\\u-8704?\\u-10174?\\u-8265?")) << rtf.toStdString();
    EXPECT_TRUE(rtf.trimmed().endsWith("\\par\r\n}")) << rtf.toStdString();
}

// Compares the exact order of the words. The first run switches everything on and the second has
// to switch each of it off again, since RTF formatting lasts until it is changed. The sizes are
// half points: 16 gives \fs32 and the default 10 gives \fs20.
TEST(RtfWriter, WritesRunFormattingAsControlWords)
{
    QTextDocument doc;
    build(doc, {{{QStringLiteral("x"), QStringLiteral("Arial"), 16, true, true, true, true, QColor(0, 128, 0)},
                 {QStringLiteral("y")}}});
    const QByteArray rtf = rtf::write(doc);
    // Arial is number 1 because the document's default font takes number 0.
    EXPECT_TRUE(rtf.contains("{\\f1\\fnil\\fcharset128 Arial;}")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\f0\\fs20\\loch\\af1\\hich\\af1\\dbch\\af1\\f1\\fs32\\b\\i\\ul\\strike\\cf1 "
                             "x\\loch\\af0\\hich\\af0\\dbch\\af0\\f0\\fs20\\b0\\i0\\ulnone\\strike0\\cf0 y\\par"))
        << rtf.toStdString();
}

TEST(RtfWriter, SizesTooLargeForAnIntegerAreWrittenAsTheLargest)
{
    // A registry FontSize of 2147483647 reaches the document as its default size; doubling and
    // rounding it into an integer overflowed.
    QTextDocument doc;
    QFont font(QStringLiteral("ＭＳ ゴシック"));
    font.setPointSize(2147483647);
    doc.setDefaultFont(font);
    QTextCharFormat huge;
    // Far beyond any integer, so this covers the size of a run, while the default font covers the
    // size a run inherits.
    huge.setFontPointSize(1e300);
    QTextCursor cursor(&doc);
    cursor.insertText(QStringLiteral("a"));
    cursor.insertText(QStringLiteral("b"), huge);
    const QByteArray rtf = rtf::write(doc);
    // 3276 half points are the 1638 points that count as the largest size.
    EXPECT_TRUE(rtf.contains("\\f0\\fs3276 a")) << rtf.toStdString();
    EXPECT_FALSE(rtf.contains("\\fs1")) << rtf.toStdString();
}

// ---- reader: fixtures --------------------------------------------------------------------

TEST(RtfReader, ReadsWordPadJapanese)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::read(readFileBytes(testDataPath("rtf/wordpad_ja.rtf")), doc));
    // Checked as whole paragraphs first, so that the format checks below look for text that is
    // known to be there.
    EXPECT_EQ(blockTexts(doc), (QStringList{QStringLiteral("これは太字です。"), QStringLiteral("ソフト 表 ｱｲｳ"),
                                            QStringLiteral("Arial struck"), QStringLiteral("明朝１０．５\tx\u2028y")}));

    const QTextCharFormat plain = formatAt(doc, QStringLiteral("これ"));
    EXPECT_EQ(plain.fontFamilies().toStringList(), QStringList(QStringLiteral("ＭＳ Ｐゴシック")));
    EXPECT_EQ(plain.fontPointSize(), 10);
    EXPECT_EQ(plain.fontWeight(), QFont::Normal);
    // Automatic colour has to be a missing property: a stored black would no longer follow the
    // default colour.
    EXPECT_FALSE(plain.hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_EQ(formatAt(doc, QStringLiteral("太字")).fontWeight(), QFont::Bold);

    const QTextCharFormat red = formatAt(doc, QStringLiteral("ソフト"));
    EXPECT_EQ(red.foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(red.fontPointSize(), 16);
    EXPECT_TRUE(formatAt(doc, QStringLiteral("ｱｲｳ")).fontItalic());
    EXPECT_FALSE(formatAt(doc, QStringLiteral("表")).fontItalic());

    const QTextCharFormat arial = formatAt(doc, QStringLiteral("Arial"));
    EXPECT_EQ(arial.fontFamilies().toStringList(), QStringList(QStringLiteral("Arial")));
    EXPECT_TRUE(arial.fontUnderline());
    EXPECT_FALSE(arial.fontStrikeOut());
    EXPECT_TRUE(formatAt(doc, QStringLiteral("struck")).fontStrikeOut());
    EXPECT_FALSE(formatAt(doc, QStringLiteral("struck")).fontUnderline());
    // The third paragraph is centred and the fourth, checked at the end, is left-aligned, so the
    // alignment must not carry over.
    EXPECT_EQ(doc.begin().next().next().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

    const QTextCharFormat mincho = formatAt(doc, QStringLiteral("明朝"));
    EXPECT_EQ(mincho.fontFamilies().toStringList(), QStringList(QStringLiteral("ＭＳ 明朝")));
    // The document keeps the half point; only wholePoints rounds it, from 10.5 to 11.
    EXPECT_EQ(mincho.fontPointSize(), 10.5);
    EXPECT_EQ(rtf::wholePoints(mincho.fontPointSize()), 11);
    EXPECT_EQ(mincho.foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(doc.lastBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}

TEST(RtfReader, ReadsWordJapanese)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::read(readFileBytes(testDataPath("rtf/word_ja.rtf")), doc));
    // U+FFFC is the character Qt puts in the text for an embedded object, so pictures count as one
    // character each in these strings.
    EXPECT_EQ(blockTexts(doc),
              (QStringList{QStringLiteral("Word bold日本語下線"), QStringLiteral("Ａ№ big\uFFFC\uFFFC"),
                           QStringLiteral("\uFFFCafter"), QStringLiteral("\uFFFC")})); // the object shows its picture
    const QTextCharFormat word = formatAt(doc, QStringLiteral("Word"));
    EXPECT_EQ(word.fontFamilies().toStringList(), QStringList(QStringLiteral("Times New Roman")));
    EXPECT_EQ(word.fontPointSize(), 10.5);
    EXPECT_EQ(formatAt(doc, QStringLiteral("bold")).fontWeight(), QFont::Bold);
    // The Unicode font table of \upr wins; its names carry no fallback bytes.
    EXPECT_EQ(formatAt(doc, QStringLiteral("日本語")).fontFamilies().toStringList(),
              QStringList(QStringLiteral("ＭＳ 明朝")));
    const QTextCharFormat underlined = formatAt(doc, QStringLiteral("下線"));
    EXPECT_TRUE(underlined.fontUnderline());
    EXPECT_EQ(underlined.foreground().color(), QColor(255, 0, 0));
    const QTextCharFormat big = formatAt(doc, QStringLiteral("big"));
    EXPECT_EQ(big.fontPointSize(), 14);
    EXPECT_TRUE(big.fontItalic());
    EXPECT_TRUE(big.fontStrikeOut());
    EXPECT_EQ(big.foreground().color(), QColor(0, 128, 0));
    EXPECT_EQ(doc.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
}

// Japanese and Latin text lie in the same paragraph but are expected in different faces, IPAMincho
// and Liberation Serif. The second paragraph covers italic, underline, strike-out and centring.
TEST(RtfReader, ReadsLibreOfficeExport)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::read(readFileBytes(testDataPath("rtf/libreoffice.rtf")), doc));
    EXPECT_EQ(blockTexts(doc),
              (QStringList{QStringLiteral("Hello LibreOffice 日本（）"), QStringLiteral("centred — gone")}));
    const QTextCharFormat hello = formatAt(doc, QStringLiteral("Hello"));
    EXPECT_EQ(hello.fontFamilies().toStringList(), QStringList(QStringLiteral("Liberation Serif")));
    EXPECT_EQ(hello.fontPointSize(), 12);
    EXPECT_EQ(formatAt(doc, QStringLiteral("LibreOffice")).fontWeight(), QFont::Bold);
    const QTextCharFormat japanese = formatAt(doc, QStringLiteral("日本"));
    EXPECT_EQ(japanese.fontFamilies().toStringList(), QStringList(QStringLiteral("IPAMincho")));
    EXPECT_EQ(japanese.foreground().color(), QColor(255, 51, 51));
    const QTextCharFormat centred = formatAt(doc, QStringLiteral("centred"));
    EXPECT_TRUE(centred.fontItalic());
    EXPECT_TRUE(centred.fontUnderline());
    EXPECT_TRUE(formatAt(doc, QStringLiteral("gone")).fontStrikeOut());
    EXPECT_EQ(doc.lastBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

TEST(RtfReader, ReadsLibreOfficeJapaneseFormatting)
{
    // LibreOffice gives Japanese text its face, size, weight and slant only as associated
    // properties (\dbch\af7\afs24\ab); the Latin text beside it has its own.
    QTextDocument doc;
    ASSERT_TRUE(rtf::read(readFileBytes(testDataPath("rtf/libreoffice_ja.rtf")), doc));
    EXPECT_EQ(blockTexts(doc), QStringList(QStringLiteral("表示 ab大きい cd小さい ef")));
    // The pieces alternate between Japanese and Latin, so formatting that leaks from one kind of
    // text to its neighbour shows up as a wrong face, size, weight or slant.
    const struct {
        const char16_t *text;
        const char16_t *family;
        qreal size;
        bool bold;
        bool italic;
    } cases[] = {
        {u"表示", u"ＭＳ 明朝", 12, true, false},         {u"ab", u"DejaVu Serif", 12, false, false},
        {u"大きい", u"ＭＳ 明朝", 18, false, false},      {u"cd", u"DejaVu Serif", 12, false, false},
        {u"小さい", u"ＭＳ ゴシック", 10.5, false, true}, {u"ef", u"Liberation Serif", 14, true, false},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        const QTextCharFormat f = formatAt(doc, text);
        EXPECT_EQ(f.fontFamilies().toStringList(), QStringList(QString::fromUtf16(c.family)));
        EXPECT_EQ(f.fontPointSize(), c.size);
        // Any weight from demi-bold up counts as bold, as in describe.
        EXPECT_EQ(f.fontWeight() >= QFont::DemiBold, c.bold);
        EXPECT_EQ(f.fontItalic(), c.italic);
    }
    // Saved and read again, nothing of it is lost.
    const QByteArray saved = rtf::write(doc);
    QTextDocument back;
    // The fallback font has to match here too, or describe would report differences that the file
    // does not contain.
    back.setDefaultFont(doc.defaultFont());
    ASSERT_TRUE(rtf::read(saved, back));
    EXPECT_EQ(describe(back).toStdString(), describe(doc).toStdString()) << saved.toStdString();
}

TEST(RtfReader, AssociatedPropertiesApplyToTheirKindOfCharacter)
{
    // One double-byte font between two single-byte ones, so the family found at the needle tells
    // which font number was used.
    const QByteArray fonts = "{\\fonttbl{\\f0\\fcharset0 Latin;}{\\f1\\fcharset128 Mincho;}{\\f2\\fcharset0 Other;}}";
    // \afs counts half points: 24 is 12 points, 30 is 15 and 40 is 20. Text with no size of its
    // own is expected at 12 points, so a case that has \afs40 but expects 12 checks that the word
    // was not applied.
    const struct {
        const char *name;
        QByteArray body;
        const char16_t *needle;
        const char *family;
        qreal size;
        bool bold;
        bool italic;
    } cases[] = {
        {"double-byte text takes \\dbch's", "\\f0\\fs20 ab{\\dbch\\af1\\afs24\\ab\\ai\\dbch \\u26085?\\u26412?}",
         u"日本", "Mincho", 12, true, true},
        {"Latin text in the same run keeps its own", "\\f0\\fs20 {\\dbch\\af1\\afs24\\ab\\dbch \\u26085?x}", u"x",
         "Latin", 10, false, false},
        {"half-width katakana are double-byte text", "\\f0{\\dbch\\af1\\afs30 \\u65393?}", u"ｱ", "Mincho", 15, false,
         false},
        {"\\loch's describe ASCII", "\\f1\\fs20{\\loch\\af0\\afs40\\ab\\hich\\af2\\dbch\\f1 a\\u233?}", u"a", "Latin",
         20, true, false},
        {"\\hich's describe other single-byte text", "\\f1\\fs20{\\loch\\af0\\afs40\\ab\\hich\\af2\\dbch\\f1 a\\u233?}",
         u"é", "Other", 10, false, false},
        {"Word J: \\dbch then \\f is the run's own", "\\loch\\af0\\hich\\af0\\dbch\\f1\\fs20 \\'93\\'fa\\'96\\'7b",
         u"日本", "Mincho", 10, false, false},
        {"after \\rtlch they describe right-to-left text",
         "\\f1{\\dbch\\rtlch\\ab\\afs40\\af0 \\ltrch\\dbch \\u26085?}", u"日", "Mincho", 12, false, false},
        {"a word before any kind names none", "\\f1{\\ab\\afs40 \\u26085?}", u"日", "Mincho", 12, false, false},
        {"a font missing from the table", "\\f1{\\dbch\\af9\\afs30 \\u26085?}", u"日", "Mincho", 15, false, false},
        {"\\plain forgets them", "\\f1{\\dbch\\af0\\afs40\\ab\\plain\\f1 \\u26085?}", u"日", "Mincho", 12, false,
         false},
        {"\\ab0 \\ai0 turn them off", "\\f1\\b\\i{\\dbch\\ab0\\ai0 \\u26085?}", u"日", "Mincho", 12, false, false},
        {"a group ends them", "\\f1{\\dbch\\ab\\afs40}\\u26085?", u"日", "Mincho", 12, false, false},
        // Escapes in a \dbch run whose own font is single-byte are in its double-byte font's code page.
        {"bytes of a \\dbch run", "\\f0{\\dbch\\af1 \\'93\\'fa\\'96\\'7b}", u"日本", "Mincho", 12, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        // The document's own code page is 1252, so Japanese bytes can only come out right through
        // the character set of a font.
        ASSERT_TRUE(rtf::read("{\\rtf1\\ansi\\ansicpg1252" + fonts + c.body + "}", doc));
        const QString needle = QString::fromUtf16(c.needle);
        const QTextCharFormat f = formatAt(doc, needle);
        EXPECT_EQ(f.fontFamilies().toStringList(), QStringList(QString::fromLatin1(c.family)))
            << doc.toPlainText().toStdString();
        EXPECT_EQ(f.fontPointSize(), c.size);
        EXPECT_EQ(f.fontWeight() >= QFont::DemiBold, c.bold);
        EXPECT_EQ(f.fontItalic(), c.italic);
    }
}

// ---- reader: details ---------------------------------------------------------------------

TEST(RtfReader, SkipsUnicodeFallbacks)
{
    const struct {
        const char *rtf;
        const char *text;
    } cases[] = {
        {"{\\rtf1 a\\u12354?b}", "aあb"},
        {"{\\rtf1\\uc2 a\\u12354\\'82\\'a0b}", "aあb"},
        {"{\\rtf1\\ansicpg932 \\u12354\\'3f\\'82\\'a0\\'82\\'a2}", "ああい"},
        {"{\\rtf1\\uc0 \\u12354\\u12356 c}", "あいc"},
        {"{\\rtf1 {\\uc2\\u12354\\'82\\'a0}\\u12356?x}", "あいx"}, // \uc is scoped to its group
        {"{\\rtf1\\uc3 {\\u12354}xyz}", "あxyz"},                  // a group ends the fallback
        {"{\\rtf1\\uc1 \\u12354\\par x}", "あx"},                  // a control word counts as one
        {"{\\rtf1\\uc2 \\u12354\\bin3 abcdef}", "あef"},           // \bin and its data count as one
        {"{\\rtf1 \\u-10179?\\u-8704?}", "😀"},
        {"{\\rtf1 \\u65509?}", "￥"},
        {"{\\rtf1 \\u0?x}", "x"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readText(c.rtf), QString::fromUtf8(c.text)) << c.rtf;
}

TEST(RtfReader, DecodesEscapesByTheFontsCharacterSet)
{
    // Without a font the document's code page decides, 1252 if none is named. With a font table,
    // the same kind of escape is read by the current font's set: E9 is é under set 0, and C0 is a
    // Cyrillic letter under set 204.
    const struct {
        QByteArray rtf;
        const char *text;
    } cases[] = {
        {"{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0\\'b1\\'b2}", "あｱｲ"},
        {"{\\rtf1\\ansi \\'e9\\'80}", "é€"},
        {"{\\rtf1\\ansi\\ansicpg1251 \\'c0}", "А"},
        {"{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset128 B;}{\\f2\\fcharset204 C;}{\\f3\\fcharset134 D;}}"
         "\\f0\\'e9\\f1\\'83\\'5c\\'83\\\\\\f2\\'c0\\f3\\'d6\\'d0}",
         "éソソА中"},
        {"{\\rtf1\\ansi\\ansicpg932 \x83\x5c\x83\x74\x95\x5c}", "ソフ表"}, // unescaped Shift_JIS
        {"{\\rtf1\\ansi\\ansicpg932 a\\'82}", "a\uF782"},                  // kept as the byte's placeholder
        // Byte-wise writers escape a trail byte 0x5C (or a brace) after a raw lead byte; the
        // document shows which kind of writer it came from.
        {"{\\rtf1\\ansi\\ansicpg932 \x95\\\\\x8e\xa6}", "表示"},
        {"{\\rtf1\\ansi\\ansicpg932 \x95\\\\\x8e\xa6\x83\\}\x83\\{x}", "表示マボx"},
        {"{\\rtf1\\ansi\\ansicpg932 {\\b \x95\x5c}\x83\x5c\\par \x83\x5c\x8e\xa6}", "表ソ\nソ示"},
        // Code pages that do not keep ASCII as it is are not taken.
        {"{\\rtf1\\ansicpg500{\\fonttbl{\\f0\\fcharset130 J;}{\\f1\\cpg500 E;}}\\f0 a\\\\b\\f1 c\\'e9}", "a\\bcé"},
    };
    // The input is printed as a byte string because some cases hold raw bytes above 0x7F.
    for (const auto &c : cases)
        EXPECT_EQ(readText(c.rtf), QString::fromUtf8(c.text)) << c.rtf.toStdString();
}

TEST(RtfReader, ReadsSymbolsAndParagraphs)
{
    // \par ends a paragraph and does not open one at the end of the file: "a\par" is one
    // paragraph, and "a\par\par" is "a" and one empty paragraph. Groups with an unknown
    // destination vanish with all they contain, while an unknown word in a plain group leaves the
    // group's text.
    const struct {
        const char *rtf;
        const char *text;
    } cases[] = {
        {"{\\rtf1 a\\\\b\\{c\\}d}", "a\\b{c}d"},
        {"{\\rtf1 a\\~b\\-c\\_d}", "a\u00A0b\u00ADc\u2011d"},
        {"{\\rtf1 \\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote}", "—–•‘’“”"},
        {"{\\rtf1 a\r\nb\rc\nd}", "abcd"},
        {"{\\rtf1 a\\tab b\\line c\tx}", "a\tb\u2028c\tx"},
        {"{\\rtf1 a\\par b}", "a\nb"},
        {"{\\rtf1 a\\par}", "a"},
        {"{\\rtf1 a\\par\\par}", "a\n"},
        {"{\\rtf1 \\par}", ""},
        {"{\\rtf1 \\par\\par a}", "\n\na"},
        {"{\\rtf1 a\\\r\nb}", "a\nb"},
        {"{\\rtf1 a\\sect b\\page c}", "a\n\uFFFCb\n\uFFFCc"}, // the breaks kept as objects
        {"{\\rtf1 a}trailing text", "a"},
        {"{\\rtf1 a{\\*\\unknown b{c}}d{\\unknown e}f}", "adef"},
        {"{\\rtf1 a{\\info{\\title t}}b{\\stylesheet{s;}}c{\\pict 0a0b}d{\\object{\\result x}}e}", "abc\uFFFCd\uFFFCe"},
        {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}}", "\uFFFClink\uFFFC"},
        {"{\\rtf1 {\\upr{ansi}{\\*\\ud{uni}}}}", "uni"},
        {"{\\rtf1 \\thisisaverylongcontrolwordthatgoesonandon x}", "x"},
        {"{\\rtf1 a{\\*}\\b b{\\*{\\x c}d}e}", "abde"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readText(c.rtf), QString::fromUtf8(c.text)) << c.rtf;
}

TEST(RtfReader, KeepsCharacterFormatsPerRun)
{
    // Each run is a single capital letter that occurs once, so formatAt can look it up by that
    // letter. The formatting builds up from A to O except where a word resets it, so changing one
    // run can alter the ones after it.
    QTextDocument doc;
    ASSERT_TRUE(
        rtf::read("{\\rtf1{\\fonttbl{\\f0 Zero;}{\\f1 One;}}{\\colortbl;\\red1\\green2\\blue3;}"
                  "\\f1\\fs21\\b\\i\\uldb\\strike\\cf1 A\\plain B\\ul C\\ul0 D\\ul E\\ulnone F\\ulc1 G\\b1 H\\b0 I"
                  "\\striked1 J\\fs0 K\\fs-5 L\\fs99999999999 M\\cf99 N\\f7 O}",
                  doc));
    const QTextCharFormat a = formatAt(doc, QStringLiteral("A"));
    EXPECT_EQ(a.fontFamilies().toStringList(), QStringList(QStringLiteral("One")));
    EXPECT_EQ(a.fontPointSize(), 10.5);
    EXPECT_EQ(a.fontWeight(), QFont::Bold);
    EXPECT_TRUE(a.fontItalic());
    EXPECT_TRUE(a.fontUnderline());
    EXPECT_TRUE(a.fontStrikeOut());
    EXPECT_EQ(a.foreground().color(), QColor(1, 2, 3));
    // \plain has to clear all that A had: back to font 0, 12 points, normal weight and no colour.
    const QTextCharFormat b = formatAt(doc, QStringLiteral("B"));
    EXPECT_EQ(b.fontFamilies().toStringList(), QStringList(QStringLiteral("Zero")));
    EXPECT_EQ(b.fontPointSize(), 12);
    EXPECT_EQ(b.fontWeight(), QFont::Normal);
    EXPECT_FALSE(b.fontItalic() || b.fontUnderline() || b.fontStrikeOut()
                 || b.hasProperty(QTextFormat::ForegroundBrush));
    const char *underlined = "CE";
    for (const char *u = "CDEFGHIJ"; *u; ++u)
        EXPECT_EQ(formatAt(doc, QString(QLatin1Char(*u))).fontUnderline(), std::strchr(underlined, *u) != nullptr)
            << *u;
    EXPECT_EQ(formatAt(doc, QStringLiteral("H")).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(doc, QStringLiteral("I")).fontWeight(), QFont::Normal);
    EXPECT_TRUE(formatAt(doc, QStringLiteral("J")).fontStrikeOut());
    // A size of 0 or below falls back to 12 points, and one too large is cut to 1638. A colour or
    // font number that is not in its table leaves the property unset instead of keeping the
    // previous value.
    EXPECT_EQ(formatAt(doc, QStringLiteral("K")).fontPointSize(), 12);
    EXPECT_EQ(formatAt(doc, QStringLiteral("L")).fontPointSize(), 12);
    EXPECT_EQ(formatAt(doc, QStringLiteral("M")).fontPointSize(), 1638);
    EXPECT_FALSE(formatAt(doc, QStringLiteral("N")).hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_TRUE(formatAt(doc, QStringLiteral("O")).fontFamilies().toStringList().isEmpty());
}

// A word written without a parameter: a flag is set, a value is 0 (the default font and size,
// the automatic colour, no fallback characters after \u).
TEST(RtfReader, WordsWithoutAParameter)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::read("{\\rtf1{\\fonttbl{\\f0 Zero;}{\\f1 One;}}{\\colortbl;\\red1\\green2\\blue3;}"
                          "\\f1\\fs40\\cf1 A\\f\\fs\\cf\\b\\i\\strike\\ulw B\\uc\\u12354 x}",
                          doc));
    EXPECT_EQ(doc.toPlainText(), QString::fromUtf8("AB\u3042x"));
    const QTextCharFormat b = formatAt(doc, QStringLiteral("B"));
    EXPECT_EQ(b.fontFamilies().toStringList(), QStringList(QStringLiteral("Zero")));
    EXPECT_EQ(b.fontPointSize(), 12);
    EXPECT_FALSE(b.hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_EQ(b.fontWeight(), QFont::Bold);
    EXPECT_TRUE(b.fontItalic() && b.fontStrikeOut() && b.fontUnderline());
}

// Halves go up at both ends of the range: 0.5 must not become 0, and 1637.5 reaches 1638.
TEST(RtfReader, WholePointsRoundHalvesUp)
{
    EXPECT_EQ(rtf::wholePoints(10), 10);
    EXPECT_EQ(rtf::wholePoints(10.5), 11);
    EXPECT_EQ(rtf::wholePoints(0.5), 1);
    EXPECT_EQ(rtf::wholePoints(1637.5), 1638);
}

// A byte order mark and white space may come first, but other text may not. The opening "{\rtf"
// has to be complete and in lower case; the version number after it is not needed.
TEST(RtfReader, RecognisesRtf)
{
    EXPECT_TRUE(rtf::looksLikeRtf("{\\rtf1 x}"));
    EXPECT_TRUE(rtf::looksLikeRtf("\xEF\xBB\xBF \r\n\t{\\rtf"));
    EXPECT_FALSE(rtf::looksLikeRtf(""));
    EXPECT_FALSE(rtf::looksLikeRtf("{\\rt"));
    EXPECT_FALSE(rtf::looksLikeRtf("x{\\rtf1}"));
    EXPECT_FALSE(rtf::looksLikeRtf("{\\RTF1}"));
}

// A refused file must leave the undo history alone as well as the text, so the user's earlier edit
// can still be undone.
TEST(RtfReader, LeavesTheDocumentAloneWhenNotRtf)
{
    QTextDocument doc;
    QTextCursor(&doc).insertText(QStringLiteral("keep"));
    EXPECT_FALSE(rtf::read("plain text", doc));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("keep"));
    EXPECT_TRUE(doc.isUndoAvailable());
}

// Loading clears the history but has to leave undo switched on: the first edit afterwards can be
// undone, while the load itself cannot.
TEST(RtfReader, LoadCannotBeUndone)
{
    QTextDocument doc;
    QTextCursor(&doc).insertText(QStringLiteral("old"));
    ASSERT_TRUE(rtf::read("{\\rtf1 new}", doc));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("new"));
    EXPECT_FALSE(doc.isUndoAvailable());
    EXPECT_TRUE(doc.isUndoRedoEnabled());
    QTextCursor(&doc).insertText(QStringLiteral("x"));
    EXPECT_TRUE(doc.isUndoAvailable());
}

// ---- hostile input -----------------------------------------------------------------------

TEST(RtfReader, SurvivesHostileInput)
{
    // One mebibyte of noise. The fixed seed gives the same bytes in each run, so a failure can be
    // repeated.
    QByteArray random(1 << 20, '\0');
    std::mt19937 rng(7);
    for (char &c : random)
        c = static_cast<char>(rng());
    // Closing and opening braces alternate with skipped and bold groups, so the reader goes in and
    // out of skipping a thousand times.
    QByteArray braces;
    for (int i = 0; i < 2000; ++i)
        braces += i % 2 ? "{\\b " : "}{\\*\\x ";

    // Covers deep or unbalanced groups, numbers beyond the integer range, table entries with odd
    // numbers, input cut off in the middle of a word or escape, and very long tokens. The case
    // with zero bytes passes its length, 18, because a plain literal would end at the first zero.
    const QList<QByteArray> inputs = {
        "{\\rtf1" + QByteArray(100000, '{') + "deep" + QByteArray(100000, '}') + "}",
        "{\\rtf1" + QByteArray(100000, '{'),
        "{\\rtf1" + QByteArray(100000, '}'),
        "{\\rtf1" + QByteArray(5000, '{') + "{\\*\\skip {a}}{\\pict ab}x" + QByteArray(5000, '}'),
        "{\\rtf1 \\bin999999999 abc}",
        "{\\rtf1 \\bin-5 abc}",
        "{\\rtf1 \\u-99999999999 x}",
        "{\\rtf1 \\u99999999999999999999999999999 x}",
        "{\\rtf1 \\fs99999999999 x\\fs-99999999999 y}",
        "{\\rtf1 \\uc2147483647\\u65 skipped}",
        "{\\rtf1{\\colortbl;\\red999\\green-1\\blue99999999999;}\\cf1 x\\cf-1 y\\cf2147483647 z}",
        "{\\rtf1{\\fonttbl{\\f-1 A;}{\\f2147483647\\fcharset-9 B;}{\\f3\\fcharset999 C;}}\\f-1 x\\f2147483647\\'82\\'a0\\f3\\'82}",
        "{\\rtf1 \\'",
        "{\\rtf1 \\'8",
        "{\\rtf1\\ansi ok\\'8}",
        "{\\rtf1 \\'4g}",
        "{\\rtf1\\ansicpg932 \\'8\\'82\\'a0\\'0}",
        "{\\rtf1 \\'82",
        "{\\rtf1 \\",
        "{\\rtf1 \\u",
        "{\\rtf1 \\u-",
        "{\\rtf1 \\b",
        "{\\rtf1 \x83",
        QByteArray("{\\rtf1 a\0b\0\\'00c\0}", 18),
        "{\\rtf1 " + QByteArray(100000, 'a') + QByteArray(1000, '9') + "}",
        "{\\rtf1 \\" + QByteArray(100000, 'z') + " x}",
        "{\\rtf1 \\fs" + QByteArray(100000, '9') + " x}",
        "{\\rtf1{\\fonttbl{\\f0 " + QByteArray(100000, 'n') + ";}}x}",
        "{\\rtf1" + braces + "}",
        "{\\rtf1 " + random,
        "{\\rtf1{\\upr{\\upr{\\*\\ud{\\*\\ud x}}}}}",
        "{\\rtf1 \\par\\par\\par\\u55357\\u55357 lone surrogates\\u56832}",
        random,
    };
    for (const QByteArray &input : inputs) {
        SCOPED_TRACE(input.left(40).toStdString());
        QTextDocument doc;
        // The result is not checked, as some inputs are not RTF; what counts is that the call
        // returns and the limits below hold.
        rtf::read(input, doc);
        // Nothing read grows beyond the input that carried it.
        EXPECT_LE(doc.characterCount(), input.size() + 1);
        QTextDocument again;
        // Whatever was made of a damaged file has to be written as RTF that the reader accepts
        // again.
        if (rtf::looksLikeRtf(input)) {
            EXPECT_TRUE(rtf::read(rtf::write(doc), again));
        }
    }
}

TEST(RtfReader, AnEscapeCutShortIsNoCharacter)
{
    // One hex digit is not a byte: taking it as one put an invisible U+0008 or U+0004 into the
    // text, which a save then wrote out.
    const struct {
        const char *rtf;
        const char *text;
    } cases[] = {
        {"{\\rtf1\\ansi ok\\'8}", "ok"},   {"{\\rtf1\\ansi ok\\'8", "ok"},
        {"{\\rtf1 \\'4g}", "g"},           {"{\\rtf1 a\\'}", "a"},
        {"{\\rtf1 a\\'xy}", "axy"},        {"{\\rtf1\\ansicpg932 \\'8\\'82\\'a0\\'0}", "あ"},
        {"{\\rtf1\\ansi \\'41\\'4}", "A"},
    };
    // In \'4g the lone digit goes and g stays as text, and in \'xy both letters stay. A complete
    // escape next to a broken one is still decoded, as あ between \'8 and \'0 shows.
    for (const auto &c : cases)
        EXPECT_EQ(readText(c.rtf), QString::fromUtf8(c.text)) << c.rtf;
}

// Groups beyond the depth the reader keeps apart must still be counted: the skipped destination
// inside 3000 groups stays skipped, and the c after all the closing braces is read as text.
TEST(RtfReader, ReadsDeeplyNestedGroupsFlat)
{
    EXPECT_EQ(readText("{\\rtf1" + QByteArray(100000, '{') + "\\b deep" + QByteArray(100000, '}') + "}"),
              QStringLiteral("deep"));
    EXPECT_EQ(readText("{\\rtf1 a" + QByteArray(3000, '{') + "{\\*\\skip x}b" + QByteArray(3000, '}') + "c}"),
              QStringLiteral("abc"));
}

// ---- LibreOffice ---------------------------------------------------------------------------

using libreoffice::office;

// Converts input (in dir) with LibreOffice, under a profile of its own in dir, into dir/out;
// returns the converted file's bytes.
QByteArray convertWithLibreOffice(const QTemporaryDir &dir, const QString &input, const QString &target,
                                  const QString &inputFilter = {})
{
    // The private profile keeps the run away from the settings of whoever runs the tests and from
    // a LibreOffice that is already open.
    QStringList arguments{"--headless", "-env:UserInstallation=file://" + dir.filePath("profile")};
    if (!inputFilter.isEmpty())
        arguments << "--infilter=" + inputFilter;
    arguments << "--convert-to" << target << "--outdir" << dir.filePath("out") << dir.filePath(input);
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.start(office(), arguments);
    // Four minutes at most. This failure is not fatal, so the messages of the program are still
    // printed below when the output is missing.
    EXPECT_TRUE(process.waitForFinished(240000)) << "LibreOffice did not finish";
    // A target may name a filter after the extension: "txt:Text (encoded):UTF8" gives txt, so
    // in.rtf is expected as out/in.txt.
    const QString extension = target.section(u':', 0, 0);
    const QString output = dir.filePath("out/" + QFileInfo(input).completeBaseName() + u'.' + extension);
    EXPECT_TRUE(QFile::exists(output)) << process.readAllStandardOutput().toStdString()
                                       << process.readAllStandardError().toStdString();
    return readFileBytes(output);
}

// Each test that starts LibreOffice says so when it runs, so that a log shows them run.
#define REQUIRE_LIBREOFFICE()                                                                                          \
    do {                                                                                                               \
        if (office().isEmpty())                                                                                        \
            GTEST_SKIP() << "LibreOffice (soffice) is not installed: scripts/install-deps.sh installs it";             \
        std::cout << "[ LibreOffice ] " << office().toStdString() << std::endl;                                        \
    } while (false)

TEST(RtfLibreOffice, ConvertsOurRtfToTheSameText)
{
    // GTEST_SKIP returns from the function it stands in, so the check belongs in the test body
    // itself and before any work is done.
    REQUIRE_LIBREOFFICE();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QTextDocument doc;
    build(doc, {{{QStringLiteral("ソフト表示 ｱｲｳ "), {}, 0, true}, {QStringLiteral("😀 {x}\\y"), {}, 14}},
                {{QStringLiteral("二行目")}}});
    writeFileBytes(dir.filePath("in.rtf"), rtf::write(doc));
    QString text = QString::fromUtf8(convertWithLibreOffice(dir, "in.rtf", "txt:Text (encoded):UTF8"));
    // The byte order mark, the line ends and the trailing line feed belong to the text export, not
    // to the document, so they are evened out before the comparison.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    EXPECT_EQ(text.trimmed(), QStringLiteral("ソフト表示 ｱｲｳ 😀 {x}\\y\n二行目"));
}

TEST(RtfLibreOffice, ReadsAnRtfExportedByLibreOffice)
{
    REQUIRE_LIBREOFFICE();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFileBytes(dir.filePath("in.html"),
                   QStringLiteral("<html><head><meta charset='utf-8'></head><body><p>日本語 <b>太字</b> ｶﾀｶﾅ 😀</p>"
                                  "<p>second <i>斜体</i></p></body></html>")
                       .toUtf8());
    // Without the input filter LibreOffice takes an .html file for a web page, which it cannot
    // save as RTF.
    const QByteArray exported = convertWithLibreOffice(dir, "in.html", "rtf", "HTML (StarWriter)");
    QTextDocument doc;
    ASSERT_TRUE(rtf::read(exported, doc)) << exported.left(200).toStdString();
    // Looks for the text within the document instead of comparing the whole of it, so extra
    // paragraphs in the export do not matter.
    EXPECT_TRUE(doc.toPlainText().contains(QStringLiteral("日本語 太字 ｶﾀｶﾅ 😀"))) << doc.toPlainText().toStdString();
    EXPECT_TRUE(doc.toPlainText().contains(QStringLiteral("second")));
    EXPECT_EQ(formatAt(doc, QStringLiteral("太字")).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(doc, QStringLiteral("日本語")).fontWeight(), QFont::Normal);
    EXPECT_TRUE(formatAt(doc, QStringLiteral("斜体")).fontItalic());
}

TEST(RtfLibreOffice, JapaneseFormattingSurvivesARoundTripThroughLibreOffice)
{
    // Saved here, opened and saved again by LibreOffice, which writes the formatting of Japanese
    // text as associated properties only.
    REQUIRE_LIBREOFFICE();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QTextDocument doc;
    // Three Japanese runs differ in size, weight or slant, and the Latin run adds underline and
    // colour, so each property has to come back on the right run.
    build(doc, {{{QStringLiteral("表示"), QStringLiteral("ＭＳ 明朝"), 12, true},
                 {QStringLiteral("大きい"), QStringLiteral("ＭＳ 明朝"), 18},
                 {QStringLiteral("小さい"), QStringLiteral("ＭＳ ゴシック"), 10.5, false, true},
                 {QStringLiteral("Latin"), QStringLiteral("Arial"), 14, true, true, true, false, QColor(255, 0, 0)}}});
    writeFileBytes(dir.filePath("in.rtf"), rtf::write(doc));
    const QByteArray exported = convertWithLibreOffice(dir, "in.rtf", "rtf");
    // Makes sure that the file read next was written by LibreOffice, which names itself in it; a
    // plain copy of the input would pass the checks below without testing anything.
    ASSERT_TRUE(exported.contains("LibreOffice")) << exported.left(300).toStdString();
    QTextDocument back;
    ASSERT_TRUE(rtf::read(exported, back));
    // value(0) gives an empty string for an empty list, so a failed read ends in a failed
    // comparison and not in a crash.
    EXPECT_EQ(blockTexts(back).value(0), QStringLiteral("表示大きい小さいLatin"));
    const struct {
        const char16_t *text;
        qreal size;
        bool bold;
        bool italic;
    } cases[] = {
        {u"表示", 12, true, false},
        {u"大きい", 18, false, false},
        {u"小さい", 10.5, false, true},
        {u"Latin", 14, true, true},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        const QTextCharFormat f = formatAt(back, text);
        EXPECT_EQ(f.fontPointSize(), c.size);
        EXPECT_EQ(f.fontWeight() >= QFont::DemiBold, c.bold);
        EXPECT_EQ(f.fontItalic(), c.italic);
    }
    // The face is checked for the Latin run only; the table above leaves the faces of the Japanese
    // runs out.
    const QTextCharFormat latin = formatAt(back, QStringLiteral("Latin"));
    EXPECT_EQ(latin.fontFamilies().toStringList(), QStringList(QStringLiteral("Arial")));
    EXPECT_TRUE(latin.fontUnderline());
    EXPECT_EQ(latin.foreground().color(), QColor(255, 0, 0));
}

} // namespace

// Breaks where no table or section is open, or next to each other (found by fuzzing): what was
// read is written so that it reads back as the same text.
TEST(RtfRoundTrip, BreaksInOddPlacesReadBackAsTheSameText)
{
    // Cells without a row, breaks inside and between tables, and groups that are left open. A
    // backslash before a line end counts as \par, which is what the inputs with \\\n and \\\r use.
    const char *inputs[] = {
        "{\\rtf1 a\\page\\page b}",
        "{\\rtf1 a\\par\\par\\page b\\page\\par\\page\\sect\\par\\page}",
        "{\\rtf\\cell\\sect",
        "{\\rtf\\sect\\cell",
        "{\\rtf{\\xe",
        "{\\rtf\\intbl\\\n\\pagebb",
        "{\\rtf a{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt b\\intbl c\\cell d}} e\\row}",
        "{\\rtf a\\page\\cell",
        "{\\rtf1\\trowd\\cellx100\\intbl a\\cell\\row\\page\\trowd\\cellx100\\intbl b\\cell\\row}",
        "{\\rtf1\\trowd\\cellx100\\intbl a\\cell\\row\\sect\\trowd\\cellx100\\intbl b\\cell\\row}",
        "{\\rtf\\\r\\\n\\page",
        "{\\rtf\\cell\\sect x",
        "{\\rtf\\cell\\page",
        "{\\rtf\\cell\\page x\\cell\\row y",
        "{\\rtf1\\trowd\\cellx100\\intbl a\\sect b\\cell\\row c\\sect}",
        "{\\rtf1\\trowd\\cellx100\\intbl a\\page\\cell\\row\\page}",
    };
    for (const char *input : inputs) {
        QTextDocument doc;
        ASSERT_TRUE(rtf::read(input, doc)) << input;
        const QByteArray written = rtf::write(doc);
        QTextDocument again;
        ASSERT_TRUE(rtf::read(written, again)) << written.toStdString();
        // toRawText keeps paragraph separators and object characters as they are stored, so a lost
        // or added break shows even where the visible text is the same. Formats are not compared
        // here.
        EXPECT_EQ(again.toRawText(), doc.toRawText()) << input << "\n" << written.toStdString();
    }
}

// Each \page becomes an object of its own at the start of a new paragraph. The second must not
// merge with the first, which would lose the empty page between a and b.
TEST(RtfReader, TwoPageBreaksInARowAreTwoPages)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::read("{\\rtf1 a\\par\\page\\page b}", doc));
    EXPECT_EQ(doc.toRawText(), QStringLiteral("a\u2029\uFFFC\u2029\uFFFCb"));
}
