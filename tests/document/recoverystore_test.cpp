/*
 * Tests how unsaved work is kept in recovery files, and how changes to an open file on disk are
 * noticed. A copy's description and its RTF are encoded into one file in a slot, whose lock marks
 * it as belonging to a running editor; a copy whose lock is free can be claimed by a later start.
 * RecoveryCopy writes such a file for a document after a pause, at once, or in steps when the
 * document is large. The tests that wait for a signal run the event loop while they wait.
 */
#include "document/diskwatch.h"
#include "document/recoverycopy.h"
#include "document/recoverystore.h"
#include "platform/formats/rtf/reader.h"
#include "support/testdata.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using recovery::CopyInfo;

// Whatever the path holds (blanks, line breaks, non-UTF-8 bytes) comes back as it went in.
TEST(RecoveryStore, CopiesReadBackWhatWasWritten)
{
    const QByteArray rtf = "{\\rtf1\\ansi \\'93\\'fa\\par}\n\n{after blank lines}";
    // Times must survive to the millisecond, as the 6 and the 999 check. They are given in UTC, so
    // the comparison does not depend on the machine's time zone.
    const CopyInfo cases[] = {
        {QStringLiteral("/home/u/手紙 2.rtf"), false, codec::kNewTextEncoding,
         QDateTime(QDate(2026, 12, 18), QTime(3, 4, 5, 6), Qt::UTC), 4242},
        {QStringLiteral("/tmp/two\nlines.txt"), true, codec::TextEncoding{codec::TextEncoding::Utf16Be, true, -1},
         QDateTime(QDate(2001, 1, 2), QTime(0, 0), Qt::UTC), 1},
        {QFile::decodeName("/tmp/bad-\xff\xfe.txt"), true, codec::TextEncoding{codec::TextEncoding::Utf8, false, -1},
         QDateTime(QDate(2030, 6, 1), QTime(23, 59, 59, 999), Qt::UTC), 7},
        {QString(), false, codec::kNewTextEncoding, QDateTime(QDate(2026, 1, 1), QTime(1, 2), Qt::UTC), 99},
        {QStringLiteral("/tmp/euc.txt"), true, codec::TextEncoding{codec::TextEncoding::EucJpMs, false, -1},
         QDateTime(QDate(2026, 1, 1), QTime(1, 2), Qt::UTC), 5},
        {QStringLiteral("/tmp/mail.txt"), true, codec::TextEncoding{codec::TextEncoding::Iso2022Jp, false, -1},
         QDateTime(QDate(2026, 1, 1), QTime(1, 2), Qt::UTC), 6},
    };
    for (const CopyInfo &info : cases) {
        const std::optional<recovery::DecodedCopy> back = recovery::decodeCopy(recovery::encodeCopy(info, rtf));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->info, info) << info.path.toStdString();
        EXPECT_EQ(back->rtf, rtf);
    }
    // Bytes that are no encoded copy give an empty optional, not a copy with default values.
    EXPECT_FALSE(recovery::decodeCopy("{\\rtf1 not a copy}"));
}

TEST(RecoveryStore, OnlyCopiesOfEditorsThatAreGoneAreClaimedAndEachOnlyOnce)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("recovery"));
    CopyInfo info;
    info.time = QDateTime::currentDateTimeUtc();
    // A running editor's copy: its slot stays locked.
    std::unique_ptr<recovery::CopyLock> running = recovery::createSlot(folder);
    // This lock lives to the end of the test, so each claim below must pass over its copy. All the
    // locks are in one process here, so they have to exclude each other within a process too.
    ASSERT_TRUE(running);
    writeFileBytes(running->copyPath(), recovery::encodeCopy(info, "{\\rtf1 running}"));
    // A copy whose editor is gone: its slot was let go without removing the files.
    QString orphanPath;
    {
        // Leaving the block destroys the lock, which frees the slot; without discard() the copy
        // stays on disk.
        std::unique_ptr<recovery::CopyLock> gone = recovery::createSlot(folder);
        orphanPath = gone->copyPath();
        writeFileBytes(orphanPath, recovery::encodeCopy(info, "{\\rtf1 gone}"));
    }
    // Claims keep their slots locked for as long as they live, so this vector must still hold them
    // when the next call looks.
    std::vector<recovery::Claim> first = recovery::claimOrphans(folder);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].copy.rtf, "{\\rtf1 gone}");
    // Another editor starting meanwhile finds nothing to take.
    EXPECT_TRUE(recovery::claimOrphans(folder).empty());
    // Let go undecided, the copy is there for the next start.
    first.clear();
    EXPECT_TRUE(QFile::exists(orphanPath));
    std::vector<recovery::Claim> again = recovery::claimOrphans(folder);
    ASSERT_EQ(again.size(), 1u);
    again[0].lock->discard();
    EXPECT_FALSE(QFile::exists(orphanPath));
    EXPECT_TRUE(recovery::claimOrphans(folder).empty());
}

// The copy follows the document a pause after a change, and goes when the document is saved.
TEST(RecoveryCopy, WrittenAfterAPauseAndRemovedOnSave)
{
    QTemporaryDir dir;
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("あいう"));
    RecoveryCopy copy(
        dir.filePath(QStringLiteral("recovery")), [&doc] { return &doc; },
        [] {
            CopyInfo info;
            info.path = QStringLiteral("/docs/a.rtf");
            info.time = QDateTime::currentDateTimeUtc();
            return info;
        });
    // The spy has to be connected before the change is noted, or it could miss the signal.
    QSignalSpy written(&copy, &RecoveryCopy::written);
    copy.noteChange();
    ASSERT_TRUE(written.wait(RecoveryCopy::kPauseMs * 5));
    const std::optional<recovery::DecodedCopy> onDisk = recovery::decodeCopy(readFileBytes(copy.copyPath()));
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->info.path.toStdString(), "/docs/a.rtf");
    QTextDocument back;
    ASSERT_TRUE(rtf::read(onDisk->rtf, back));
    EXPECT_EQ(back.toPlainText().toStdString(), "あいう");

    copy.remove();
    EXPECT_FALSE(QFile::exists(copy.copyPath()));
    // Written at once, on this thread, when the process is about to end.
    doc.setPlainText(QStringLiteral("えお"));
    // No event loop runs between this call and the check, so the file must be there on return.
    EXPECT_TRUE(copy.writeNow());
    EXPECT_TRUE(QFile::exists(copy.copyPath()));
    copy.remove();
    EXPECT_FALSE(QFile::exists(copy.copyPath()));
}

// A large document is taken in steps; an edit in the part already taken is in the copy too.
TEST(RecoveryCopy, LargeDocumentsAreTakenInStepsThatFollowEdits)
{
    QTemporaryDir dir;
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (int i = 0; i < 50000; ++i) {
        if (i > 0)
            cursor.insertBlock();
        cursor.insertText(QStringLiteral("段落%1 ").arg(i));
        cursor.insertText(QStringLiteral("太字"), bold);
    }
    // Makes sure the document is too large to be cloned whole, or the steps would not be tested at
    // all.
    ASSERT_GT(doc.characterCount(), RecoveryCopy::kWholeCloneLimit);
    RecoveryCopy copy(
        dir.filePath(QStringLiteral("recovery")), [&doc] { return &doc; },
        [] {
            CopyInfo info;
            info.time = QDateTime::currentDateTimeUtc();
            return info;
        });
    QSignalSpy written(&copy, &RecoveryCopy::written);
    copy.copyNow();
    // After the first step, before the second.
    QTimer::singleShot(0, &doc, [&doc] {
        QTextCursor(&doc).insertText(QStringLiteral("先頭に追加"));
        // A new paragraph and a joined one in the part already taken.
        QTextCursor second(doc.findBlockByNumber(1));
        second.insertText(QStringLiteral("分割"));
        second.insertBlock();
        // After the split, old paragraph 2 is block 3; deleting the paragraph end before it joins
        // it to old paragraph 1. One split and one join leave the numbers of later blocks
        // unchanged.
        QTextCursor join(doc.findBlockByNumber(3));
        join.deletePreviousChar();
        QTextCursor end(&doc);
        end.movePosition(QTextCursor::End);
        end.insertText(QStringLiteral("末尾に追加"));
    });
    ASSERT_TRUE(written.wait(120000));
    ASSERT_TRUE(doc.toPlainText().startsWith(QStringLiteral("先頭に追加")));
    const std::optional<recovery::DecodedCopy> onDisk = recovery::decodeCopy(readFileBytes(copy.copyPath()));
    ASSERT_TRUE(onDisk);
    QTextDocument back;
    ASSERT_TRUE(rtf::read(onDisk->rtf, back));
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());
    // Block 7 lies past the split and the join, so it still ends in the bold word. charFormat()
    // gives the format of the character before the cursor, hence the move to the end of the block.
    QTextCursor inBold(back.findBlockByNumber(7));
    inBold.movePosition(QTextCursor::EndOfBlock);
    EXPECT_EQ(inBold.charFormat().fontWeight(), QFont::Bold);
}

TEST(DiskWatch, ReportsAChangedReplacedOrRemovedFileOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.rtf"));
    writeFileBytes(path, "one");
    DiskWatch watch;
    watch.setFile(path);
    QSignalSpy changed(&watch, &DiskWatch::changedOnDisk);
    QSignalSpy removed(&watch, &DiskWatch::removedOnDisk);
    EXPECT_FALSE(watch.changedSinceRead());

    writeFileBytes(path, "two, longer");
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 20000);
    EXPECT_TRUE(watch.changedSinceRead());
    // Setting the same file again takes its present state as the new base, so the change just
    // reported no longer counts.
    watch.setFile(path);
    EXPECT_FALSE(watch.changedSinceRead());

    // Replaced by another file of the same size, as atomic saves do.
    const QString other = dir.filePath(QStringLiteral("other"));
    // Both texts are 11 bytes long, so the size alone cannot give the change away.
    writeFileBytes(other, "two, LONGER");
    // QFile::rename does not overwrite, so the old file goes first. The path is missing for a
    // moment, and the single removal counted at the end shows that this gap is not reported.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(other, path));
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 2, 20000);

    ASSERT_TRUE(QFile::remove(path));
    QTRY_COMPARE_WITH_TIMEOUT(removed.count(), 1, 20000);
    // Checking again once the file is known to be gone must neither report it a second time nor
    // count the removal as a change.
    watch.check();
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(changed.count(), 2);
}

} // namespace
