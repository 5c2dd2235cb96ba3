/*
 * Checks what Save does with parts of an RTF document that the editor does not show. Each test
 * writes a file by hand, opens it in a window, saves, and then compares the bytes on disk and the
 * dialogs asked for. Answers are queued in m_dialogs before the call that needs them, and requests
 * add up through a test.
 */
#include "mainwindowfixture.h"

#include "app/tquillora.h"
#include "platform/text/richedit.h"
#include "support/testdata.h"

#include <QTextCursor>

using KeptParts = MainWindowFixture;
using Kind = ScriptedDialogService::Request::Kind;

namespace {

// A letter with a drawing object the editor neither shows nor keeps, and a footnote it keeps.
const QByteArray kLetter = "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 MS Mincho;}}\\f0 map:"
                           "{\\*\\do\\dobxcolumn\\dobypara\\dprect\\dpx0\\dpy0}see{\\footnote note}.\\par}";

TEST_F(KeptParts, SaveWarnsBeforeLosingWhatItCannotKeepAndOffersSaveAs)
{
    const QString path = tempPath(QStringLiteral("letter.rtf"));
    writeFileBytes(path, kLetter);
    TQuillora &w = createWindow({path});
    w.Memo1->textCursor().insertText(QStringLiteral("x"));

    // Cancel leaves the file as it was.
    m_dialogs.answerMessage(MessageAnswer::Cancel);
    // runHandler returns false when the handler was given up, here because the warning was
    // cancelled.
    EXPECT_FALSE(w.runHandler([&w] { w.Save1Click(); }));
    EXPECT_EQ(readFileBytes(path), kLetter);
    const auto warnings = m_dialogs.requestsOf(Kind::Message);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings.front().text.contains(QStringLiteral("図形"))) << warnings.front().text.toStdString();
    EXPECT_EQ(warnings.front().buttons, MessageButtons::YesNoCancel);

    // Yes saves under another name, the original untouched.
    const QString copy = tempPath(QStringLiteral("copy.rtf"));
    m_dialogs.answerMessage(MessageAnswer::Yes);
    // One Save takes two answers here: Yes to the warning, then the file name for the save dialog
    // it leads to.
    m_dialogs.answerSaveFile(FileChoice{copy, 1});
    w.Save1Click();
    EXPECT_EQ(readFileBytes(path), kLetter);
    EXPECT_TRUE(readFileBytes(copy).contains("{\\footnote note}"));
    EXPECT_EQ(w.CurFileName, copy);

    // No writes over the file, footnote kept.
    w.Memo1->textCursor().insertText(QStringLiteral("y"));
    m_dialogs.answerMessage(MessageAnswer::No);
    w.Save1Click();
    EXPECT_TRUE(readFileBytes(copy).contains("{\\footnote note}"));
    // One warning for each of the three saves; saving under another name does not silence the next
    // one.
    EXPECT_EQ(m_dialogs.requestsOf(Kind::Message).size(), 3u);
}

TEST_F(KeptParts, SaveAsksNothingWhenEverythingIsKept)
{
    const QString path = tempPath(QStringLiteral("kept.rtf"));
    // Document information, an embedded object and a shape: all are kept, so no answer is queued
    // and none may be needed.
    writeFileBytes(path, "{\\rtf1\\ansi{\\info{\\title T}}text{\\footnote note}"
                         "{\\object\\objemb{\\*\\objdata 01050000}}{\\shp{\\*\\shpinst\\shpleft0}}\\par}");
    TQuillora &w = createWindow({path});
    w.Save1Click();
    EXPECT_TRUE(m_dialogs.requestsOf(Kind::Message).empty());
    EXPECT_TRUE(readFileBytes(path).contains("{\\info{\\title T}}"));
    EXPECT_TRUE(
        readFileBytes(path).contains("{\\object\\objemb{\\*\\objdata 01050000}}{\\shp{\\*\\shpinst\\shpleft0}}"));
}

} // namespace
