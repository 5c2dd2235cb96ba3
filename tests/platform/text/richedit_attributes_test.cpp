/*
 * Checks how the editor reads and writes the character attributes of its selection, and which of
 * them survive copying, pasting and reading RTF. The fixture gives a test a small text of known
 * formats; the test selects a range, writes through the setters, then reads single characters back
 * with a helper that leaves the selection as it found it. Positions count characters from 0, with
 * the line break at 8 and the end of the text at 13. The later tests pass data through the
 * application's clipboard, which outlives a test, so they fill it themselves before they paste.
 */
#include "platform/text/richedit.h"

#include "platform/formats/rtf/reader.h"
#include "platform/text/textproperties.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QImage>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextObjectInterface>

#include <gtest/gtest.h>

#include <ostream>

// GoogleTest finds this by the argument's type, so it stands in the namespace of TextAttributes
// and outside the unnamed one below. Without it, a failed comparison would not show the attributes
// in readable form.
inline void PrintTo(const TextAttributes &a, std::ostream *os)
{
    *os << '{' << a.name.toStdString() << ", " << a.size << "pt, style " << a.style << ", "
        << a.color.name().toStdString() << ", charset " << a.charset << ", pitch " << a.pitch << '}';
}

namespace {

// An editor holding "aaaa" bold and "bbbb" plain, 12 points of ＭＳ ゴシック, on one line, and
// "cccc" on a second line.
class RichEditAttributes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The font goes to the widget and not to the text, so the plain characters have no face or
        // size of their own and the getter has to take both from the control.
        QFont font(QStringLiteral("ＭＳ ゴシック"));
        font.setPointSize(12);
        edit.setFont(font);
        edit.setPlainText(QStringLiteral("aaaabbbb\ncccc"));
        select(0, 4);
        edit.setSelStyle(TextAttributes::Bold);
        // Making "aaaa" bold is itself an undoable edit. Clearing the stacks lets a test count
        // undo steps from 0.
        edit.document()->clearUndoRedoStacks();
        caret(0);
    }

    // The caret ends at position and the other end at anchor, so anchor may be the larger one to
    // select backwards. Equal values give an empty selection, which is how caret() works.
    void select(int anchor, int position)
    {
        QTextCursor cursor(edit.document());
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        edit.setTextCursor(cursor);
    }
    void caret(int position) { select(position, position); }

    // The attributes of the one character at position.
    TextAttributes at(int position)
    {
        // The attributes can only be asked of the selection, so it is moved to the one character
        // and put back afterwards. Tests rely on that when they call at() and then go on writing
        // to the range they selected. A character must follow position: in the fresh text 12 is
        // the last that works.
        const QTextCursor saved = edit.textCursor();
        select(position, position + 1);
        const TextAttributes a = edit.selAttributes();
        edit.setTextCursor(saved);
        return a;
    }

    RichEdit edit;
};

TEST_F(RichEditAttributes, UnformattedTextShowsTheControlsFontAndDefaults)
{
    const TextAttributes a = at(5);
    EXPECT_EQ(a.name, QStringLiteral("ＭＳ ゴシック"));
    EXPECT_EQ(a.size, 12);
    EXPECT_EQ(a.style, 0);
    // The text has no colour of its own, so the palette's text colour is expected and not a fixed
    // value.
    EXPECT_EQ(a.color, edit.palette().color(QPalette::Text));
    EXPECT_EQ(a.charset, 128);
    EXPECT_EQ(a.pitch, TextAttributes::DefaultPitch);
    EXPECT_EQ(at(1).style, TextAttributes::Bold);
}

TEST_F(RichEditAttributes, EveryAttributeIsWrittenAndReadBack)
{
    // The cases are written one after another over the same range, so each must replace what the
    // one before left. The last, with style 0, fails if any of the style 15 before it remains.
    const TextAttributes cases[] = {
        {QStringLiteral("ＭＳ 明朝"), 20, TextAttributes::Italic | TextAttributes::StrikeOut, QColor(255, 0, 0), 0,
         TextAttributes::FixedPitch},
        {QStringLiteral("IPAGothic"), 1, TextAttributes::Underline, QColor(0, 0, 255), 128,
         TextAttributes::VariablePitch},
        {QStringLiteral("Serif"), 1638, 15, QColor(1, 2, 3), 2, TextAttributes::DefaultPitch},
        {QStringLiteral("ＭＳ ゴシック"), 9, 0, QColor(0, 0, 0), 128, TextAttributes::DefaultPitch},
    };
    for (const TextAttributes &expected : cases) {
        // The range straddles the change of format: 2 and 3 start out bold, 4 and 5 plain.
        select(2, 6);
        edit.setSelAttributes(expected);
        EXPECT_EQ(edit.selAttributes(), expected) << expected.name.toStdString();
        for (int position : {2, 5})
            EXPECT_EQ(at(position), expected) << position;
        // The neighbours just outside the range keep their 12 points, a size that none of the
        // cases uses, so a write that spills over by one character is noticed.
        EXPECT_NE(at(1), expected);
        EXPECT_NE(at(6), expected);
    }
}

TEST_F(RichEditAttributes, AnEmptySelectionReportsAndSetsTheFormatOfTextTypedNext)
{
    // With nothing selected, the character before the caret decides: at 2 that is a bold a, at 6 a
    // plain b.
    caret(2);
    EXPECT_EQ(edit.selAttributes().style, TextAttributes::Bold);
    caret(6);
    EXPECT_EQ(edit.selAttributes().style, 0);
    const QString before = edit.toHtml();
    // Four separate setters must add up: each changes its own attribute of the pending format and
    // keeps what the earlier calls set.
    edit.setSelStyle(TextAttributes::Italic | TextAttributes::Underline);
    edit.setSelSize(30);
    edit.setSelName(QStringLiteral("ＭＳ 明朝"));
    edit.setSelColor(QColor(0, 128, 0));
    EXPECT_EQ(edit.toHtml(), before) << "nothing typed, nothing changed";
    TextAttributes pending = edit.selAttributes();
    EXPECT_EQ(pending.style, TextAttributes::Italic | TextAttributes::Underline);
    EXPECT_EQ(pending.size, 30);
    EXPECT_EQ(pending.name, QStringLiteral("ＭＳ 明朝"));
    EXPECT_EQ(pending.color, QColor(0, 128, 0));
    // The x takes position 6 and pushes the b that stood there to 7, which must still be plain.
    edit.textCursor().insertText(QStringLiteral("x"));
    EXPECT_EQ(at(6), pending);
    EXPECT_EQ(at(7).style, 0);
}

TEST_F(RichEditAttributes, AMixedSelectionReportsItsFirstCharacter)
{
    select(2, 6);
    EXPECT_EQ(edit.selAttributes().style, TextAttributes::Bold);
    select(6, 2); // the anchor at the end changes nothing
    EXPECT_EQ(edit.selAttributes().style, TextAttributes::Bold);
    select(5, 11);
    EXPECT_EQ(edit.selAttributes().style, 0);
    // From the end of a line, the paragraph end is passed over.
    edit.setSelSize(12);
    // Enlarges the first c alone. Position 8 is the line break, so the selection from 8 to 11
    // below starts on it, and 40 can be reported only if the size is taken from the c at 9.
    select(9, 10);
    edit.setSelSize(40);
    select(8, 11);
    EXPECT_EQ(edit.selAttributes().size, 40);
}

TEST_F(RichEditAttributes, TheStyleSetIsWrittenWhole)
{
    select(2, 6);
    // The style is read from the first character, a bold a, so bold and italic together are
    // written to the plain b's at 4 and 5 as well. Nothing is merged per character.
    const int style = edit.selAttributes().style | TextAttributes::Italic;
    edit.setSelStyle(style);
    for (int position = 2; position < 6; ++position)
        EXPECT_EQ(at(position).style, TextAttributes::Bold | TextAttributes::Italic) << position;
    EXPECT_EQ(at(1).style, TextAttributes::Bold);
    EXPECT_EQ(at(6).style, 0);
    // The selection is still 2 to 6, because at() restored it. Writing 0 must take both styles
    // away.
    edit.setSelStyle(0);
    for (int position = 2; position < 6; ++position)
        EXPECT_EQ(at(position).style, 0) << position;
}

TEST_F(RichEditAttributes, EachChangingWriteIsOneUndoStepAndANeedlessOneNone)
{
    select(4, 8);
    const QString plain = edit.toHtml();
    // Of these four calls the first alone changes the text, so one step is expected and one undo
    // brings back the same HTML.
    edit.setSelSize(20);
    edit.setSelSize(20);
    edit.setSelName(QString()); // an empty face name leaves the face
    edit.setSelSize(0);         // and a size below 1 the size
    EXPECT_EQ(edit.document()->availableUndoSteps(), 1);
    edit.undo();
    EXPECT_EQ(edit.toHtml(), plain);
    EXPECT_FALSE(edit.document()->isUndoAvailable());

    // Reading fills in the control's font and colour where the text has none. Writing those values
    // back must be seen as no change.
    edit.setSelAttributes(edit.selAttributes());
    EXPECT_EQ(edit.document()->availableUndoSteps(), 0) << "nothing changed";
}

TEST_F(RichEditAttributes, SizesAreWholePoints)
{
    const int dpi = edit.logicalDpiY();
    // A value of 0 here means that the case gives its size in pixels.
    struct Case {
        double points;
        int pixels;
        // Fractions are cut off and not rounded: 11.99 gives 11. Pixels are converted with the
        // screen's resolution, so at 96 dpi 16 pixels are 16 * 72 / 96 = 12 points and 20 pixels
        // are 15.
        int expected;
    } cases[] = {{10.5, 0, 10}, {11.99, 0, 11}, {0, 16, 16 * 72 / dpi}, {0, 20, 20 * 72 / dpi}};
    for (const Case &c : cases) {
        select(4, 8);
        QTextCharFormat format;
        if (c.points > 0)
            format.setFontPointSize(c.points);
        else
            format.setProperty(QTextFormat::FontPixelSize, c.pixels);
        QTextCursor cursor = edit.textCursor();
        // Writes the format straight into the document, because the editor's own setter takes
        // whole points and could not produce these sizes.
        cursor.setCharFormat(format);
        EXPECT_EQ(edit.selAttributes().size, c.expected) << c.points << " " << c.pixels;
    }
}

TEST_F(RichEditAttributes, CopyAndPasteKeepEveryAttribute)
{
    TextAttributes special{QStringLiteral("ＭＳ 明朝"), 24, TextAttributes::Underline,
                           QColor(10, 20, 30),          0,  TextAttributes::FixedPitch};
    select(4, 6);
    edit.setSelAttributes(special);
    // Covers two bold a's and the two b's just given the special attributes, so the copy holds two
    // formats.
    select(2, 6);
    edit.copy();
    const QMimeData *data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->text(), QStringLiteral("aabb"));
    EXPECT_TRUE(data->hasHtml());

    // 13 is the end of the text. The pasted aa lands on 13 and 14, the bb on 15 and 16.
    caret(13);
    edit.paste();
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("aaaabbbb\nccccaabb"));
    EXPECT_EQ(at(13).style, TextAttributes::Bold);
    EXPECT_EQ(at(15), special);
    EXPECT_EQ(at(16), special);

    // Another editor of this process gets the same.
    RichEdit other;
    // This editor never had the fixture's font or text, so the attributes it reports must have
    // come with the paste.
    other.paste();
    EXPECT_EQ(other.toPlainText(), QStringLiteral("aabb"));
    QTextCursor cursor(other.document());
    cursor.setPosition(2);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    other.setTextCursor(cursor);
    EXPECT_EQ(other.selAttributes(), special);
}

TEST_F(RichEditAttributes, PastingFromElsewhereTakesHtmlAndText)
{
    // The clipboard takes ownership of the data object, so the test does not delete it.
    auto *html = new QMimeData;
    html->setHtml(QStringLiteral("<b>X</b>"));
    html->setText(QStringLiteral("X"));
    QApplication::clipboard()->setMimeData(html);
    caret(0);
    edit.paste();
    EXPECT_TRUE(edit.toPlainText().startsWith(QStringLiteral("Xaaaa")));
    EXPECT_EQ(at(0).style & TextAttributes::Bold, TextAttributes::Bold);

    // Replaces the clipboard's whole content, so no HTML is left and the paste has to use the
    // text.
    QApplication::clipboard()->setText(QStringLiteral("plain"));
    caret(0);
    edit.paste();
    EXPECT_TRUE(edit.toPlainText().startsWith(QStringLiteral("plainX")));
}

TEST_F(RichEditAttributes, PastedHtmlKeepsOnlyWhatASaveKeeps)
{
    // Pictures, lists, tables and paragraph styles from a web page or another word processor
    // would show but be dropped by a save; text and character formats are what is pasted.
    auto *html = new QMimeData;
    html->setHtml(QStringLiteral(
        "<p style='margin-left:40px; background:#ff0'>前 <b>bold</b> <img src='data:image/png;base64,"
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg=='>"
        "<span style='color:#ff0000; background:#00ff00; vertical-align:super'>赤</span><br>次</p>"
        "<ul><li>one</li><li>two</li></ul>"
        "<table border=1><tr><td>c1</td><td>c2</td></tr></table><hr><h1>head</h1>"));
    // An image offered beside the HTML must not be what gets pasted.
    html->setImageData(QImage(4, 4, QImage::Format_RGB32));
    QApplication::clipboard()->setMimeData(html);
    edit.clear();
    edit.paste();

    const QTextDocument *doc = edit.document();
    EXPECT_TRUE(doc->rootFrame()->childFrames().isEmpty()); // no table
    bool sawImageOrObject = false;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        EXPECT_EQ(block.textList(), nullptr) << block.text().toStdString();
        EXPECT_EQ(block.blockFormat().indent(), 0);
        EXPECT_EQ(block.blockFormat().leftMargin(), 0);
        EXPECT_FALSE(block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // A picture can show as an image format or as the placeholder character U+FFFC, so
            // both are looked for.
            sawImageOrObject |= f.isImageFormat() || it.fragment().text().contains(QChar::ObjectReplacementCharacter);
            EXPECT_FALSE(f.hasProperty(QTextFormat::BackgroundBrush)) << it.fragment().text().toStdString();
            EXPECT_FALSE(f.hasProperty(QTextFormat::TextVerticalAlignment)) << it.fragment().text().toStdString();
        }
    }
    EXPECT_FALSE(sawImageOrObject);
    const QString text = edit.toPlainText();
    for (const char16_t *part : {u"前 bold ", u"赤\n次", u"one", u"two", u"c1", u"c2", u"head"})
        EXPECT_TRUE(text.contains(QString::fromUtf16(part))) << text.toStdString();
    // find() returns a cursor placed after the match, and charFormat() describes the character
    // before the cursor, here the last one found. A miss gives a null cursor with a default
    // format, which fails the check.
    const QTextCursor bold = doc->find(QStringLiteral("bold"));
    EXPECT_EQ(bold.charFormat().fontWeight(), QFont::Bold);
    const QTextCursor red = doc->find(QStringLiteral("赤"));
    EXPECT_EQ(red.charFormat().foreground().color(), QColor(255, 0, 0));

    // A picture alone cannot be pasted at all.
    auto *picture = new QMimeData;
    picture->setImageData(QImage(4, 4, QImage::Format_RGB32));
    QApplication::clipboard()->setMimeData(picture);
    EXPECT_FALSE(edit.canPaste());
}

TEST_F(RichEditAttributes, CopyOffersRichTextThatKeepsTabsAndHalfPoints)
{
    QTextCursor cursor(edit.document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat half;
    half.setFontPointSize(10.5);
    cursor.insertText(QStringLiteral("\t項目\t値"), half);
    // characterCount() includes the final paragraph separator, so the last valid position is one
    // less: 18 here, after the 13 old characters and the 5 inserted.
    select(9, edit.document()->characterCount() - 1);
    edit.copy();
    const QMimeData *data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    ASSERT_TRUE(data->hasFormat(QStringLiteral("text/rtf")));
    QTextDocument back;
    ASSERT_TRUE(rtf::read(data->data(QStringLiteral("text/rtf")), back));
    EXPECT_EQ(back.toPlainText(), QStringLiteral("cccc\t項目\t値"));
    // The copy keeps the document's exact 10.5, although selAttributes() reports such a size as
    // 10.
    EXPECT_EQ(back.find(QStringLiteral("項目")).charFormat().fontPointSize(), 10.5);
}

TEST_F(RichEditAttributes, PastePrefersRichTextToHtmlAndKeepsItsObjects)
{
    // As LibreOffice offers a copy: RTF with its tabs beside HTML, where they became blanks.
    auto *mixed = new QMimeData;
    // \fs counts half points, so 21 is 10.5 points. \highlight1 is the colour after the empty
    // first entry of the table, yellow. The bookmark has no text and must arrive as one object
    // character between B and C.
    mixed->setData(QStringLiteral("text/rtf"),
                   "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green255\\blue0;}"
                   "\\f0\\fs21 A\\tab {\\highlight1 B}{\\*\\bkmkstart m}C}");
    mixed->setHtml(QStringLiteral("<p>A B C</p>"));
    mixed->setText(QStringLiteral("A B C"));
    QApplication::clipboard()->setMimeData(mixed);
    edit.clear();
    edit.paste();
    QString text = edit.toPlainText();
    EXPECT_EQ(text.count(QChar::ObjectReplacementCharacter), 1);
    text.remove(QChar::ObjectReplacementCharacter);
    EXPECT_EQ(text, QStringLiteral("A\tBC"));
    const QTextDocument *doc = edit.document();
    EXPECT_EQ(doc->find(QStringLiteral("A")).charFormat().fontPointSize(), 10.5);
    EXPECT_EQ(doc->find(QStringLiteral("B")).charFormat().background().color(), QColor(255, 255, 0));
    QTextCursor object(edit.document());
    // The index comes from the text without the object: C is at 3 there, giving 4. In the document
    // the object itself is at 3, so position 4 lies just behind it and charFormat() describes it.
    object.setPosition(text.indexOf(u'C') + 1);
    EXPECT_EQ(object.charFormat().objectType(), textproperty::KeptObject);
    // One undo must empty the text, so the whole paste has to be a single step.
    edit.undo();
    EXPECT_TRUE(edit.toPlainText().isEmpty());
}

TEST_F(RichEditAttributes, KeptObjectsAreDrawnAsASmallMarkOrTheirRuby)
{
    // A footnote's mark and a ruby field, read from a file, take room on their lines.
    QTextDocument *doc = edit.document();
    ASSERT_TRUE(
        rtf::read("{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 MS Mincho;}}\\f0 a{\\footnote n}b"
                  "{\\field{\\*\\fldinst EQ \\\\o\\\\al(\\\\s\\\\up 9(\\'82\\'a9\\'82\\'f1),\\'8a\\'bf)}{\\fldrslt }}}",
                  *doc));
    QTextObjectInterface *painter = doc->documentLayout()->handlerForObject(textproperty::KeptObject);
    ASSERT_NE(painter, nullptr);
    QList<QSizeF> sizes;
    // Walks the fragments of the first paragraph in text order, so sizes[0] is the footnote mark
    // and sizes[1] the ruby. The b between them keeps the two objects in separate fragments.
    for (auto it = doc->begin().begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().objectType() == textproperty::KeptObject)
            sizes << painter->intrinsicSize(doc, it.fragment().position(), it.fragment().charFormat());
    }
    ASSERT_EQ(sizes.size(), 2);
    // Measured with the font of the leading a, so the bounds follow whichever font the system
    // supplies.
    const QFontMetricsF metrics(doc->begin().begin().fragment().charFormat().font());
    EXPECT_GT(sizes[0].width(), 0);
    EXPECT_LT(sizes[0].width(), metrics.horizontalAdvance(QStringLiteral("漢")));
    EXPECT_GE(sizes[1].width(), metrics.horizontalAdvance(QStringLiteral("漢")) - 0.5); // the base, 漢
    EXPECT_GT(sizes[1].height(), metrics.ascent());                                     // and its reading above
}

} // namespace
