// The writer's commands on the real main window, driven by their keys and menu items.
#include "mainwindowfixture.h"

#include "app/alignment.h"
#include "app/findreplace.h"
#include "app/statusline.h"
#include "app/tquillora.h"
#include "app/writercommands.h"
#include "platform/storage/registry.h"
#include "platform/text/richedit.h"
#include "settings/startupstore.h"
#include "support/testdata.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

namespace {

using Kind = ScriptedDialogService::Request::Kind;

// Drives the editor's main window through key events, menu actions and button clicks, then checks
// the document, the widgets, the saved file and the registry. A test starts with open(), because
// the helpers reach the window and its text through m_window. Dialog answers and the clock's time
// are set before the step that uses them. Where a setting or a saved file must outlast its window,
// the test opens another window and looks there, and the helpers then work on that newer one.
class Writer : public MainWindowFixture {
protected:
    TQuillora &open(const QStringList &arguments = {})
    {
        TQuillora &w = createWindow(arguments);
        w.show();
        QApplication::setActiveWindow(&w);
        // The window must be active before setFocus() can give the text the keyboard. EXPECT is
        // used because gtest's ASSERT macros return without a value, which a function returning a
        // reference cannot do.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        w.Memo1->setFocus();
        return w;
    }
    RichEdit &memo() { return *m_window->Memo1; }
    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(m_window->Memo1, Qt::Key(k), modifiers);
    }
    void typeText(const QString &text)
    {
        // Kana and kanji have no Qt key code, so the event carries Key_unknown and the character
        // as its text. The loop goes by UTF-16 units, so a character outside the basic plane would
        // arrive as two events.
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, m_window->Memo1, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    void caretAt(int position)
    {
        // textCursor() returns a copy, so moving it does nothing until it is set back.
        // setPosition() also drops any selection.
        QTextCursor c = memo().textCursor();
        c.setPosition(position);
        memo().setTextCursor(c);
    }
    QToolButton *button(const char *name) { return m_window->findChild<QToolButton *>(QString::fromLatin1(name)); }
    template <class T> T *child(const char *name) { return m_window->findChild<T *>(QString::fromLatin1(name)); }
    QString text() { return memo().document()->toPlainText(); }
};

TEST_F(Writer, NewItemsFollowTheWindowsOwn)
{
    TQuillora &w = open();
    const auto names = [](QMenu *menu) {
        QStringList list;
        for (QAction *a : menu->actions())
            list << a->objectName();
        return list;
    };
    // Only the leading entries are compared, so items may be added behind them, but one put in
    // between shifts the list and fails.
    EXPECT_EQ(names(w.menu(QStringLiteral("File1"))).mid(0, 12),
              QStringList({"New1", "Open1", "Save1", "SaveAs1", "N1", "Exit1", "N2", "OldName1", "OldName2", "OldName3",
                           "OldName4", "OldName5"}));
    EXPECT_EQ(names(w.menu(QStringLiteral("Edit1"))).mid(0, 7),
              QStringList({"Undo1", "N3", "Cut1", "Copy1", "Paste1", "N4", "K7"}));
    EXPECT_EQ(names(w.menu(QStringLiteral("K1"))).mid(0, 6),
              QStringList({"K2", "K3", "N6", "CustMenu1", "ToolBar1", "waku2"}));
    for (const char *added : {"Print1", "PrintPreview1", "ExportPdf1", "Redo1", "SelectAll1", "Find1", "FindNext1",
                              "FindPrevious1", "Replace1", "TextColor1", "StatusBar1"})
        EXPECT_TRUE(w.action(QString::fromLatin1(added))) << added;
    // The alignment buttons come after the colour button, in the toolbar's row.
    EXPECT_GT(button("LeftAlignButton")->x(), w.MColorButtonClick->geometry().right());
    // 435 is also the outer width the desktop tests expect of a new window, so the last alignment
    // button must end before it.
    EXPECT_LT(button("JustifyButton")->geometry().right(), 435);
    EXPECT_FALSE(w.statusBar()->isVisible());
}

TEST_F(Writer, AlignmentByKeysAndButtonsIsSavedAndReadBack)
{
    TQuillora &w = open();
    typeText(QStringLiteral("記"));
    key(Qt::Key_E, Qt::ControlModifier);
    key(Qt::Key_Return);
    typeText(QStringLiteral("以上"));
    key(Qt::Key_R, Qt::ControlModifier);
    key(Qt::Key_Return);
    typeText(QStringLiteral("両端"));
    button("JustifyButton")->click();
    key(Qt::Key_Return);
    typeText(QStringLiteral("左"));
    // A new paragraph takes over the format of the one before it, here justified, so left has to
    // be set explicitly.
    key(Qt::Key_L, Qt::ControlModifier);
    const Qt::Alignment expected[] = {Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify, Qt::AlignLeft};
    QTextBlock b = memo().document()->begin();
    for (Qt::Alignment a : expected) {
        // The mask leaves the horizontal part only, so vertical alignment flags cannot upset the
        // comparison.
        EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, a) << b.text().toStdString();
        b = b.next();
    }
    // The buttons follow the caret.
    caretAt(0);
    EXPECT_TRUE(button("CenterAlignButton")->isChecked());
    EXPECT_FALSE(button("LeftAlignButton")->isChecked());
    // Positions run 記 0, paragraph end 1, 以 2, 上 3, so 3 lies inside the second, right-aligned
    // paragraph.
    caretAt(3);
    EXPECT_TRUE(button("RightAlignButton")->isChecked());

    const QString path = tempPath(QStringLiteral("letter.rtf"));
    // The answer has to be queued first, since trigger() runs the action, and with it the save
    // dialog, before it returns.
    m_dialogs.answerSaveFile(FileChoice{path, 1});
    w.action(QStringLiteral("SaveAs1"))->trigger();
    const QByteArray rtf = readFileBytes(path);
    // These are RTF's words for centred, right-aligned and justified paragraphs. Left is RTF's
    // default, so no word is demanded for it.
    for (const char *word : {"\\qc", "\\qr", "\\qj"})
        EXPECT_TRUE(rtf.contains(word)) << word;

    open({path});
    // The block is fetched again because the old one belongs to the first window's document.
    b = memo().document()->begin();
    for (Qt::Alignment a : expected) {
        EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, a) << b.text().toStdString();
        b = b.next();
    }
}

TEST_F(Writer, StyleKeysToggleLikeTheButtons)
{
    TQuillora &w = open();
    typeText(QStringLiteral("太字"));
    memo().selectAll();
    key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(w.BoldButton->isChecked());
    EXPECT_TRUE(memo().selAttributes().style & TextAttributes::Bold);
    key(Qt::Key_I, Qt::ControlModifier);
    key(Qt::Key_U, Qt::ControlModifier);
    // Equality on the whole set, unlike the single bit tested above, also shows that no other
    // style came along.
    EXPECT_EQ(memo().selAttributes().style, TextAttributes::Bold | TextAttributes::Italic | TextAttributes::Underline);
    key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_FALSE(w.BoldButton->isChecked());
    EXPECT_EQ(memo().selAttributes().style, TextAttributes::Italic | TextAttributes::Underline);
}

TEST_F(Writer, RedoBothKeysAndSelectAll)
{
    TQuillora &w = open();
    typeText(QStringLiteral("あい"));
    for (int redoKey : {0, 1}) {
        w.action(QStringLiteral("Undo1"))->trigger();
        // One undo must remove both characters, so typing in a row has to count as a single step.
        // Each pass undoes again what the previous redo brought back.
        EXPECT_EQ(text(), QString());
        if (redoKey == 0)
            key(Qt::Key_Y, Qt::ControlModifier);
        else
            key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(text(), QStringLiteral("あい")) << redoKey;
    }
    w.action(QStringLiteral("Undo1"))->trigger();
    w.action(QStringLiteral("Redo1"))->trigger();
    EXPECT_EQ(text(), QStringLiteral("あい"));
    w.action(QStringLiteral("SelectAll1"))->trigger();
    EXPECT_EQ(memo().textCursor().selectedText(), QStringLiteral("あい"));
}

TEST_F(Writer, TextColourFromTheMenuAndContextMenuFromTheKeyboard)
{
    TQuillora &w = open();
    typeText(QStringLiteral("赤"));
    memo().selectAll();
    m_dialogs.answerColor(QColor(Qt::red));
    w.action(QStringLiteral("TextColor1"))->trigger();
    EXPECT_EQ(m_dialogs.requestsOf(Kind::Color).size(), 1u);
    EXPECT_EQ(memo().selAttributes().color, QColor(Qt::red));

    key(Qt::Key_F10, Qt::ShiftModifier);
    // The menu may come up only after further events, so the check polls instead of looking once.
    QTRY_VERIFY(w.PopupMenu1->isVisible());
    w.PopupMenu1->close();
}

TEST_F(Writer, FindAcrossABigDocumentWrapsWithANotice)
{
    // Some megabytes of paragraphs with one match near the start and one near the end.
    QString body;
    body.reserve(4'200'000);
    // A line is 34 characters with its line break, so 60,000 lines make 2,040,000 characters, or
    // 6,000,000 bytes as UTF-8.
    for (int i = 0; i < 60'000; ++i)
        body += QStringLiteral("吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。\n");
    // Goes in before the full stop closing the third line (68 to 101) and moves the rest by 5.
    body.insert(100, QStringLiteral("ＱＵＩＬＬ"));
    body += QStringLiteral("最後の quill。");
    const QString path = tempPath(QStringLiteral("big.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(body.toUtf8());
    f.close();
    TQuillora &w = open({path});
    QTRY_VERIFY_WITH_TIMEOUT(memo().isLaidOut(), 60000);

    w.action(QStringLiteral("Find1"))->trigger();
    FindReplace *find = w.writer()->findReplace();
    ASSERT_TRUE(find->isVisible());
    child<QLineEdit>("FindText")->setText(QStringLiteral("quill"));
    // Past the full-width word at 100 to 104, so the first search starts between the two.
    caretAt(200);
    QTest::mouseClick(child<QPushButton>("FindNextButton"), Qt::LeftButton);
    // String offsets equal document positions here, as a line break and a paragraph end both take
    // one place: 2,040,005 + 4 = 2,040,009. The comparison is exact, so the full-width capitals do
    // not count.
    const qsizetype last = body.lastIndexOf(QStringLiteral("quill"));
    EXPECT_EQ(memo().textCursor().selectionStart(), last);
    EXPECT_TRUE(find->notice().isEmpty());
    // Past the last match the search wraps round and says so; the full-width one counts only
    // when width is ignored.
    w.action(QStringLiteral("FindNext1"))->trigger();
    // The only match is the one already selected, so the selection cannot show the wrap; the
    // notice has to.
    EXPECT_EQ(memo().textCursor().selectionStart(), last);
    EXPECT_FALSE(find->notice().isEmpty());
    child<QCheckBox>("IgnoreWidth")->setChecked(true);
    key(Qt::Key_F3);
    EXPECT_EQ(memo().textCursor().selectionStart(), 100);
    EXPECT_EQ(memo().textCursor().selectedText(), QStringLiteral("ＱＵＩＬＬ"));
    // Backwards from 100 nothing is left before the match, so the search wraps to the end.
    key(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(memo().textCursor().selectionStart(), last);
    // With case respected the small-letter word at the end drops out, while the full-width
    // capitals still match because width stays ignored.
    child<QCheckBox>("MatchCase")->setChecked(true);
    child<QLineEdit>("FindText")->setText(QStringLiteral("QUILL"));
    QTest::mouseClick(child<QPushButton>("FindNextButton"), Qt::LeftButton);
    EXPECT_EQ(memo().textCursor().selectionStart(), 100);
    child<QLineEdit>("FindText")->setText(QStringLiteral("ない言葉"));
    QTest::mouseClick(child<QPushButton>("FindNextButton"), Qt::LeftButton);
    EXPECT_TRUE(find->notice().contains(QStringLiteral("見つかりません")));
    EXPECT_EQ(m_dialogs.unansweredRequests(), 0);
}

TEST_F(Writer, ReplaceOneAndAllWithOneUndo)
{
    TQuillora &w = open();
    typeText(QStringLiteral("猫と猫とネコ"));
    caretAt(0);
    key(Qt::Key_H, Qt::ControlModifier);
    FindReplace *find = w.writer()->findReplace();
    ASSERT_TRUE(find->isVisible());
    EXPECT_TRUE(child<QLineEdit>("ReplaceText")->isVisible());
    child<QLineEdit>("FindText")->setText(QStringLiteral("猫"));
    child<QLineEdit>("ReplaceText")->setText(QStringLiteral("犬"));
    QTest::mouseClick(child<QPushButton>("ReplaceButton"), Qt::LeftButton); // selects the first
    QTest::mouseClick(child<QPushButton>("ReplaceButton"), Qt::LeftButton); // replaces it
    EXPECT_EQ(text(), QStringLiteral("犬と猫とネコ"));
    w.action(QStringLiteral("Undo1"))->trigger();
    EXPECT_EQ(text(), QStringLiteral("猫と猫とネコ"));

    child<QLineEdit>("ReplaceText")->setText(QStringLiteral("いぬ"));
    // With width ignored the half-width ﾈｺ finds the full-width ネコ.
    child<QCheckBox>("IgnoreWidth")->setChecked(true);
    child<QLineEdit>("FindText")->setText(QStringLiteral("ﾈｺ"));
    QTest::mouseClick(child<QPushButton>("ReplaceAllButton"), Qt::LeftButton);
    EXPECT_EQ(text(), QStringLiteral("猫と猫といぬ"));
    child<QLineEdit>("FindText")->setText(QStringLiteral("猫"));
    QTest::mouseClick(child<QPushButton>("ReplaceAllButton"), Qt::LeftButton);
    EXPECT_EQ(text(), QStringLiteral("いぬといぬといぬ"));
    w.action(QStringLiteral("Undo1"))->trigger();
    // One undo takes back both replacements of the last run but leaves いぬ from the run before.
    EXPECT_EQ(text(), QStringLiteral("猫と猫といぬ"));
}

TEST_F(Writer, StatusBarCountsAfterTypingAndPasteAndIsRemembered)
{
    TQuillora &w = open();
    w.action(QStringLiteral("StatusBar1"))->trigger();
    ASSERT_TRUE(w.statusBar()->isVisible());
    // Read through a store of its own while the window is still open, so the value must be written
    // at the toggle, not at closing.
    EXPECT_EQ(RegistryStore(registryPath()).readString(kStartupKey, WriterCommands::StatusBarValue),
              QStringLiteral("1"));
    typeText(QStringLiteral("一行目 です"));
    key(Qt::Key_Return);
    typeText(QStringLiteral("二　行"));
    QLabel *count = child<QLabel>("CharacterCount");
    // Spaces count, the full-width one too, but line breaks do not: 6 + 3 = 9 characters in 2
    // lines.
    EXPECT_EQ(count->text(), StatusLine::countText({9, 2}));
    // Places count from 1, so after three characters the caret is at 4.
    EXPECT_EQ(child<QLabel>("CaretPlace")->text(), StatusLine::placeText(2, 4));
    QApplication::clipboard()->setText(QStringLiteral("貼り 付け\n1,000字"));
    w.action(QStringLiteral("Paste1"))->trigger();
    // The paste adds 5 + 6 = 11 characters and one line break: 9 + 11 = 20, in 3 lines.
    EXPECT_EQ(count->text(), StatusLine::countText({20, 3}));
    w.action(QStringLiteral("SelectAll1"))->trigger();
    EXPECT_TRUE(child<QLabel>("SelectionCount")->isVisible());
    EXPECT_EQ(child<QLabel>("SelectionCount")->text(), StatusLine::selectionText({20, 3}));

    // The next window starts with it shown; hidden again, the next starts without.
    TQuillora &again = open();
    EXPECT_TRUE(again.statusBar()->isVisible());
    EXPECT_TRUE(again.action(QStringLiteral("StatusBar1"))->isChecked());
    again.action(QStringLiteral("StatusBar1"))->trigger();
    EXPECT_FALSE(open().statusBar()->isVisible());
}

TEST_F(Writer, DateFormsForTheClocksDay)
{
    TQuillora &w = open();
    QMenu *dates = w.menu(QStringLiteral("InsertDate1"));
    ASSERT_TRUE(dates);
    // This is the first day of the Reiwa era, whose first year is written 元年 and not 1年.
    m_clock.set(QDateTime(QDate(2019, 5, 1), QTime(18, 30)));
    // popup() returns at once, where exec() would block the test until the menu closed.
    dates->popup(w.mapToGlobal(QPoint(0, 0)));
    QTRY_VERIFY(dates->isVisible());
    QStringList shown;
    for (QAction *a : dates->actions())
        shown << a->text();
    EXPECT_EQ(shown.value(0), QStringLiteral("令和元年5月1日"));
    EXPECT_TRUE(shown.contains(QStringLiteral("2019/05/01 18:30")));
    dates->actions().value(0)->trigger();
    dates->close();
    EXPECT_EQ(text(), QStringLiteral("令和元年5月1日"));
}

} // namespace
