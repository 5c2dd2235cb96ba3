/*
 * Drives the formatting toolbar of the main window with key, mouse and input-method events and
 * checks two things against each other: what the controls show and what the document's characters
 * carry. The fixture's helpers work on the window held in m_window, so a test has to create its
 * window before it selects, reads a character or enters the size box. Dialogs are scripted: a test
 * queues its answers on m_dialogs before the step that opens the dialog, and afterwards reads back
 * the recorded requests. The SyncingToolbar flag separates the toolbar following the caret from
 * the user changing a format, and several tests watch it.
 */
#include "mainwindowfixture.h"

#include "app/tquillora.h"
#include "document/formatting.h"
#include "platform/base/errors.h"
#include "platform/desktop/appwindow.h"
#include "platform/desktop/fonts.h"
#include "platform/text/richedit.h"
#include "platform/widgets/updown.h"
#include "support/inputmethod.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>

#include <functional>
#include <ostream>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay outside the
// unnamed namespace, next to the type it prints. Without it a failed comparison of two attribute
// sets would not show them in readable form. The style comes out as the number of its combined
// bits.
inline void PrintTo(const TextAttributes &a, std::ostream *os)
{
    *os << '{' << a.name.toStdString() << ", " << a.size << "pt, style " << a.style << ", "
        << a.color.name().toStdString() << ", charset " << a.charset << ", pitch " << a.pitch << '}';
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Allocations made while an object of this type lives are not reported by the leak checker. The
// destructor ends the pause, so leaving a test early through an ASSERT still turns the check on
// again.
struct LeakCheckPause {
    LeakCheckPause() { __lsan_disable(); }
    ~LeakCheckPause() { __lsan_enable(); }
};
#else
// Without the address sanitizer the type has nothing to do, but the name still exists, so a test
// can declare a pause without an #if of its own.
struct LeakCheckPause {};
#endif

// These are bits of one style value: Bold | Italic means both, and 0 means a character with none
// of them. Tests compare the whole value, so an extra style fails them as well as a missing one.
constexpr int Bold = TextAttributes::Bold;
constexpr int Italic = TextAttributes::Italic;
constexpr int Underline = TextAttributes::Underline;
constexpr int StrikeOut = TextAttributes::StrikeOut;

// The main window shown and active, with the keyboard focus in the editor.
class Toolbar : public MainWindowFixture {
protected:
    // The order matters: Qt reports a focus widget only for the active window, so the focus is
    // given after the wait, and tests that ask QApplication::focusWidget() depend on it. The check
    // is an EXPECT because the ASSERT macros cannot be used in a function that returns a value.
    TQuillora &open()
    {
        TQuillora &w = createWindow();
        w.show();
        QApplication::setActiveWindow(&w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        w.Memo1->setFocus();
        return w;
    }

    RichEdit &memo() { return *m_window->Memo1; }

    // The attributes of the one character at position, read without touching the selection.
    TextAttributes charAt(int position)
    {
        // This is a cursor of its own on the document, so the editor's caret and selection stay
        // put. Qt reports the format of the character before a cursor's position, which is why the
        // cursor ends one past the character asked for: charAt(4) stands at 5 and reads character
        // 4. The position must be that of an existing character.
        QTextCursor cursor(memo().document());
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        return memo().attributesOf(cursor.charFormat());
    }

    // Selects with the keys: Home, then Right `from` times, then Shift+Right `count` times.
    void selectWithKeys(int from, int count)
    {
        // Ctrl+Home goes to the start of the document, not just of the line, so `from` counts from
        // position 0. With "abcdef", from 1 and count 4 select "bcde", positions 1 to 4, and the
        // caret ends at 5.
        QTest::keyClick(&memo(), Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < from; ++i)
            QTest::keyClick(&memo(), Qt::Key_Right);
        for (int i = 0; i < count; ++i)
            QTest::keyClick(&memo(), Qt::Key_Right, Qt::ShiftModifier);
    }

    // Clicks into the size box and selects its text, as a user about to type over it.
    void enterSizeBox()
    {
        // The first key typed afterwards replaces the old size: a box showing 10 becomes "2" and
        // not "102". The click takes the focus out of the editor, so a test that needs it there
        // has to give it back.
        QTest::mouseClick(m_window->FontSize, Qt::LeftButton);
        QTest::keyClick(m_window->FontSize, Qt::Key_A, Qt::ControlModifier);
    }

    // Counts message boxes only; font and colour dialogs are recorded as other kinds. The count
    // runs on through a test until clearRequests() is called, so loops over several cases clear it
    // first.
    int messageCount() const
    {
        return static_cast<int>(m_dialogs.requestsOf(ScriptedDialogService::Request::Kind::Message).size());
    }
};

TEST_F(Toolbar, ControlsSitAtTheirPlacesWithTheirHints)
{
    TQuillora &w = open();
    // Rectangles are x, y, width and height. The size box ends at 134 + 33 = 167, exactly where
    // its arrows begin, and the buttons from 180 on follow every 27 pixels: 25 wide with a gap of
    // 2.
    struct Control {
        QWidget *widget;
        QRect geometry;
        const char16_t *hint;
    } controls[] = {
        {w.FontName, {3, 5, 129, 20}, u"フォント変更"},
        {w.FontSize, {134, 5, 33, 20}, u"ﾌｫﾝﾄｻｲｽﾞ変更"},
        {w.UpDown1, {167, 5, 9, 20}, u""},
        {w.BoldButton, {180, 2, 25, 25}, u"太字"},
        {w.ItalicButton, {207, 2, 25, 25}, u"斜体"},
        {w.UnderlineButton, {234, 2, 25, 25}, u"下線"},
        {w.MColorButtonClick, {261, 2, 25, 25}, u"文字色"},
    };
    // A widget's geometry is relative to its parent, so the parent is checked too; the same
    // numbers inside another container would be another place on screen.
    for (const Control &c : controls) {
        EXPECT_EQ(c.widget->parentWidget(), w.FileMenuBar) << c.widget->objectName().toStdString();
        EXPECT_EQ(c.widget->geometry(), c.geometry) << c.widget->objectName().toStdString();
        EXPECT_EQ(c.widget->toolTip(), QString::fromUtf16(c.hint)) << c.widget->objectName().toStdString();
    }
    EXPECT_EQ(w.FileMenuBar->height(), 30);
    EXPECT_TRUE(w.FontName->isEditable());
    EXPECT_EQ(w.UpDown1->minimum(), 1);
    EXPECT_EQ(w.UpDown1->maximum(), 1638);
    EXPECT_EQ(w.UpDown1->position(), 10);
    for (QToolButton *sticky : {w.BoldButton, w.ItalicButton, w.UnderlineButton}) {
        EXPECT_TRUE(sticky->isCheckable());
        EXPECT_EQ(sticky->iconSize(), QSize(20, 20));
        // Without a focus policy a click on a style button leaves the keyboard in the editor, so
        // the user can press it and type on at once.
        EXPECT_EQ(sticky->focusPolicy(), Qt::NoFocus);
    }
    EXPECT_FALSE(w.MColorButtonClick->isCheckable());
    // The list rows are 12 pixels high.
    const QModelIndex first = w.FontName->model()->index(0, 0);
    EXPECT_EQ(w.FontName->view()->itemDelegate()->sizeHint(QStyleOptionViewItem(), first).height(), 12);
}

TEST_F(Toolbar, TheButtonsShowTheirGlyphsWithoutTheirBackground)
{
    // A build without the pictures skips the test instead of failing it, as there would be nothing
    // to compare the icons with.
    if (!QFile::exists(QStringLiteral(":/glyphs/bold.bmp")))
        GTEST_SKIP() << "the glyph pictures are not among the resources";
    TQuillora &w = open();
    const struct {
        QToolButton *button;
        const char *path;
    } glyphs[] = {{w.BoldButton, ":/glyphs/bold.bmp"},
                  {w.ItalicButton, ":/glyphs/italic.bmp"},
                  {w.UnderlineButton, ":/glyphs/underline.bmp"},
                  {w.MColorButtonClick, ":/glyphs/color.bmp"}};
    for (const auto &g : glyphs) {
        const QImage picture(QString::fromLatin1(g.path));
        ASSERT_EQ(picture.size(), QSize(20, 20)) << g.path;
        // The size asked for is the picture's own, so no scaling blends pixels and they can be
        // compared one by one. The size check also keeps the loops below inside the image.
        const QImage shown = g.button->icon().pixmap(QSize(20, 20)).toImage();
        ASSERT_EQ(shown.size(), QSize(20, 20)) << g.path;
        // The lower-left pixel's colour is left out; the rest is the picture as it is.
        const QRgb key = picture.pixel(0, 19);
        // Counts the pixels that differ from the key colour. A picture of one colour would pass
        // the loop with nothing but transparent pixels, and the check after the loop rejects that.
        int drawn = 0;
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                if (picture.pixel(x, y) == key) {
                    EXPECT_EQ(qAlpha(shown.pixel(x, y)), 0) << g.path << " " << x << "," << y;
                } else {
                    // The alpha byte is forced to full on the expected side, so a visible pixel
                    // must be fully opaque as well as have the right colour.
                    EXPECT_EQ(shown.pixel(x, y), picture.pixel(x, y) | 0xFF000000u) << g.path;
                    ++drawn;
                }
            }
        }
        EXPECT_GT(drawn, 0) << g.path;
    }
}

TEST_F(Toolbar, TheFontListHoldsEveryReportedFaceSortedAndNoneSelected)
{
    TQuillora &w = open();
    const QStringList expected = formatting::sortedFaceNames(fonts::installedFaceNames());
    // With no faces at all the comparison below would hold between two empty lists and prove
    // nothing.
    ASSERT_FALSE(expected.isEmpty());
    QStringList items;
    for (int i = 0; i < w.FontName->count(); ++i)
        items << w.FontName->itemText(i);
    EXPECT_EQ(items, expected);
    // An editable combo box keeps its text apart from its current entry, so it can show a face
    // while no row is selected.
    EXPECT_EQ(w.FontName->currentIndex(), -1);
    // The startup settings put their face into the box; the document was not touched.
    EXPECT_EQ(w.FontName->currentText(), QStringLiteral("ＭＳ ゴシック"));
    EXPECT_FALSE(w.Memo1->modified());
}

TEST_F(Toolbar, AnOpenedDocumentShowsTheFormatAtTheCaret)
{
    const QString path = tempPath(QStringLiteral("big.rtf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // RTF gives sizes in half points, so \fs96 is the 48 expected in the box. The face name is
    // written as escaped bytes, which the code page and the font's character set mark as Japanese;
    // the box shows the right name only if the reader decodes them.
    file.write("{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 \\'82\\'6c\\'82\\'72 "
               "\\'96\\'be\\'92\\'a9;}}\\f0\\fs96 abc\\par}");
    file.close();
    // The window is not shown here: opening the file alone has to fill the toolbar. The file is
    // closed first so that its bytes are on disk when the window reads them.
    TQuillora &w = createWindow({path});
    EXPECT_EQ(w.FontName->currentText(), QStringLiteral("ＭＳ 明朝"));
    EXPECT_EQ(w.FontSize->text(), QStringLiteral("48"));
    // Filling the boxes from the document sets their text, and that must not come back as a
    // formatting edit that marks a freshly opened file as changed.
    EXPECT_FALSE(w.Memo1->modified());
}

TEST_F(Toolbar, AnOpenedDocumentWithABoldHeadingShowsItsSizeAndStyle)
{
    // A heading over body text, as a word processor writes it: the paragraph's own mark and the
    // text after it in 10 points, the heading's characters in 14-point bold.
    const QString path = tempPath(QStringLiteral("heading.rtf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard\\plain\\f0\\fs20{\\b\\fs28 Heading}\\par"
               "\\pard\\plain\\f0\\fs20 body\\par}");
    file.close();
    TQuillora &w = createWindow({path});
    // At position 0 there is no character before the caret to take the format from. The heading's
    // \fs28 gives 14 and the paragraph's \fs20 gives 10, so a 14 in the box shows that the first
    // character was asked and not the paragraph's mark.
    EXPECT_EQ(w.Memo1->textCursor().position(), 0);
    EXPECT_EQ(w.FontSize->text(), QStringLiteral("14"));
    EXPECT_TRUE(w.BoldButton->isChecked());
    EXPECT_FALSE(w.Memo1->modified());
}

TEST_F(Toolbar, CaretMovesShowTheFormatThereWithoutChangingTheDocument)
{
    TQuillora &w = open();
    QTest::keyClicks(w.Memo1, QStringLiteral("plain"));
    EXPECT_FALSE(w.BoldButton->isChecked());
    EXPECT_EQ(w.FontSize->text(), QStringLiteral("10"));
    // With nothing selected, the button and the size apply to what is typed next. The text becomes
    // "plain" at 0 to 4 in 10 points and "bold" at 5 to 8 in bold 20, with the caret at 9.
    QTest::mouseClick(w.BoldButton, Qt::LeftButton);
    enterSizeBox();
    QTest::keyClicks(w.FontSize, QStringLiteral("20"));
    w.Memo1->setFocus();
    QTest::keyClicks(w.Memo1, QStringLiteral("bold"));
    EXPECT_TRUE(w.BoldButton->isChecked());
    EXPECT_EQ(charAt(5).style, Bold);
    EXPECT_EQ(charAt(5).size, 20);
    EXPECT_EQ(charAt(4).style, 0);

    // The undo steps are compared as well as the text, because writing a format that is already
    // there could leave the same HTML and still add a step for the user to undo.
    const QString html = w.Memo1->toHtml();
    const int undoSteps = w.Memo1->document()->availableUndoSteps();
    // Inside the line the toolbar takes the character before the caret. From 9, three Lefts reach
    // 8, 7 and 6, all after a bold character; the fourth reaches 5, right after the "n" of
    // "plain", and shows 10. Right goes back to 6, Home to 0 and End to 9.
    struct Step {
        Qt::Key key;
        bool bold;
        const char *size;
    } steps[] = {{Qt::Key_Left, true, "20"},  {Qt::Key_Left, true, "20"},  {Qt::Key_Left, true, "20"},
                 {Qt::Key_Left, false, "10"}, {Qt::Key_Right, true, "20"}, {Qt::Key_Home, false, "10"},
                 {Qt::Key_End, true, "20"}};
    for (const Step &s : steps) {
        QTest::keyClick(w.Memo1, s.key);
        EXPECT_EQ(w.BoldButton->isChecked(), s.bold) << w.Memo1->textCursor().position();
        EXPECT_EQ(w.FontSize->text(), QString::fromLatin1(s.size)) << w.Memo1->textCursor().position();
        EXPECT_EQ(w.FontName->currentText(), QStringLiteral("ＭＳ ゴシック"));
        // The guard must be down again after each move, or the next click on a button would be
        // taken for the toolbar's own update and ignored.
        EXPECT_FALSE(w.SyncingToolbar);
    }
    EXPECT_EQ(w.Memo1->toHtml(), html);
    EXPECT_EQ(w.Memo1->document()->availableUndoSteps(), undoSteps);
    EXPECT_EQ(messageCount(), 0);
}

TEST_F(Toolbar, TypedSizesApplyAsTheDigitsArriveAndOutOfRangeOnesAreClamped)
{
    // Both vectors hold one entry per key. For "2000" the keys give 2, 20 and 200, and then 2000
    // is cut to 1638 with one message. "16380" passes through 1638 silently, since that is in
    // range, and only its last key brings the message. A lone "-" is no number and leaves the 12;
    // "-5" is raised to 1. "0" and "x7" change nothing and bring no message.
    struct Case {
        const char *typed;
        std::vector<int> sizesSeen; // the selection's size after each key
        std::vector<int> messagesSeen;
        const char *boxAtEnd;
    } cases[] = {
        {"2000", {2, 20, 200, 1638}, {0, 0, 0, 1}, "1638"},
        {"-5", {12, 1}, {0, 1}, "1"},
        {"0", {12}, {0}, "0"},
        {"x7", {12, 12}, {0, 0}, "x7"},
        {"16380", {1, 16, 163, 1638, 1638}, {0, 0, 0, 0, 1}, "1638"},
    };
    for (const Case &c : cases) {
        TQuillora &w = open();
        QTest::keyClicks(w.Memo1, QStringLiteral("abcdef"));
        selectWithKeys(1, 4);
        // 12 differs from the 10 around the selection, so a key that applies nothing can be told
        // from one that resets the size.
        w.Memo1->setSelSize(12);
        enterSizeBox();
        m_dialogs.clearRequests();
        for (int i = 0; c.typed[i]; ++i) {
            // Any key may bring up the message, so an answer is queued before it is pressed; a
            // message box without an answer would show up in the count of unanswered requests at
            // the end.
            m_dialogs.answerMessage(MessageAnswer::Ok);
            QTest::keyClick(w.FontSize, c.typed[i]);
            EXPECT_EQ(w.Memo1->selAttributes().size, c.sizesSeen.at(i)) << c.typed << " key " << i;
            EXPECT_EQ(messageCount(), c.messagesSeen.at(i)) << c.typed << " key " << i;
        }
        EXPECT_EQ(w.FontSize->text(), QString::fromLatin1(c.boxAtEnd)) << c.typed;
        for (int position = 1; position < 5; ++position)
            EXPECT_EQ(charAt(position).size, c.sizesSeen.back()) << c.typed;
        // The characters on either side of the selection, "a" and "f", must keep the size they
        // were typed in.
        EXPECT_EQ(charAt(0).size, 10);
        EXPECT_EQ(charAt(5).size, 10);
        for (const auto &request : m_dialogs.requestsOf(ScriptedDialogService::Request::Kind::Message)) {
            EXPECT_EQ(request.text, QStringLiteral("1から1638の間のサイズにしてください."));
            EXPECT_EQ(request.caption, ApplicationWindow::instance().title());
            EXPECT_EQ(request.caption, QStringLiteral("無題"));
            EXPECT_EQ(request.buttons, MessageButtons::Ok);
        }
        EXPECT_EQ(m_dialogs.unansweredRequests(), 0);
    }
}

TEST_F(Toolbar, ClearingTheSizeBoxChangesNothing)
{
    TQuillora &w = open();
    QTest::keyClicks(w.Memo1, QStringLiteral("abc"));
    QTest::keyClick(w.Memo1, Qt::Key_A, Qt::ControlModifier);
    const QString html = w.Memo1->toHtml();
    enterSizeBox();
    // The box passes through states that hold no number, first empty and then "p" and "pt". None
    // of them may touch the selection or open a dialog, or a user could not clear the box to type
    // a new size.
    QTest::keyClick(w.FontSize, Qt::Key_Backspace);
    EXPECT_EQ(w.FontSize->text(), QString());
    QTest::keyClicks(w.FontSize, QStringLiteral("pt"));
    EXPECT_EQ(w.Memo1->toHtml(), html);
    EXPECT_EQ(m_dialogs.requests().size(), 0u);
}

TEST_F(Toolbar, TheArrowsStepTheSizeWithinItsRange)
{
    TQuillora &w = open();
    // The arrows are child buttons found by object name. Renaming them makes the lookup return
    // null, and the check below then stops the test before a click on a null pointer.
    auto *up = w.UpDown1->findChild<QToolButton *>(QStringLiteral("up"));
    auto *down = w.UpDown1->findChild<QToolButton *>(QStringLiteral("down"));
    ASSERT_TRUE(up && down);
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(w.FontSize->text(), QStringLiteral("11"));
    EXPECT_EQ(w.Memo1->selAttributes().size, 11);
    // Setting the text also moves the point the arrows step from: the next click starts at 1638
    // and not at 11.
    w.FontSize->setText(QStringLiteral("1638"));
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(w.FontSize->text(), QStringLiteral("1638"));
    w.FontSize->setText(QStringLiteral("1"));
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(w.FontSize->text(), QStringLiteral("1"));
    EXPECT_EQ(w.Memo1->selAttributes().size, 1);
    // The arrows stop at the limit; they do not step past it and get corrected, which would bring
    // up the message that a typed size does.
    EXPECT_EQ(messageCount(), 0);
}

TEST_F(Toolbar, AStyleButtonWritesTheWholeStyleSetOverAMixedSelection)
{
    TQuillora &w = open();
    QTest::mouseClick(w.BoldButton, Qt::LeftButton);
    QTest::keyClicks(w.Memo1, QStringLiteral("bold"));
    QTest::mouseClick(w.BoldButton, Qt::LeftButton);
    QTest::keyClicks(w.Memo1, QStringLiteral("plain"));
    ASSERT_EQ(charAt(3).style, Bold);
    ASSERT_EQ(charAt(4).style, 0);

    QTest::keyClick(w.Memo1, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(w.BoldButton->isChecked()); // the first character's format
    EXPECT_FALSE(w.ItalicButton->isChecked());
    // The click writes the state of the whole button row over the selection, not just the italic
    // bit. Bold is still pressed from the first character, so "plain" at 4 to 8 turns bold too.
    QTest::mouseClick(w.ItalicButton, Qt::LeftButton);
    for (int position = 0; position < 9; ++position)
        EXPECT_EQ(charAt(position).style, Bold | Italic) << position;

    // Releasing bold leaves Italic on the selection, and pressing underline then gives Italic |
    // Underline on all nine characters.
    QTest::mouseClick(w.BoldButton, Qt::LeftButton); // releases it
    QTest::mouseClick(w.UnderlineButton, Qt::LeftButton);
    for (int position = 0; position < 9; ++position)
        EXPECT_EQ(charAt(position).style, Italic | Underline) << position;
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("boldplain"));
}

TEST_F(Toolbar, PickingAFaceAppliesItAndReturnsTheFocus)
{
    TQuillora &w = open();
    QTest::keyClicks(w.Memo1, QStringLiteral("abcd"));
    selectWithKeys(1, 2);
    const QString before = w.Memo1->selAttributes().name;
    // Searches from the end of the list for a face other than the present one; picking the same
    // face again could not show that anything was applied.
    int pick = w.FontName->count() - 1;
    while (pick > 0 && w.FontName->itemText(pick) == before)
        --pick;
    const QString face = w.FontName->itemText(pick);

    QTest::mouseClick(w.FontName, Qt::LeftButton);
    w.FontName->showPopup();
    QAbstractItemView *list = w.FontName->view();
    // The list is a window of its own, and the Return key below is meant for it, so the test waits
    // until it is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    list->setCurrentIndex(w.FontName->model()->index(pick, 0));
    QTest::keyClick(list, Qt::Key_Return);

    EXPECT_EQ(charAt(1).name, face);
    EXPECT_EQ(charAt(2).name, face);
    EXPECT_EQ(charAt(0).name, before);
    EXPECT_EQ(charAt(3).name, before);
    EXPECT_EQ(QApplication::focusWidget(), w.Memo1);
    // The focus went to the box and back, and the selection must survive that, so the user can go
    // on formatting the same text.
    EXPECT_EQ(w.Memo1->textCursor().selectedText(), QStringLiteral("bc"));

    // Moving into other text shows its face, and the list has that face's entry, if any.
    QTest::keyClick(w.Memo1, Qt::Key_End);
    EXPECT_EQ(w.FontName->currentText(), before);
    // findText gives -1 for a face that is not installed, and the box must then have no current
    // entry either, though it still shows the name.
    EXPECT_EQ(w.FontName->currentIndex(), w.FontName->findText(before));
    // From the end, 4, the caret moves to 3, just after the "c" that took the new face, while at 4
    // it followed the untouched "d".
    QTest::keyClick(w.Memo1, Qt::Key_Left);
    EXPECT_EQ(w.FontName->currentText(), face);
    EXPECT_EQ(w.FontName->itemText(w.FontName->currentIndex()), face);
    EXPECT_EQ(charAt(1).name, face) << "following the selection changes nothing";

    // Typing into the box selects no entry: the face stays, and the focus goes back at once.
    QTest::mouseClick(w.FontName->lineEdit(), Qt::LeftButton);
    // The line edit of a combo box hands its focus on to the box, so the box is what Qt reports
    // after a click into the text.
    EXPECT_EQ(QApplication::focusWidget(), w.FontName);
    QTest::keyClick(w.FontName->lineEdit(), Qt::Key_X);
    EXPECT_EQ(QApplication::focusWidget(), w.Memo1);
    EXPECT_EQ(charAt(1).name, face);
}

TEST_F(Toolbar, TheFontDialogStartsFromTheSelectionAndWritesItBack)
{
    TQuillora &w = open();
    QTest::keyClicks(w.Memo1, QStringLiteral("abcd"));
    selectWithKeys(0, 3);
    w.Memo1->setSelAttributes({QStringLiteral("ＭＳ 明朝"), 14, Bold | StrikeOut, QColor(0, 0, 255), 0,
                               TextAttributes::FixedPitch});
    const QString html = w.Memo1->toHtml();

    // No value stands for a cancelled dialog. The request is recorded all the same, which lets the
    // test read what the dialog was opened with.
    m_dialogs.answerFont(std::nullopt);
    w.action(QStringLiteral("K7"))->trigger();
    ASSERT_EQ(m_dialogs.requests().size(), 1u);
    const FontChoice &initial = m_dialogs.requests().front().font;
    EXPECT_EQ(initial.family, QStringLiteral("ＭＳ 明朝"));
    EXPECT_EQ(initial.pointSize, 14);
    EXPECT_TRUE(initial.bold);
    EXPECT_FALSE(initial.italic);
    EXPECT_FALSE(initial.underline);
    EXPECT_TRUE(initial.strikeOut);
    EXPECT_EQ(initial.color, QColor(0, 0, 255));
    EXPECT_EQ(w.Memo1->toHtml(), html) << "cancelled";
    EXPECT_EQ(QApplication::focusWidget(), w.Memo1);

    // The four flags are bold, italic, underline and strikeout. Bold and strikeout were on in the
    // selection and are off here, so they have to disappear from the text as well as italic and
    // underline appear.
    FontChoice chosen{QStringLiteral("ＭＳ ゴシック"), 30, false, true, true, false, QColor(255, 0, 0)};
    m_dialogs.answerFont(chosen);
    w.action(QStringLiteral("K9"))->trigger();
    const TextAttributes expected{QStringLiteral("ＭＳ ゴシック"), 30, Italic | Underline, QColor(255, 0, 0), 0,
                                  TextAttributes::FixedPitch};
    for (int position = 0; position < 3; ++position)
        EXPECT_EQ(charAt(position), expected) << position;
    // The "d" lay outside the selection and keeps its 10 points.
    EXPECT_EQ(charAt(3).size, 10);
    EXPECT_EQ(QApplication::focusWidget(), w.Memo1);

    // A dialog that offers no colour leaves the colour.
    chosen.color = QColor();
    chosen.pointSize = 8;
    m_dialogs.answerFont(chosen);
    w.action(QStringLiteral("K7"))->trigger();
    EXPECT_EQ(charAt(0).color, QColor(255, 0, 0));
    EXPECT_EQ(charAt(0).size, 8);
}

TEST_F(Toolbar, TheFontDialogChangesOnlyWhatItOffersAndTheUserChanged)
{
    TQuillora &w = open();
    QTest::keyClicks(w.Memo1, QStringLiteral("abcd"));
    selectWithKeys(1, 2);
    // Only "bc" becomes red and bold. The selection is then widened to "abcd", so the dialog
    // starts from "a", whose values do not hold for the middle two characters.
    w.Memo1->setSelColor(QColor(255, 0, 0));
    w.Memo1->setSelStyle(Bold);
    selectWithKeys(0, 4);
    const TextAttributes first = charAt(0);

    // Qt's dialog offers no colour: it answers with the colour it was given. The user picks
    // another face and size and turns italic on.
    m_dialogs.answerFont(FontChoice{QStringLiteral("ＭＳ 明朝"), 20, false, true, false, false, first.color});
    w.action(QStringLiteral("K7"))->trigger();
    for (int position = 0; position < 4; ++position) {
        EXPECT_EQ(charAt(position).name, QStringLiteral("ＭＳ 明朝")) << position;
        EXPECT_EQ(charAt(position).size, 20) << position;
        EXPECT_TRUE(charAt(position).style & Italic) << position;
    }
    EXPECT_EQ(charAt(1).color, QColor(255, 0, 0)) << "the red word keeps its colour";
    EXPECT_EQ(charAt(1).style, Bold | Italic) << "bold was left as it was";
    EXPECT_EQ(charAt(0).color, first.color);
    EXPECT_EQ(charAt(0).style, Italic);
    // Face, size and italic went in together, so a single undo must bring back every attribute of
    // the first character.
    w.action(QStringLiteral("Undo1"))->trigger();
    EXPECT_EQ(charAt(0), first) << "one undo step";
}

TEST_F(Toolbar, TheColourDialogStartsOnTheLastColourChosen)
{
    TQuillora &w = open();
    QTest::keyClicks(w.Memo1, QStringLiteral("abcd"));
    selectWithKeys(1, 2);
    // Answers are used up in the order they are queued: red for the first click, a cancel for the
    // second, green for the third.
    m_dialogs.answerColor(QColor(255, 0, 0));
    m_dialogs.answerColor(std::nullopt);
    m_dialogs.answerColor(QColor(0, 255, 0));
    const QColor startColor = charAt(0).color;

    QTest::mouseClick(w.MColorButtonClick, Qt::LeftButton);
    EXPECT_EQ(charAt(1).color, QColor(255, 0, 0));
    EXPECT_EQ(charAt(2).color, QColor(255, 0, 0));
    EXPECT_EQ(charAt(0).color, startColor);
    // The dialog opens from the button's own click, and the button must not stay pressed in once
    // it has closed.
    EXPECT_FALSE(w.MColorButtonClick->isDown());
    const QString html = w.Memo1->toHtml();
    QTest::mouseClick(w.MColorButtonClick, Qt::LeftButton); // cancelled
    EXPECT_EQ(w.Memo1->toHtml(), html);
    QTest::mouseClick(w.MColorButtonClick, Qt::LeftButton);
    EXPECT_EQ(charAt(1).color, QColor(0, 255, 0));

    const auto requests = m_dialogs.requestsOf(ScriptedDialogService::Request::Kind::Color);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].color, QColor(Qt::black));
    EXPECT_EQ(requests[1].color, QColor(255, 0, 0));
    // The third dialog starts on red again: the cancelled one in between did not change the
    // remembered colour.
    EXPECT_EQ(requests[2].color, QColor(255, 0, 0));
}

TEST_F(Toolbar, CutCopyAndPasteKeepTheFormatWithinTheEditor)
{
    TQuillora &w = open();
    QTest::keyClicks(w.Memo1, QStringLiteral("ab"));
    QTest::mouseClick(w.BoldButton, Qt::LeftButton);
    QTest::keyClicks(w.Memo1, QStringLiteral("CD"));
    selectWithKeys(2, 2);
    w.Memo1->setSelAttributes({QStringLiteral("ＭＳ 明朝"), 20, Bold | Underline, QColor(0, 0, 255), 1,
                               TextAttributes::VariablePitch});
    // The expected format is read back from the document, so the pasted characters are compared
    // with what the copied ones really hold.
    const TextAttributes formatted = charAt(2);

    QTest::keyClick(w.Memo1, Qt::Key_C, Qt::ControlModifier);
    // Moving to the end drops the selection, so the paste adds text and does not replace what was
    // copied: "abCD" becomes "abCDCD", with the new characters at 4 and 5.
    QTest::keyClick(w.Memo1, Qt::Key_End);
    QTest::keyClick(w.Memo1, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("abCDCD"));
    EXPECT_EQ(charAt(4), formatted);
    EXPECT_EQ(charAt(5), formatted);

    selectWithKeys(0, 2);
    QTest::keyClick(w.Memo1, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("CDCD"));
    QTest::keyClick(w.Memo1, Qt::Key_End);
    QTest::keyClick(w.Memo1, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("CDCDab"));
    // The pasted "a" follows a bold, underlined "D" and still has no style, so pasted text keeps
    // its own format and does not take that of its neighbour.
    EXPECT_EQ(charAt(4).style, 0);

    // The menu commands and their context-menu twins do the same.
    selectWithKeys(0, 1);
    w.action(QStringLiteral("Copy1"))->trigger();
    QTest::keyClick(w.Memo1, Qt::Key_End);
    w.action(QStringLiteral("K14"))->trigger();
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("CDCDabC"));
    EXPECT_EQ(charAt(6), formatted);
    // Positions 4 and 5 of "CDCDabC" are the plain "ab". Cut there and pasted at the start, they
    // give "abCDCDC", with the first formatted character now at 2.
    selectWithKeys(4, 2);
    w.action(QStringLiteral("K12"))->trigger();
    QTest::keyClick(w.Memo1, Qt::Key_Home);
    w.action(QStringLiteral("Paste1"))->trigger();
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("abCDCDC"));
    EXPECT_EQ(charAt(0).style, 0);
    EXPECT_EQ(charAt(2), formatted);
    w.action(QStringLiteral("K13"))->trigger(); // nothing selected: the clipboard keeps "ab"
    w.action(QStringLiteral("Cut1"))->trigger();
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("abCDCDC"));
}

TEST_F(Toolbar, UndoTakesBackAFormattingChange)
{
    TQuillora &w = open();
    QTest::keyClicks(w.Memo1, QStringLiteral("text"));
    QTest::keyClick(w.Memo1, Qt::Key_A, Qt::ControlModifier);
    const QString plain = w.Memo1->toHtml();
    QTest::mouseClick(w.BoldButton, Qt::LeftButton);
    EXPECT_EQ(charAt(0).style, Bold);
    // Comparing the HTML, not just the text, shows that the format went back; a formatting change
    // leaves the plain text as it was in any case.
    QTest::keyClick(w.Memo1, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.Memo1->toHtml(), plain);
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("text"));

    QTest::keyClick(w.Memo1, Qt::Key_A, Qt::ControlModifier);
    QTest::mouseClick(w.ItalicButton, Qt::LeftButton);
    EXPECT_EQ(charAt(3).style, Italic);
    w.action(QStringLiteral("Undo1"))->trigger();
    EXPECT_EQ(charAt(3).style, 0);
    // The four typed letters make up one undo step, so this single undo empties the document.
    w.action(QStringLiteral("K11"))->trigger(); // and then the typing
    EXPECT_EQ(w.Memo1->toPlainText(), QString());
}

TEST_F(Toolbar, ShowingTheWindowAppliesTheStartupSize)
{
    struct Case {
        const char *startupSize;
        const char *box;
        int applied;
        int messages;
    } cases[] = {{"14", "14", 14, 0}, {"10", "10", 10, 0}, {"5000", "1638", 1638, 1}, {"", "", 12, 0}};
    for (const Case &c : cases) {
        m_dialogs.clearRequests();
        // The window is created here without open(), because the startup size has to be set before
        // show(), which is what applies it.
        TQuillora &w = createWindow();
        // 12 is a size that none of the numbers in the table give, so a size that was never
        // applied would be noticed.
        w.Memo1->setSelSize(12);
        w.Startup.IniFontSize = QString::fromLatin1(c.startupSize);
        // The message for 5000 comes up inside show(), so its answer must already be waiting.
        m_dialogs.answerMessage(MessageAnswer::Ok);
        w.show();
        EXPECT_EQ(w.FontSize->text(), QString::fromLatin1(c.box)) << c.startupSize;
        EXPECT_EQ(w.Memo1->selAttributes().size, c.applied) << c.startupSize;
        EXPECT_EQ(messageCount(), c.messages) << c.startupSize;
        // A typed character shows that the size reached the text itself and not only the box and
        // the editor's current format.
        QTest::keyClicks(w.Memo1, QStringLiteral("x"));
        EXPECT_EQ(charAt(0).size, c.applied) << c.startupSize;
    }
}

TEST_F(Toolbar, WhileTheToolbarFollowsTheSelectionItsHandlersChangeNothing)
{
    TQuillora &w = open();
    QTest::keyClicks(w.Memo1, QStringLiteral("abc"));
    QTest::keyClick(w.Memo1, Qt::Key_A, Qt::ControlModifier);
    const QString html = w.Memo1->toHtml();
    // The focus is taken out of the editor first; otherwise the last check would hold even if
    // nothing gave it back.
    w.FontName->setFocus();
    // Raising the flag by hand puts the handlers in the state they meet while the toolbar is being
    // filled. The clicks, the text changes and the face change that follow would normally format
    // the selected "abc" or open a dialog, and 5000 would bring up the range message.
    w.SyncingToolbar = true;
    QTest::mouseClick(w.BoldButton, Qt::LeftButton);
    QTest::mouseClick(w.ItalicButton, Qt::LeftButton);
    QTest::mouseClick(w.UnderlineButton, Qt::LeftButton);
    QTest::mouseClick(w.MColorButtonClick, Qt::LeftButton);
    w.FontSize->setText(QStringLiteral("5000"));
    w.FontSize->setText(QStringLiteral("30"));
    w.FontName->setCurrentIndex(0);
    // setCurrentIndex from code does not emit the box's activated signal, so the handler is also
    // called directly.
    w.FontNameChange();
    w.SyncingToolbar = false;
    EXPECT_EQ(w.Memo1->toHtml(), html);
    EXPECT_EQ(m_dialogs.requests().size(), 0u);
    EXPECT_EQ(QApplication::focusWidget(), w.Memo1) << "the face box gives the focus back all the same";
}

TEST_F(Toolbar, AFailureWhileFollowingTheSelectionStillReleasesTheGuard)
{
    // The error passes through Qt's own frames, built without exceptions, which skips their
    // clean-up; what that leaves behind is not the window's, and the other tests watch its leaks.
    [[maybe_unused]] const LeakCheckPause pause;
    TQuillora &w = open();
    QTest::keyClicks(w.Memo1, QStringLiteral("abc"));
    // A step that fails: showing the size raises an error.
    const auto failing = QObject::connect(w.FontSize, &QLineEdit::textChanged,
                                          [] { throw AppError(QStringLiteral("broken")); });
    // The line edit signals a change only when its text really differs. 33 is not the size it
    // shows, so following the selection changes the text and sets off the slot that throws.
    w.Memo1->setSelSize(33);
    // runHandler catches the error, hands it to the dialogs and returns false. The guard has to
    // come down while the exception passes through, not in a line after the update that would then
    // be skipped.
    EXPECT_FALSE(w.runHandler([&w] { w.Memo1SelectionChange(); }));
    EXPECT_FALSE(w.SyncingToolbar);
    // The connection has no receiver object that could end it, so it is cut here; otherwise the
    // next update of the size box would throw again.
    QObject::disconnect(failing);
    EXPECT_EQ(m_dialogs.errors(), QStringList{QStringLiteral("broken")});

    QTest::keyClick(w.Memo1, Qt::Key_A, Qt::ControlModifier);
    // With the guard still raised this click would change nothing, so a bold character shows that
    // the toolbar works again after the failure.
    QTest::mouseClick(w.BoldButton, Qt::LeftButton);
    EXPECT_EQ(charAt(0).style, Bold);
}

TEST_F(Toolbar, FullWidthDigitsInTheSizeBoxAreTheSizeTheyShow)
{
    TQuillora &w = open();
    QTest::keyClicks(w.Memo1, QStringLiteral("abc"));
    QTest::keyClick(w.Memo1, Qt::Key_A, Qt::ControlModifier);
    enterSizeBox();
    // With the input method on, digits are composed and committed full-width.
    inputmethod::compose(w.FontSize, QStringLiteral("４８"));
    inputmethod::commit(w.FontSize, QStringLiteral("４８"));
    EXPECT_EQ(w.FontSize->text(), QStringLiteral("48"));
    EXPECT_EQ(charAt(0).size, 48);
    EXPECT_EQ(charAt(2).size, 48);
    // Typed one by one, each digit applies as it arrives, as ASCII digits do.
    enterSizeBox();
    // keyClick takes only a key or a plain character, so a full-width digit is sent as the text of
    // an unknown key. The 2 applies at once, and the 4 then makes it 24.
    QTest::sendKeyEvent(QTest::Click, w.FontSize, Qt::Key_unknown, QStringLiteral("２"), Qt::NoModifier);
    EXPECT_EQ(charAt(1).size, 2);
    QTest::sendKeyEvent(QTest::Click, w.FontSize, Qt::Key_unknown, QStringLiteral("４"), Qt::NoModifier);
    EXPECT_EQ(w.FontSize->text(), QStringLiteral("24"));
    EXPECT_EQ(charAt(1).size, 24);
    EXPECT_EQ(messageCount(), 0);
}

TEST_F(Toolbar, AnEmptyLineKeepsTheFormatOnScreenAndOnDisk)
{
    const QString path = tempPath(QStringLiteral("gothic.rtf"));
    {
        // The inner block closes the file, and so writes it out, before the window opens it. \fs24
        // is 12 points, and the text ends without a \par, so the caret goes to the end of the only
        // paragraph.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 IPAGothic;}}\\f0\\fs24 abc}");
    }
    TQuillora &w = createWindow({path});
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.Memo1->setFocus();
    QTest::keyClick(w.Memo1, Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(w.FontName->currentText(), QStringLiteral("IPAGothic"));
    ASSERT_EQ(w.FontSize->text(), QStringLiteral("12"));

    QTest::keyClick(w.Memo1, Qt::Key_Return);
    QTest::keyClicks(w.Memo1, QStringLiteral("xyz"));
    QTest::keyClick(w.Memo1, Qt::Key_Return);
    QTest::keyClicks(w.Memo1, QStringLiteral("def"));
    // The first Return ends "def", and the second leaves an empty line behind. That line has no
    // character to take a format from, so the format has to be carried over from the line before.
    QTest::keyClick(w.Memo1, Qt::Key_Return);
    QTest::keyClick(w.Memo1, Qt::Key_Return);
    // On the empty line the toolbar shows what it will type.
    EXPECT_EQ(w.FontName->currentText(), QStringLiteral("IPAGothic"));
    EXPECT_EQ(w.FontSize->text(), QStringLiteral("12"));
    QTest::keyClicks(w.Memo1, QStringLiteral("ghi"));
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("abc\nxyz\ndef\n\nghi"));
    // characterCount includes the paragraph mark that closes every document, hence the minus one:
    // 16 characters of text give 17, and the last position read is 15, the "i".
    for (int position = 0; position < w.Memo1->document()->characterCount() - 1; ++position) {
        // Separators are skipped because charAt would stand at the start of the next line there,
        // where Qt reports the character after the cursor and not the separator asked about.
        if (w.Memo1->document()->characterAt(position) == QChar::ParagraphSeparator)
            continue;
        EXPECT_EQ(charAt(position).name, QStringLiteral("IPAGothic")) << position;
        EXPECT_EQ(charAt(position).size, 12) << position;
    }
    // Moving onto the empty line and back shows the same format.
    QTest::keyClick(w.Memo1, Qt::Key_Up);
    EXPECT_EQ(w.FontSize->text(), QStringLiteral("12"));
    EXPECT_EQ(w.FontName->currentText(), QStringLiteral("IPAGothic"));

    // The document was opened from a path, so the save goes back to that file, and the test reads
    // it again from there.
    QTest::keyClick(w.Memo1, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(m_dialogs.errors().isEmpty());
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray rtf = saved.readAll();
    // One font change at the start and none after: every paragraph is in IPAGothic 12.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("def\\\\par\\s*\\\\par\\s*ghi")).match(QString::fromLatin1(rtf)).hasMatch())
        << rtf.constData();
    // \f begins both the font and the size control words, so not finding it after "abc" means that
    // neither is written again, not even around the empty line.
    EXPECT_EQ(rtf.indexOf("\\f", rtf.indexOf("abc")), -1) << rtf.constData();
}

TEST_F(Toolbar, TheToolbarShowsWhatTypingTakesAfterAFormatIsChosenWithNothingSelected)
{
    // A case is one way to choose a format, with two independent views of it: what the toolbar
    // shows and what a typed character carries. Some lambdas hold `face` by reference, so it has
    // to be declared before the table and outlive it.
    struct Case {
        const char *name;
        std::function<void(TQuillora &)> choose;
        std::function<bool(TQuillora &)> toolbarShowsIt;
        std::function<bool(const TextAttributes &)> textHasIt;
    };
    const QString face = QStringLiteral("IPAMincho");
    const Case cases[] = {
        {"bold", [](TQuillora &w) { QTest::mouseClick(w.BoldButton, Qt::LeftButton); },
         [](TQuillora &w) { return w.BoldButton->isChecked(); },
         [](const TextAttributes &a) { return a.style == Bold; }},
        {"italic", [](TQuillora &w) { QTest::mouseClick(w.ItalicButton, Qt::LeftButton); },
         [](TQuillora &w) { return w.ItalicButton->isChecked(); },
         [](const TextAttributes &a) { return a.style == Italic; }},
        {"underline", [](TQuillora &w) { QTest::mouseClick(w.UnderlineButton, Qt::LeftButton); },
         [](TQuillora &w) { return w.UnderlineButton->isChecked(); },
         [](const TextAttributes &a) { return a.style == Underline; }},
        {"face",
         [&face](TQuillora &w) {
             w.FontName->setCurrentIndex(w.FontName->findText(face));
             // Setting the index from code does not count as a pick, so the signal a user's choice
             // would send is emitted by hand.
             emit w.FontName->activated(w.FontName->currentIndex());
         },
         [&face](TQuillora &w) { return w.FontName->currentText() == face; },
         [&face](const TextAttributes &a) { return a.name == face; }},
        {"size",
         [this](TQuillora &w) {
             enterSizeBox();
             QTest::keyClicks(w.FontSize, QStringLiteral("20"));
             w.Memo1->setFocus();
         },
         [](TQuillora &w) { return w.FontSize->text() == QLatin1String("20"); },
         [](const TextAttributes &a) { return a.size == 20; }},
    };
    // If the face were missing, findText would give -1 and the case would fail for a reason that
    // has nothing to do with the toolbar.
    ASSERT_TRUE(fonts::installedFaceNames().contains(face)) << "the IPA fonts are not installed";
    for (const Case &c : cases) {
        for (bool throughInputMethod : {false, true}) {
            // A new window for each pass keeps a format chosen in one case from reaching the next.
            TQuillora &w = open();
            QTest::keyClicks(w.Memo1, QStringLiteral("ab"));
            c.choose(w);
            ASSERT_TRUE(c.toolbarShowsIt(w)) << c.name;
            auto type = [&](const QString &text) {
                if (throughInputMethod) {
                    inputmethod::compose(w.Memo1, text);
                    // Composing text is not yet part of the document, but the caret moves with it,
                    // and the toolbar must not fall back to the plain format of "ab" in the
                    // meantime.
                    EXPECT_TRUE(c.toolbarShowsIt(w)) << c.name << " while composing";
                    inputmethod::commit(w.Memo1, text);
                } else {
                    QTest::sendKeyEvent(QTest::Click, w.Memo1, Qt::Key_unknown, text, Qt::NoModifier);
                }
            };
            type(QStringLiteral("か"));
            EXPECT_TRUE(c.toolbarShowsIt(w))
                << c.name << " after the first character, input method " << throughInputMethod;
            EXPECT_TRUE(c.textHasIt(charAt(2))) << c.name;
            // The second character matters on its own: the chosen format must outlast the first
            // insertion and not be used up by it.
            type(QStringLiteral("き"));
            EXPECT_TRUE(c.toolbarShowsIt(w))
                << c.name << " after the second character, input method " << throughInputMethod;
            EXPECT_TRUE(c.textHasIt(charAt(3))) << c.name;
            // The text is "abかき". Left puts the caret at 3, after the formatted character 2; Home
            // puts it at 0, before the plain "a". The toolbar must follow both ways, which also
            // shows that the check can fail.
            QTest::keyClick(w.Memo1, Qt::Key_Left);
            EXPECT_TRUE(c.toolbarShowsIt(w)) << c.name << " after a caret move";
            QTest::keyClick(w.Memo1, Qt::Key_Home);
            EXPECT_FALSE(c.toolbarShowsIt(w)) << c.name << " at the plain text";
            EXPECT_FALSE(c.textHasIt(charAt(1))) << c.name;
        }
    }
}

TEST_F(Toolbar, UndoWhileComposingTakesBackTheCompositionAndLeavesNoneDrawn)
{
    struct Case {
        const char *how;
        std::function<void(TQuillora &)> undo;
    };
    const Case cases[] = {
        {"Ctrl+Z", [](TQuillora &w) { QTest::keyClick(w.Memo1, Qt::Key_Z, Qt::ControlModifier); }},
        {"Undo1", [](TQuillora &w) { w.action(QStringLiteral("Undo1"))->trigger(); }},
        {"K11", [](TQuillora &w) { w.action(QStringLiteral("K11"))->trigger(); }},
    };
    for (const Case &c : cases) {
        TQuillora &w = open();
        QTest::keyClicks(w.Memo1, QStringLiteral("abc"));
        QTest::keyClick(w.Memo1, Qt::Key_Return);
        QTest::keyClicks(w.Memo1, QStringLiteral("de"));
        inputmethod::compose(w.Memo1, QStringLiteral("か"));
        // A composition is replaced as a whole: the second call leaves "かき" pending, not "か"
        // followed by "かき". The line break before "de" puts the caret in the second paragraph,
        // whose layout is the one to look at.
        inputmethod::compose(w.Memo1, QStringLiteral("かき"));
        ASSERT_TRUE(w.Memo1->composing());
        c.undo(w);
        // The composition went into the document and was the edit undone; nothing is left drawn.
        EXPECT_FALSE(w.Memo1->composing()) << c.how;
        // Pending text lives in the paragraph's layout and not in the document, so toPlainText
        // alone could not tell whether it is still being drawn.
        EXPECT_EQ(w.Memo1->textCursor().block().layout()->preeditAreaText(), QString()) << c.how;
        EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("abc\nde")) << c.how;
        // It is not lost: redo brings it back, and typing goes on where the caret is.
        QTest::keyClick(w.Memo1, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("abc\ndeかき")) << c.how;
        inputmethod::compose(w.Memo1, QStringLiteral("く"));
        inputmethod::commit(w.Memo1, QStringLiteral("く"));
        EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("abc\ndeかきく")) << c.how;
    }
}

TEST_F(Toolbar, PasteAndCutWhileComposingCommitTheCompositionFirst)
{
    TQuillora &w = open();
    QTest::keyClicks(w.Memo1, QStringLiteral("xy"));
    selectWithKeys(0, 1);
    QTest::keyClick(w.Memo1, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(w.Memo1, Qt::Key_End);
    inputmethod::compose(w.Memo1, QStringLiteral("にほ"));
    // The clipboard holds "x". The pending text goes in first and the paste lands behind it: "xy",
    // then "にほ", then "x". In the other order the composition would follow the pasted letter or be
    // lost.
    QTest::keyClick(w.Memo1, Qt::Key_V, Qt::ControlModifier);
    EXPECT_FALSE(w.Memo1->composing());
    EXPECT_EQ(w.Memo1->textCursor().block().layout()->preeditAreaText(), QString());
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("xyにほx"));
    inputmethod::compose(w.Memo1, QStringLiteral("ん"));
    // The menu action must behave like the key: "ん" is committed, and then a second "x" is pasted
    // after it.
    w.action(QStringLiteral("Paste1"))->trigger();
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("xyにほxんx"));
    EXPECT_EQ(w.Memo1->textCursor().block().layout()->preeditAreaText(), QString());
}

} // namespace

namespace {

TEST_F(Toolbar, TheDefaultWindowsFaceCanBePickedAgainAndNamesShowWhole)
{
    TQuillora &w = open();
    QTest::keyClicks(w.Memo1, QStringLiteral("abcd"));
    selectWithKeys(1, 2);
    // An ASSERT in this lambda leaves only the lambda, and the test body goes on; the check of the
    // character's face after each call shows whether the pick worked.
    auto pick = [&](const QString &face) {
        const int index = w.FontName->findText(face);
        ASSERT_GE(index, 0) << face.toStdString();
        w.FontName->showPopup();
        QAbstractItemView *list = w.FontName->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
        // Every name fits the opened list: none is cut.
        EXPECT_GE(list->viewport()->width(), list->sizeHintForColumn(0));
        list->setCurrentIndex(w.FontName->model()->index(index, 0));
        QTest::keyClick(list, Qt::Key_Return);
    };
    pick(QStringLiteral("IPAMincho"));
    EXPECT_EQ(charAt(1).name, QStringLiteral("IPAMincho"));
    // The same two characters are selected again, so the second pick has to replace IPAMincho with
    // the face the text started in.
    selectWithKeys(1, 2);
    pick(QStringLiteral("ＭＳ ゴシック"));
    EXPECT_EQ(charAt(1).name, QStringLiteral("ＭＳ ゴシック"));
    // Qt writes a family offered by several foundries as the name followed by the foundry in
    // square brackets. The list must hold bare names, or a document's face would not match its
    // entry.
    for (int i = 0; i < w.FontName->count(); ++i)
        EXPECT_FALSE(w.FontName->itemText(i).contains(u'[')) << w.FontName->itemText(i).toStdString();
}

} // namespace
