// Recovery copies, the watch on the document's file and the end of a session, in the window.
#include "mainwindowfixture.h"

#include "app/documentguard.h"
#include "app/sessionend.h"
#include "app/tquillora.h"
#include "document/diskwatch.h"
#include "document/recoverycopy.h"
#include "document/recoverystore.h"
#include "platform/text/richedit.h"
#include "support/testdata.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

using Guard = MainWindowFixture;
using Kind = ScriptedDialogService::Request::Kind;

namespace {

// The cursor handed out is a copy, yet inserting through it edits the document itself, so the text
// counts as a change by the user and sets modified().
void type(TQuillora &w, const QString &text)
{
    w.Memo1->textCursor().insertText(text);
}

// Leaves a copy as an editor that was killed leaves it.
QString leaveCopy(const QString &stateFolder, const QString &documentPath, const QByteArray &rtf)
{
    // The lock lasts only as long as this function. Once its unique_ptr is gone no editor holds
    // the slot, and that is what makes the copy one to be offered at the next start.
    std::unique_ptr<recovery::CopyLock> lock = recovery::createSlot(recovery::recoveryFolder(stateFolder));
    recovery::CopyInfo info;
    info.path = documentPath;
    info.time = QDateTime::currentDateTimeUtc();
    // A fixed number, so the copy does not name the test process as its writer.
    info.pid = 1;
    writeFileBytes(lock->copyPath(), recovery::encodeCopy(info, rtf));
    return lock->copyPath();
}

// Requests add up over a test until clearRequests(), so the sizes compared below are running
// totals, not the number since the last step.
std::vector<ScriptedDialogService::Request> choices(const ScriptedDialogService &dialogs)
{
    return dialogs.requestsOf(Kind::Choice);
}

} // namespace

TEST_F(Guard, CopyIsWrittenAfterTypingAndRemovedBySave)
{
    const QString path = tempPath(QStringLiteral("doc.rtf"));
    writeFileBytes(path, "{\\rtf1\\ansi abc\\par}");
    TQuillora &w = createWindow({path});
    // Attached before the typing, so that no written() signal can be missed.
    QSignalSpy written(&w.guard().recoveryCopy(), &RecoveryCopy::written);
    type(w, QStringLiteral("漢字"));
    // The copy is taken only after a pause in typing; five pauses leave room for a slow machine.
    ASSERT_TRUE(written.wait(RecoveryCopy::kPauseMs * 5));
    const QString copyPath = w.guard().recoveryCopy().copyPath();
    EXPECT_TRUE(copyPath.startsWith(tempPath(QStringLiteral("state/quillora/recovery/"))));
    const auto copy = recovery::decodeCopy(readFileBytes(copyPath));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->info.path, path);
    // The window runs inside the test process, so the pid in the copy is the test's own.
    EXPECT_EQ(copy->info.pid, QCoreApplication::applicationPid());

    // Nobody else touched the file, so Save goes straight through: the text is on disk, the copy
    // has served its purpose, and no choice was put to the user.
    w.action(QStringLiteral("Save1"))->trigger();
    EXPECT_FALSE(QFile::exists(copyPath));
    EXPECT_TRUE(choices(m_dialogs).empty());
}

TEST_F(Guard, OpeningALargeTextFileLeavesNoCopy)
{
    // Large enough that the lines after the first screen come in as a second change.
    const QString path = tempPath(QStringLiteral("big.txt"));
    // 8000 lines of 37 bytes each, 296000 bytes in all.
    writeFileBytes(path, QByteArray("0123456789abcdefghijklmnopqrstuvwxyz\n").repeated(8000));
    TQuillora &w = createWindow({path});
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Each of the 8000 line ends closes a block and an empty block follows the last one, which
    // makes 8001. Reaching that number means loading is complete.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Memo1->document()->blockCount() == 8001; }, 30000));
    EXPECT_FALSE(w.Memo1->modified());
    // The spy sees only what is written from here on; writtenCount() below also covers a copy
    // taken while the text was still coming in.
    QSignalSpy written(&w.guard().recoveryCopy(), &RecoveryCopy::written);
    EXPECT_FALSE(written.wait(RecoveryCopy::kPauseMs * 2));
    EXPECT_EQ(w.guard().recoveryCopy().writtenCount(), 0);
}

TEST_F(Guard, StartOffersCopiesOfEditorsThatAreGone)
{
    const QString state = tempPath(QStringLiteral("state/quillora"));
    const QString path = tempPath(QStringLiteral("手紙.rtf"));
    // The four escaped bytes are 手紙 in code page 932. \fs counts half points, so \fs28 is the 14
    // that the toolbar has to show after the restore.
    const QString copyPath = leaveCopy(state, path, "{\\rtf1\\ansi\\ansicpg932 \\fs28 \\'8e\\'e8\\'8e\\'86\\par}");

    // Later: nothing changes, the copy stays.
    m_dialogs.answerChoice(QStringLiteral("後で"));
    // The offer is made while the window is being created, so its answer has to be queued before
    // this call.
    createWindow();
    ASSERT_EQ(choices(m_dialogs).size(), 1u);
    const auto offer = choices(m_dialogs)[0];
    EXPECT_TRUE(offer.text.contains(path)) << offer.text.toStdString();
    EXPECT_EQ(offer.choices, (QStringList{QStringLiteral("復元"), QStringLiteral("破棄"), QStringLiteral("後で")}));
    EXPECT_EQ(m_window->CurFileName.toStdString(), "無題");
    EXPECT_TRUE(QFile::exists(copyPath));

    // Restore: the text under its own name, modified; the copy is this editor's now.
    m_dialogs.clearRequests();
    m_dialogs.answerChoice(QStringLiteral("復元"));
    TQuillora &w = createWindow();
    EXPECT_EQ(w.Memo1->document()->toPlainText().toStdString(), "手紙");
    EXPECT_EQ(w.CurFileName, path);
    EXPECT_TRUE(w.Memo1->modified());
    // The restored text goes on using the slot it came from. A second slot would leave the old
    // copy behind to be offered again.
    EXPECT_EQ(w.guard().recoveryCopy().copyPath(), copyPath);
    EXPECT_EQ(w.FontSize->text(), QStringLiteral("14")) << "the toolbar shows the restored text at the caret";

    // A window closed with the user's answer takes its copy away.
    m_dialogs.answerMessage(MessageAnswer::No);
    // The restored text is unsaved, so closing asks about it. No is a decision by the user, unlike
    // a crash, and therefore ends the copy's life too.
    w.close();
    EXPECT_FALSE(QFile::exists(copyPath));
    m_dialogs.clearRequests();
    createWindow();
    EXPECT_TRUE(choices(m_dialogs).empty());
}

TEST_F(Guard, DiscardedCopyIsGoneAndAnotherDocumentsCopyWaits)
{
    const QString state = tempPath(QStringLiteral("state/quillora"));
    const QString mine = tempPath(QStringLiteral("mine.rtf"));
    writeFileBytes(mine, "{\\rtf1\\ansi disk\\par}");
    const QString other = leaveCopy(state, tempPath(QStringLiteral("other.rtf")), "{\\rtf1 other}");
    // Same document path as the file on disk but different text, so the text in the window tells
    // which of the two was loaded.
    const QString own = leaveCopy(state, mine, "{\\rtf1\\ansi copy\\par}");
    // Started with a document, only that document's copy is offered.
    m_dialogs.answerChoice(QStringLiteral("破棄"));
    TQuillora &w = createWindow({mine});
    ASSERT_EQ(choices(m_dialogs).size(), 1u);
    EXPECT_TRUE(choices(m_dialogs)[0].text.contains(mine));
    EXPECT_FALSE(QFile::exists(own));
    // Skipped without a question and left in place, so a later start can still offer it.
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_EQ(w.Memo1->document()->toPlainText().toStdString(), "disk");
    EXPECT_FALSE(w.Memo1->modified());
}

TEST_F(Guard, ChangedFileOffersReloadAndSaveAsksBeforeOverwriting)
{
    const QString path = tempPath(QStringLiteral("doc.rtf"));
    writeFileBytes(path, "{\\rtf1\\ansi mine\\par}");
    TQuillora &w = createWindow({path});
    // Makes the document differ from the file before the other program writes, so both sides have
    // something to lose.
    type(w, QStringLiteral("x"));
    const QByteArray theirs = "{\\rtf1\\ansi theirs\\par}";
    writeFileBytes(path, theirs);
    // Queued before the event loop runs again; the notice about the changed file comes up inside
    // the wait below.
    m_dialogs.answerChoice(QStringLiteral("無視"));
    // QTRY keeps the event loop turning until the condition holds, for at most 20 seconds. The
    // size_t cast is there because the macro compares two values of one type.
    QTRY_COMPARE_WITH_TIMEOUT(choices(m_dialogs).size(), size_t(1), 20000);
    EXPECT_EQ(choices(m_dialogs)[0].choices, (QStringList{QStringLiteral("再読み込み"), QStringLiteral("無視")}));

    // Ignoring the notice does not settle the matter: Save has to ask again, and cancelling must
    // leave both the other program's bytes and the modified flag alone.
    m_dialogs.answerChoice(QStringLiteral("キャンセル"));
    w.action(QStringLiteral("Save1"))->trigger();
    ASSERT_EQ(choices(m_dialogs).size(), 2u);
    EXPECT_EQ(readFileBytes(path), theirs);
    EXPECT_TRUE(w.Memo1->modified());

    m_dialogs.answerChoice(QStringLiteral("上書き保存"));
    w.action(QStringLiteral("Save1"))->trigger();
    EXPECT_NE(readFileBytes(path), theirs);
    EXPECT_FALSE(w.Memo1->modified());
    // Saved, the file is ours again: the next Save asks nothing.
    type(w, QStringLiteral("y"));
    w.action(QStringLiteral("Save1"))->trigger();
    // Three in all: the notice, the cancelled Save and the confirmed one. The fourth would be a
    // question about the editor's own write.
    EXPECT_EQ(choices(m_dialogs).size(), 3u);
}

TEST_F(Guard, ReloadReadsTheOtherVersion)
{
    const QString path = tempPath(QStringLiteral("doc.rtf"));
    writeFileBytes(path, "{\\rtf1\\ansi mine\\par}");
    TQuillora &w = createWindow({path});
    // The answer is in place before the file changes, since the reload happens within the wait
    // that follows.
    m_dialogs.answerChoice(QStringLiteral("再読み込み"));
    writeFileBytes(path, "{\\rtf1\\ansi theirs\\par}");
    QTRY_COMPARE_WITH_TIMEOUT(w.Memo1->document()->toPlainText(), QStringLiteral("theirs"), 20000);
    EXPECT_FALSE(w.Memo1->modified());
    // After the reload the watch must take the new contents as its starting point, or the next
    // Save would ask about a change already read.
    EXPECT_FALSE(w.guard().diskWatch().changedSinceRead());
}

TEST_F(Guard, DeletedFileLeavesTheDocumentModified)
{
    const QString path = tempPath(QStringLiteral("doc.rtf"));
    writeFileBytes(path, "{\\rtf1\\ansi mine\\par}");
    TQuillora &w = createWindow({path});
    ASSERT_FALSE(w.Memo1->modified());
    ASSERT_TRUE(QFile::remove(path));
    // With its file gone the text exists only in the window, so the document has to count as
    // unsaved although nobody typed.
    QTRY_VERIFY_WITH_TIMEOUT(w.Memo1->modified(), 20000);
    EXPECT_EQ(w.Memo1->document()->toPlainText().toStdString(), "mine");
    EXPECT_TRUE(choices(m_dialogs).empty());
    // Save writes it back without asking.
    w.action(QStringLiteral("Save1"))->trigger();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(choices(m_dialogs).empty());
}

TEST_F(Guard, LogoutAsksAsClosingDoes)
{
    TQuillora &w = createWindow();
    SessionEnd session(w);
    type(w, QStringLiteral("未保存"));
    m_dialogs.answerMessage(MessageAnswer::Cancel);
    // The argument says whether the user may be asked. Cancel makes commitData return false, which
    // holds up the end of the session.
    EXPECT_FALSE(session.commitData(true));
    ASSERT_EQ(m_dialogs.requestsOf(Kind::Message).size(), 1u);
    EXPECT_EQ(m_dialogs.requestsOf(Kind::Message)[0].text.toStdString(), "無題  は更新されています。保存しますか？");

    // Not allowed to ask: the changes go into a recovery copy.
    EXPECT_TRUE(session.commitData(false));
    EXPECT_TRUE(QFile::exists(w.guard().recoveryCopy().copyPath()));
    // Still the one message from before, so no question was asked this time.
    EXPECT_EQ(m_dialogs.requestsOf(Kind::Message).size(), 1u);

    m_dialogs.answerMessage(MessageAnswer::No);
    EXPECT_TRUE(session.commitData(true));
    EXPECT_FALSE(QFile::exists(w.guard().recoveryCopy().copyPath()));
}

TEST_F(Guard, SecondWindowOnADocumentIsTold)
{
    const QString path = tempPath(QStringLiteral("doc.rtf"));
    writeFileBytes(path, "{\\rtf1\\ansi one\\par}");
    TQuillora &first = createWindow({path});
    Q_UNUSED(first);
    // Takes the first window out of the fixture, so that it stays open while createWindow fills
    // m_window with the second.
    auto keep = std::move(m_window);
    m_dialogs.answerChoice(QStringLiteral("ここでも開く"));
    TQuillora &second = createWindow({path});
    ASSERT_EQ(choices(m_dialogs).size(), 1u);
    EXPECT_TRUE(choices(m_dialogs)[0].text.startsWith(QStringLiteral("doc.rtf  は別の Quillora")));
    EXPECT_EQ(second.CurFileName, path);
    // The user chose to open the document here as well, so this window keeps it and does not hand
    // over to the first.
    EXPECT_FALSE(second.handedOver());
    // Both windows have to go before the next start, or the one left would still count as having
    // the document open.
    m_window.reset();
    keep.reset();
    // With the first one gone, nobody is told anything.
    m_dialogs.clearRequests();
    createWindow({path});
    EXPECT_TRUE(choices(m_dialogs).empty());
}
