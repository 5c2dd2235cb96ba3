// Text files opened, edited and saved through the main window: the kind of file, every line end,
// the encoding and the codes of characters stay as they were read, unless the user changes them.
#include "mainwindowfixture.h"

#include "app/tquillora.h"
#include "platform/base/errors.h"
#include "platform/text/richedit.h"
#include "support/testdata.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

using TextFiles = MainWindowFixture;
using Kind = ScriptedDialogService::Request::Kind;

namespace {

// Turns bytes into spaced hex digits, so that a failed comparison prints line ends and undecodable
// bytes legibly.
std::string hex(const QByteArray &bytes)
{
    return bytes.toHex(' ').toStdString();
}

void typeAtStartOfLine(TQuillora &w, int line, const QString &text)
{
    QTextCursor cursor(w.Memo1->document()->findBlockByNumber(line));
    cursor.insertText(text);
}

// The opening of the question asked when Shift_JIS cannot hold the text, offering UTF-8 instead.
// It is compared with startsWith because the characters concerned are listed after it.
const QString kNotHeld = QStringLiteral("この文書には Shift_JIS で保存できない文字があります。UTF-8 で保存しますか?");

} // namespace

TEST_F(TextFiles, UnchangedSaveKeepsEveryByteAndAnEditChangesOnlyItsOwn)
{
    // Offsets count bytes, not characters. In the ISO-2022-JP case, a 3-byte escape, 6 bytes of
    // text, another 3-byte escape and the line feed put the second line at 13. The UTF-16 arrays
    // state their length because a zero byte would otherwise end them. The last case uses
    // Shift_JIS extension codes, where one character can have more than one code, so the code that
    // was read has to survive the save.
    const struct {
        const char *name;
        QByteArray bytes;
        qsizetype secondLine; // where the second line starts
        QByteArray x;         // "X" in the file's encoding
    } cases[] = {
        {"LF", "one\ntwo\n", 4, "X"},
        {"CR", "one\rtwo\r", 4, "X"},
        {"mixed line ends", "one\r\ntwo\nthree\rfour\n", 5, "X"},
        {"UTF-8 Latin with accents", "Hello caf\xC3\xA9\nr\xC3\xA9sum\xC3\xA9 na\xC3\xAFve\n", 12, "X"},
        {"EUC-JP", "\xC6\xFC\xCB\xDC\xB8\xEC\n\xA4\xA2\xA4\xA4\n", 7, "X"},
        {"ISO-2022-JP", "\x1B$BF|K\\8l\x1B(B\n\x1B$BFs9TL\\\x1B(B\n", 13, "X"},
        {"UTF-16LE without a mark", QByteArray("a\0\n\0\x68\x88\n\0", 8), 4, QByteArray("X\0", 2)},
        {"NEC and IBM codes", "\xEE\xEF\xED\x40\xFA\x58\r\n\xEE\xE0\x87\x54\xFA\xB1\r\n", 8, "X"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tempPath(QStringLiteral("note.txt"));
        writeFileBytes(path, c.bytes);
        TQuillora &w = createWindow({path});
        EXPECT_TRUE(w.Memo1->plainTextMode());
        // Saved without an edit first: a conversion that loses anything shows up here, before the
        // insertion can hide it.
        w.Save1Click();
        EXPECT_EQ(hex(readFileBytes(path)), hex(c.bytes));
        typeAtStartOfLine(w, 1, QStringLiteral("X"));
        w.Save1Click();
        // The expected result is the original with x put in at secondLine and nothing else
        // touched: one\ntwo\n becomes one\nXtwo\n.
        QByteArray edited = c.bytes;
        edited.insert(c.secondLine, c.x);
        EXPECT_EQ(hex(readFileBytes(path)), hex(edited));
        EXPECT_TRUE(m_dialogs.requestsOf(Kind::Message).empty());
        EXPECT_TRUE(m_dialogs.errors().isEmpty());
    }
}

TEST_F(TextFiles, CtrlSWritesATextFileAsText)
{
    const QString path = tempPath(QStringLiteral("memo.txt"));
    // Both double-byte characters end in 5C, the backslash code, and must not be taken for an
    // escape.
    const QByteArray bytes("\x95\x5C\x83\x5C\r\nsecond\r\n");
    writeFileBytes(path, bytes);
    TQuillora &w = createWindow({path});
    w.show();
    QApplication::setActiveWindow(&w);
    // Shortcuts need an active window, and activation arrives through the event loop, so the test
    // polls for it before sending keys.
    QTRY_VERIFY_WITH_TIMEOUT(w.isActiveWindow(), 60000);
    w.Memo1->setFocus();
    w.Memo1->moveCursor(QTextCursor::End);
    QTest::keyClicks(w.Memo1, QStringLiteral("ok"));
    QTest::keyClick(w.Memo1, Qt::Key_S, Qt::ControlModifier);
    // The text ends in a line end, so "ok" lands on the empty last line and is saved without a
    // line end of its own.
    EXPECT_EQ(hex(readFileBytes(path)), hex(bytes + "ok"));
    EXPECT_FALSE(w.Memo1->modified());
}

TEST_F(TextFiles, ACharacterTheEncodingCannotHoldIsSavedOnlyWhenTheUserSaysSo)
{
    const QString path = tempPath(QStringLiteral("sjis.txt"));
    // The byte 80 is no Shift_JIS character and the two line ends differ; both must outlast the
    // later change of encoding.
    const QByteArray bytes("\x95\x5C\x80\r\nb\n");
    writeFileBytes(path, bytes);
    TQuillora &w = createWindow({path});
    w.Memo1->moveCursor(QTextCursor::End);
    w.Memo1->textCursor().insertText(QStringLiteral("€鷗"));

    // No: back in the editor, nothing written.
    m_dialogs.answerMessage(MessageAnswer::No);
    // Declining leaves the save by an exception, so the caller cannot go on as if the file had
    // been written; the checks below also rule out a settings file.
    EXPECT_THROW(w.Save1Click(), SilentAbort);
    EXPECT_EQ(hex(readFileBytes(path)), hex(bytes));
    EXPECT_TRUE(w.Memo1->modified());
    EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("sjis.qls"))));
    auto prompts = m_dialogs.requestsOf(Kind::Message);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_TRUE(prompts[0].text.startsWith(kNotHeld)) << prompts[0].text.toStdString();
    EXPECT_TRUE(prompts[0].text.contains(QStringLiteral("€ 鷗")));
    EXPECT_EQ(prompts[0].buttons, MessageButtons::YesNo);

    // Yes: UTF-8, the byte that did not decode and every line end as they were.
    m_dialogs.answerMessage(MessageAnswer::Yes);
    w.Save1Click();
    // EF BB BF is the UTF-8 mark and E8 A1 A8 is 表. The lone 80 follows as it was read, although
    // it is not valid UTF-8 either.
    EXPECT_EQ(hex(readFileBytes(path)), hex(QByteArray("\xEF\xBB\xBF\xE8\xA1\xA8\x80\r\nb\n") + u"€鷗"_qs.toUtf8()));
    EXPECT_FALSE(w.Memo1->modified());
    EXPECT_EQ(w.Memo1->textEncoding().charset, codec::TextEncoding::Utf8);
    // From then on the file is UTF-8: no further question.
    m_dialogs.clearRequests();
    // A character outside the 16-bit range: two units in a QString, four bytes in the file.
    w.Memo1->textCursor().insertText(QStringLiteral("😀"));
    w.Save1Click();
    EXPECT_TRUE(m_dialogs.requestsOf(Kind::Message).empty());
    EXPECT_TRUE(readFileBytes(path).endsWith("\xF0\x9F\x98\x80"));
}

TEST_F(TextFiles, FormattingATextDocumentIsQuestionedOnceBeforeItIsLost)
{
    const QString path = tempPath(QStringLiteral("plain.txt"));
    writeFileBytes(path, "plain words\n");
    TQuillora &w = createWindow({path});
    QTextCursor cursor(w.Memo1->document());
    // From the start of the document this selects "plain", which becomes bold and is later
    // replaced by the typed word.
    cursor.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    w.Memo1->setTextCursor(cursor);
    w.Memo1->setSelStyle(TextAttributes::Bold);

    // Cancel: nothing written.
    m_dialogs.answerMessage(MessageAnswer::Cancel);
    EXPECT_THROW(w.Save1Click(), SilentAbort);
    EXPECT_EQ(readFileBytes(path), QByteArray("plain words\n"));
    ASSERT_EQ(m_dialogs.requestsOf(Kind::Message).size(), 1u);

    // Yes keeps the text and loses the formatting; the next save asks nothing.
    w.Memo1->textCursor().insertText(QStringLiteral("bold"));
    m_dialogs.answerMessage(MessageAnswer::Yes);
    w.Save1Click();
    EXPECT_EQ(readFileBytes(path), QByteArray("bold words\n"));
    w.Save1Click();
    // One question for Cancel and one for Yes; the third save added none.
    EXPECT_EQ(m_dialogs.requestsOf(Kind::Message).size(), 2u);

    // No offers Save As with the same name as Rich Text Format.
    writeFileBytes(path, "plain words\n");
    // A new window on the restored file starts with the question still open, since the first
    // document has already been answered for.
    TQuillora &again = createWindow({path});
    QTextCursor all(again.Memo1->document());
    all.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    again.Memo1->setTextCursor(all);
    again.Memo1->setSelStyle(TextAttributes::Italic);
    m_dialogs.answerMessage(MessageAnswer::No);
    // Two answers are queued because No leads straight on to the Save As dialog.
    m_dialogs.answerSaveFile(FileChoice{tempPath(QStringLiteral("plain.rtf")), 1});
    again.Save1Click();
    const auto saves = m_dialogs.requestsOf(Kind::SaveFile);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].file.fileName, tempPath(QStringLiteral("plain.rtf")));
    EXPECT_TRUE(readFileBytes(tempPath(QStringLiteral("plain.rtf"))).startsWith("{\\rtf1"));
    EXPECT_EQ(readFileBytes(path), QByteArray("plain words\n"));
}

TEST_F(TextFiles, NewLinesTakeTheLineEndMostCommonInTheFile)
{
    const QString path = tempPath(QStringLiteral("lines.txt"));
    // One CR LF against two LF, so LF is the line end that new lines should take.
    writeFileBytes(path, "a\r\nb\nc\n");
    TQuillora &w = createWindow({path});
    // Return inside the CR LF line, and at the end of the file.
    QTextCursor cursor(w.Memo1->document());
    w.Memo1->setTextCursor(cursor);
    QTest::keyClick(w.Memo1, Qt::Key_Right);
    QTest::keyClick(w.Memo1, Qt::Key_Return);
    w.Memo1->moveCursor(QTextCursor::End);
    QTest::keyClick(w.Memo1, Qt::Key_Return);
    w.Save1Click();
    // Return after "a" puts in an LF, and the now empty rest of that line keeps its CR LF. The
    // Return at the end adds the last LF.
    EXPECT_EQ(hex(readFileBytes(path)), hex("a\n\r\nb\nc\n\n"));
}

TEST_F(TextFiles, ReopenWithAnEncodingMakesItTheFilesOwn)
{
    // Hiragana in EUC-JP short enough to read as a few half-width katakana.
    const QString path = tempPath(QStringLiteral("euc.txt"));
    // Read as Shift_JIS, each byte is one half-width katakana or mark, four in all; read as
    // EUC-JP, the pairs A4 A2 and A4 A4 are あ and い.
    writeFileBytes(path, "\xA4\xA2\xA4\xA4\n");
    TQuillora &w = createWindow({path});
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("､｢､､\n"));
    auto *menu = w.findChild<QMenu *>(QStringLiteral("ReopenAs1"));
    ASSERT_TRUE(menu);
    QStringList items;
    for (QAction *a : menu->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{"Shift_JIS", "EUC-JP", "UTF-8", "UTF-16", "ISO-2022-JP"}));
    w.findChild<QAction *>(QStringLiteral("ReopenEuc1"))->trigger();
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("あい\n"));
    EXPECT_FALSE(w.Memo1->modified());
    w.Memo1->moveCursor(QTextCursor::End);
    w.Memo1->textCursor().insertText(QStringLiteral("う"));
    w.Save1Click();
    // The added う is written as A4 A6, its EUC-JP code, so the chosen encoding governs saving as
    // well as reading.
    EXPECT_EQ(hex(readFileBytes(path)), hex("\xA4\xA2\xA4\xA4\n\xA4\xA6"));
    // The File menu's own items come first, as they were, the recent files included.
    QMenu *file = w.findChild<QMenu *>(QStringLiteral("File1"));
    ASSERT_TRUE(file);
    const QList<QAction *> actions = file->actions();
    // indexOf gives -1 for an action that is not there, so this also fails if the submenu is
    // missing from the File menu.
    EXPECT_GT(actions.indexOf(menu->menuAction()), actions.indexOf(w.findChild<QAction *>(QStringLiteral("OldName5"))));
    EXPECT_EQ(file->actions().first()->objectName(), QStringLiteral("New1"));
}

TEST_F(TextFiles, ARelativePathIsMadeAbsoluteAtStart)
{
    QDir(m_dir.path()).mkpath(QStringLiteral("sub"));
    const QString absolute = tempPath(QStringLiteral("sub/memo.txt"));
    writeFileBytes(absolute, "x");
    // The relative path below is resolved against the current directory, which belongs to the
    // whole process.
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    TQuillora &w = createWindow({QStringLiteral("sub/memo.txt")});
    EXPECT_EQ(w.CurFileName, absolute);
    EXPECT_EQ(w.DefFileName, absolute);
    // No choice stands for a cancelled dialog; the test looks at the name that Save As proposed,
    // not at a saved file.
    m_dialogs.answerSaveFile(std::nullopt);
    w.SaveAs1Click();
    ASSERT_EQ(m_dialogs.requestsOf(Kind::SaveFile).size(), 1u);
    EXPECT_EQ(m_dialogs.requestsOf(Kind::SaveFile)[0].file.fileName, absolute);
}
