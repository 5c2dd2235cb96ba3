/*
 * Checks documentio's loading and saving of text and RTF files against real files in a temporary
 * folder. A load case writes bytes or copies a sample, loads the file into a fresh QTextDocument
 * and compares its text; a save case fills a document through a cursor, saves it, then compares
 * the bytes on disk or loads them back. Failing cases expect an AppError, and some then look at
 * what was left behind. The last two tests need no files and work on the document in memory.
 */
#include "platform/documentio.h"

#include "platform/codec.h"
#include "platform/errors.h"

#include "support/readonlyfolder.h"
#include "support/testdata.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// A document holds at least one block, so an empty one gives a list with one empty string, not an
// empty list. A U+2028 line break stays inside its block's text, which lets the tests tell it from
// a paragraph end.
QStringList blockTexts(const QTextDocument &doc)
{
    QStringList texts;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        texts << block.text();
    return texts;
}

// Whether the current user can still create files in a folder without write permission (root can).
bool permissionsAreEnforced(const QString &folder)
{
    QFile probe(folder + QStringLiteral("/probe"));
    const bool created = probe.open(QIODevice::WriteOnly);
    if (created)
        probe.remove();
    return !created;
}

// googletest builds a new fixture object for each test, so a test starts with an empty folder of
// its own, which QTemporaryDir deletes when the fixture is destroyed.
class DocumentIoTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

TEST_F(DocumentIoTest, LoadsPlainTextInItsEncoding)
{
    // The byte order mark is written as a literal of its own because a hex escape takes in all hex
    // digits that follow, and the a of abc is one. In the mixed row CR LF counts as one line end,
    // so d, CR LF, CR LF, e gives one empty block between d and e.
    const struct {
        const char *name;
        QByteArray bytes;
        QStringList blocks;
    } cases[] = {
        {"Shift_JIS", "\x93\xfa\x96\x7b\x8c\xea\r\n\xb6\xc0\xb6\xc5\x95\x5c\r\n", {"日本語", "ｶﾀｶﾅ表", ""}},
        {"UTF-8", "日本語\né", {"日本語", "é"}},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" "abc 😀", {"abc 😀"}},
        {"ASCII", "plain", {"plain"}},
        {"mixed line ends", "a\r\nb\rc\nd\r\n\r\ne", {"a", "b", "c", "d", "", "e"}},
        {"not quite RTF", "{\\rt not rtf}", {"{\\rt not rtf}"}},
        {"empty", "", {""}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFileBytes(path("doc.txt"), c.bytes);
        QTextDocument doc;
        documentio::load(path("doc.txt"), doc);
        EXPECT_EQ(blockTexts(doc), c.blocks);
    }
}

TEST_F(DocumentIoTest, TakesMalformedUtf8ForShiftJis)
{
    const QByteArray cases[] = {
        "ok \xC0\xAF",          // overlong '/'
        "ok \xED\xA0\x80",      // a surrogate
        "ok \xF4\x90\x80\x80",  // beyond U+10FFFF
        "ok \xE3\x81",          // cut short
        "ok \xE3\x81\x82\x82",  // a stray continuation byte after a good character
    };
    for (const QByteArray &bytes : cases) {
        writeFileBytes(path("doc.txt"), bytes);
        QTextDocument doc;
        documentio::load(path("doc.txt"), doc);
        EXPECT_EQ(doc.toPlainText(), codec::fromCp932(bytes)) << bytes.toHex().toStdString();
    }
    // Well-formed sequences of four, three, two and three bytes. U+FFFF is a noncharacter but its
    // encoding is valid, so it must not push the file to Shift_JIS.
    writeFileBytes(path("doc.txt"), "\xF0\x9F\x98\x80 \xE3\x81\x82 \xC3\xA9 \xEF\xBF\xBF");
    QTextDocument doc;
    documentio::load(path("doc.txt"), doc);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("😀 あ é \uFFFF"));
}

TEST_F(DocumentIoTest, LoadsRtfWhateverTheFileIsCalled)
{
    QFile::copy(testDataPath("rtf/wordpad_ja.rtf"), path("document.txt"));
    QTextDocument doc;
    documentio::load(path("document.txt"), doc);
    EXPECT_EQ(blockTexts(doc).first(), QStringLiteral("これは太字です。"));
    QTextCursor cursor(&doc);
    // charFormat() describes the character before the cursor: position 4 is just after 太, the
    // fourth character.
    cursor.setPosition(4);
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
}

TEST_F(DocumentIoTest, ReportsFilesItCannotRead)
{
    QDir(m_dir.path()).mkdir("folder");
    writeFileBytes(path("locked.txt"), "secret");
    QFile::setPermissions(path("locked.txt"), QFileDevice::Permissions());
    const bool enforced = permissionsAreEnforced(m_dir.path() + "/folder") || !QFile(path("locked.txt")).open(QIODevice::ReadOnly);

    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {path("missing.rtf"), QStringLiteral("No such file or directory")},
        {path("folder"), QStringLiteral("directory")},
        {path("locked.txt"), QStringLiteral("Permission denied")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        if (c.path.endsWith("locked.txt") && !enforced)
            continue; // the superuser reads any file
        QTextDocument doc;
        // Text put in beforehand shows whether a failed load changed the document: load has to
        // fail before it clears or fills doc.
        QTextCursor(&doc).insertText(QStringLiteral("untouched"));
        try {
            documentio::load(c.path, doc);
            ADD_FAILURE() << "no error raised";
        } catch (const AppError &error) {
            EXPECT_TRUE(error.message().contains(c.path)) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(c.reason, Qt::CaseInsensitive)) << error.message().toStdString();
        }
        EXPECT_EQ(doc.toPlainText(), QStringLiteral("untouched"));
    }
}

TEST_F(DocumentIoTest, SavesPlainTextAsShiftJisWithCrLf)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText(QStringLiteral("日本語\tｶﾀｶﾅ\u2028line"));
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("second\u00A0x"));
    cursor.insertBlock();
    documentio::save(path("out.txt"), doc, true);
    // The line separator becomes CR LF and the no-break space a plain 20, while the tab stays. The
    // empty last block adds nothing but the CR LF before it.
    EXPECT_EQ(readFileBytes(path("out.txt")), QByteArray("\x93\xfa\x96\x7b\x8c\xea\t\xb6\xc0\xb6\xc5\r\nline\r\nsecond x\r\n"));

    QTextDocument back;
    documentio::load(path("out.txt"), back);
    // Three blocks went out and four come back, because the line separator was written as an
    // ordinary line end.
    EXPECT_EQ(blockTexts(back), (QStringList{"日本語\tｶﾀｶﾅ", "line", "second x", ""}));
}

TEST_F(DocumentIoTest, SavesPlainTextAsUtf8WhenShiftJisCannotHoldIt)
{
    QTextDocument doc;
    QTextCursor(&doc).insertText(QStringLiteral("顔 😀\n次"));
    documentio::save(path("out.txt"), doc, true);
    EXPECT_EQ(readFileBytes(path("out.txt")), QByteArray("\xEF\xBB\xBF") + QStringLiteral("顔 😀\r\n次").toUtf8());

    QTextDocument back;
    documentio::load(path("out.txt"), back);
    EXPECT_EQ(blockTexts(back), (QStringList{"顔 😀", "次"}));
}

TEST_F(DocumentIoTest, SavesRtfThatLoadsBack)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // ソ and 表 end in 5C in CP932, the byte that starts an RTF control word, and the emoji has no
    // CP932 code, so this text breaks a writer that does not escape them.
    cursor.insertText(QStringLiteral("ソ表 😀 "));
    cursor.insertText(QStringLiteral("太字"), bold);
    documentio::save(path("out.rtf"), doc, false);
    EXPECT_TRUE(readFileBytes(path("out.rtf")).startsWith("{\\rtf1\\ansi\\ansicpg932"));

    QTextDocument back;
    documentio::load(path("out.rtf"), back);
    EXPECT_EQ(back.toPlainText(), QStringLiteral("ソ表 😀 太字"));
    QTextCursor at(&back);
    // characterCount() includes the final paragraph separator, so one less is the end of the text:
    // 9 - 1 = 8, just after 字. The emoji counts as two.
    at.setPosition(back.characterCount() - 1);
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
}

TEST_F(DocumentIoTest, SaveIntoReadOnlyFolderWritesTheDocumentInPlace)
{
    QDir(m_dir.path()).mkdir("ro");
    const QString target = path("ro/doc.rtf");
    writeFileBytes(target, "old content");
    {
        ReadOnlyFolder readOnly(path("ro"));
        if (!readOnly.effective())
            GTEST_SKIP() << "this file system lets the superuser write into any folder (no chattr +i)";
        QTextDocument doc;
        QTextCursor(&doc).insertText(QStringLiteral("新しい本文"));
        // The second pass writes plain text over the RTF of the first under the same .rtf name,
        // and load has to tell them apart by content.
        for (const bool plain : {false, true}) {
            documentio::save(target, doc, plain);
            QTextDocument back;
            documentio::load(target, back);
            EXPECT_EQ(back.toPlainText(), QStringLiteral("新しい本文"));
        }
        // A new document cannot be created there.
        EXPECT_THROW(documentio::save(path("ro/new.rtf"), doc, false), AppError);
    }
    EXPECT_EQ(QDir(path("ro")).entryList(QDir::Files | QDir::Hidden), QStringList("doc.rtf"));
}

TEST_F(DocumentIoTest, FailedSaveKeepsTheOldFile)
{
    // A name at the file system's limit leaves no room for the temporary name the save goes
    // through, so the save fails whoever runs the test.
    const QString target = path(QString(250, QLatin1Char('d')));
    // 250 bytes fit in the 255 that common Linux file systems allow for a name, but six more do
    // not.
    writeFileBytes(target, "old content");
    QTextDocument doc;
    QTextCursor(&doc).insertText(QStringLiteral("new content"));
    for (const bool plain : {false, true}) {
        try {
            documentio::save(target, doc, plain);
            ADD_FAILURE() << "no error raised";
        } catch (const AppError &error) {
            EXPECT_TRUE(error.message().contains(target)) << error.message().toStdString();
        }
        EXPECT_EQ(readFileBytes(target), QByteArray("old content"));
    }
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(DocumentIoTest, SaveIntoMissingFolderFails)
{
    QTextDocument doc;
    EXPECT_THROW(documentio::save(path("no/such/folder/doc.rtf"), doc, false), AppError);
}

TEST(DocumentIoPlainText, WritesLinesWithCrLf)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText(QStringLiteral("a\u2028b\u00A0c"));
    cursor.insertText(QString(QChar(QChar::ObjectReplacementCharacter)));
    cursor.insertBlock();
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("d"));
    // The object placeholder U+FFFC is dropped, the block left empty becomes an empty line, and no
    // line end follows the last block.
    EXPECT_EQ(documentio::plainTextFrom(doc), QStringLiteral("a\r\nb c\r\n\r\nd"));

    QTextDocument empty;
    EXPECT_EQ(documentio::plainTextFrom(empty), QString());
}

TEST(DocumentIoPlainText, SetPlainTextCannotBeUndone)
{
    QTextDocument doc;
    QTextCursor(&doc).insertText(QStringLiteral("old"));
    documentio::setPlainText(doc, QStringLiteral("x\r\ny\rz\n"));
    EXPECT_EQ(blockTexts(doc), (QStringList{"x", "y", "z", ""}));
    // The undo history has to be empty while undo itself stays on for edits made later.
    EXPECT_FALSE(doc.isUndoAvailable());
    EXPECT_TRUE(doc.isUndoRedoEnabled());
}

} // namespace
