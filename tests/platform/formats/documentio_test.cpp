/*
 * Checks that documents survive the way from disk to QTextDocument and back. load picks RTF or
 * plain text by content and reports the TextEncoding it found, including the common line end;
 * passing that object to save gives an unchanged text file back byte for byte. Large text files
 * can be loaded in two steps, where load fills the document with the first part and leaves the
 * rest in a PendingText for appendPlainText or repeated appendPlainTextPart calls. Failure cases
 * expect an AppError, and several check that the document or file is untouched.
 */
#include "platform/formats/documentio.h"

#include "platform/base/errors.h"
#include "platform/encoding/codec.h"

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

// Shows which breaks are blocks, which toPlainText() does not: that turns both a U+2028 and a
// block end into a line feed, while here the former stays inside a string.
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

class DocumentIoTest : public ::testing::Test {
protected:
    // A fatal failure here makes googletest skip the test body, so no test runs with paths into a
    // folder that was not created.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

TEST_F(DocumentIoTest, LoadsPlainTextInItsEncoding)
{
    // doc.txt is written anew for each row. 95 5C is 表, whose second byte is also the backslash,
    // and a line end at the end of the file leaves an empty last block. The RTF-like row lacks the
    // f of the RTF signature, so it stays text.
    const struct {
        const char *name;
        QByteArray bytes;
        QStringList blocks;
    } cases[] = {
        {"Shift_JIS", "\x93\xfa\x96\x7b\x8c\xea\r\n\xb6\xc0\xb6\xc5\x95\x5c\r\n", {"日本語", "ｶﾀｶﾅ表", ""}},
        {"UTF-8", "日本語\né", {"日本語", "é"}},
        {"UTF-8 with BOM",
         "\xEF\xBB\xBF"
         "abc 😀",
         {"abc 😀"}},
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

// A large text file read in two parts, the first shown before the second is decoded, makes the
// same document as one read whole, whatever its encoding and line ends.
TEST_F(DocumentIoTest, ALargeTextFileReadInTwoPartsIsTheSameDocument)
{
    // Lines whose number divides by 3 end in LF and the others in CR LF, so the two ways of
    // loading must also agree on mixed line ends.
    QString text;
    for (int line = 0; text.size() < 300000; ++line)
        text += QStringLiteral("%1行目 ｶﾀｶﾅ 日本語の文書%2")
                    .arg(line)
                    .arg(line % 3 ? QStringLiteral("\r\n") : QStringLiteral("\n"));
    // The QString's units are copied in the machine's own byte order, so the FF FE mark is right
    // on a little-endian machine.
    const QByteArray utf16 = QByteArray("\xFF\xFE")
                             + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    // split says whether load is to leave a rest. UTF-16 is read whole, and so is the last row,
    // which keeps its CRs but has no LF.
    const struct {
        const char *name;
        QByteArray bytes;
        bool split;
    } cases[] = {
        {"Shift_JIS", codec::toCp932(text), true},
        {"Shift_JIS after a UTF-8 mark", "\xEF\xBB\xBF" + codec::toCp932(text), true},
        {"UTF-8", text.toUtf8(), true},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + text.toUtf8(), true},
        {"UTF-16", utf16, false},
        {"one long line", codec::toCp932(QString(text).remove(u'\n')), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFileBytes(path("big.txt"), c.bytes);
        QTextDocument whole, parts;
        codec::TextEncoding wholeEncoding, partsEncoding;
        // Without a PendingText argument load reads the whole file, which gives the document to
        // compare with.
        documentio::load(path("big.txt"), whole, &wholeEncoding);
        documentio::PendingText rest;
        documentio::load(path("big.txt"), parts, &partsEncoding, &rest);
        EXPECT_EQ(!rest.isEmpty(), c.split);
        if (c.split) {
            EXPECT_LT(parts.characterCount(), 100000);
        }
        // Also called for the rows that were not split, so an empty rest has to leave the document
        // as it is.
        documentio::appendPlainText(parts, rest);
        EXPECT_EQ(partsEncoding, wholeEncoding);
        EXPECT_EQ(parts.blockCount(), whole.blockCount());
        EXPECT_EQ(parts.toPlainText(), whole.toPlainText());
        EXPECT_FALSE(parts.isUndoAvailable());
    }
}

// The rest of a large text file added in small parts, each cut wherever a part's size ends,
// makes the document of the file read whole: every line end (CR LF, LF, CR, a line end right at
// a cut) kept as read, nothing to undo, the modified flag as it was, and the bytes let go.
TEST_F(DocumentIoTest, TheRestAddedInSmallPartsIsTheSameDocument)
{
    // The five line ends take turns. CR LF CR LF gives an empty line, and LF CR puts the two
    // characters in the order that is not a pair.
    QString text;
    for (int line = 0; text.size() < 300000; ++line) {
        const char *ends[] = {"\r\n", "\n", "\r", "\r\n\r\n", "\n\r"};
        text += QStringLiteral("%1行目 ｶﾀｶﾅ%2").arg(line).arg(QLatin1String(ends[line % 5]));
    }
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"Shift_JIS", codec::toCp932(text)},
        {"UTF-8", text.toUtf8()},
        {"line feeds only", QByteArray(300000, '\n')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFileBytes(path("parts.txt"), c.bytes);
        QTextDocument whole, parts;
        codec::TextEncoding encoding;
        documentio::load(path("parts.txt"), whole, &encoding);
        documentio::PendingText rest;
        documentio::load(path("parts.txt"), parts, nullptr, &rest);
        ASSERT_FALSE(rest.isEmpty());
        parts.setModified(true);
        // Limits of one and seven bytes can cut inside a multi-byte character or between CR and
        // LF. The last two sizes allow many bytes but one or three lines, so there the line limit
        // ends a part first.
        const struct {
            qsizetype bytes, lines;
        } sizes[] = {{1, 1000}, {7, 1000}, {4096, 1000}, {100000, 1}, {100000, 3}};
        for (const auto &size : sizes) {
            // Without the cap of 20 calls the first size would use up the rest and the other sizes
            // would not be tried.
            for (int i = 0; i < 20 && !rest.isEmpty(); ++i)
                documentio::appendPlainTextPart(parts, rest, size.bytes, size.lines);
        }
        // This loop ends only if a call takes something from the rest as long as there is one.
        while (!rest.isEmpty())
            documentio::appendPlainTextPart(parts, rest, 100000, 1000);
        // Zero capacity shows that the buffer was freed, not merely emptied.
        EXPECT_EQ(rest.bytes.capacity(), 0);
        EXPECT_EQ(blockTexts(parts), blockTexts(whole));
        // blockTexts does not show which line end a block had, so the written-out text is compared
        // as well.
        EXPECT_EQ(documentio::plainTextFrom(parts, true, encoding.lineEnd),
                  documentio::plainTextFrom(whole, true, encoding.lineEnd));
        EXPECT_FALSE(parts.isUndoAvailable());
        EXPECT_TRUE(parts.isModified());
    }
}

TEST_F(DocumentIoTest, TakesMalformedUtf8ForShiftJis)
{
    const QByteArray cases[] = {
        "ok \xC0\xAF",         // overlong '/'
        "ok \xED\xA0\x80",     // a surrogate
        "ok \xF4\x90\x80\x80", // beyond U+10FFFF
        "ok \xE3\x81",         // cut short
        "ok \xE3\x81\x82\x82", // a stray continuation byte after a good character
    };
    for (const QByteArray &bytes : cases) {
        writeFileBytes(path("doc.txt"), bytes);
        QTextDocument doc;
        documentio::load(path("doc.txt"), doc);
        // The expected text comes from the CP932 decoder itself, so the rows state which decoder
        // load must pick and not what the bytes look like in it.
        EXPECT_EQ(doc.toPlainText(), codec::fromCp932(bytes)) << bytes.toHex().toStdString();
    }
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
    cursor.setPosition(4);
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
}

TEST_F(DocumentIoTest, ReportsFilesItCannotRead)
{
    QDir(m_dir.path()).mkdir("folder");
    writeFileBytes(path("locked.txt"), "secret");
    QFile::setPermissions(path("locked.txt"), QFileDevice::Permissions());
    const bool enforced = permissionsAreEnforced(m_dir.path() + "/folder")
                          || !QFile(path("locked.txt")).open(QIODevice::ReadOnly);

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
    EXPECT_EQ(readFileBytes(path("out.txt")),
              QByteArray("\x93\xfa\x96\x7b\x8c\xea\t\xb6\xc0\xb6\xc5\r\nline\r\nsecond x\r\n"));

    QTextDocument back;
    documentio::load(path("out.txt"), back);
    EXPECT_EQ(blockTexts(back), (QStringList{"日本語\tｶﾀｶﾅ", "line", "second x", ""}));
}

TEST_F(DocumentIoTest, SavesPlainTextAsUtf8WhenShiftJisCannotHoldIt)
{
    QTextDocument doc;
    QTextCursor(&doc).insertText(QStringLiteral("顔 😀\n次"));
    documentio::save(path("out.txt"), doc, true);
    // 顔 and 次 would fit in CP932, but the one emoji moves the whole file to UTF-8 with a mark.
    EXPECT_EQ(readFileBytes(path("out.txt")), QByteArray("\xEF\xBB\xBF") + QStringLiteral("顔 😀\r\n次").toUtf8());

    QTextDocument back;
    documentio::load(path("out.txt"), back);
    EXPECT_EQ(blockTexts(back), (QStringList{"顔 😀", "次"}));
}

TEST_F(DocumentIoTest, PlainTextIsSavedBackByteForByteInItsEncoding)
{
    // In the odd-byte row FE FF 88 68 00 0D 00 0A is followed by a lone 62, which has to survive
    // although it is half a unit. The no-break space row must keep C2 A0, while a save without an
    // encoding writes a plain space.
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"Shift_JIS", "\x93\xfa\x96\x7b\x8c\xea\r\n\xb6\xc0\xb6\xc5\x95\x5c\r\n"},
        {"bytes that are not CP932", "a\x80 b\xA0\r\nc\xFD d\x85\x40 end\x81"},
        {"UTF-8 that CP932 could hold", "日本語 abc\r\né"},
        {"UTF-8 with a no-break space", "a\xC2\xA0"
                                        "b"},
        {"UTF-8 with BOM", "\xEF\xBB\xBF"
                           "表\r\n"},
        {"Shift_JIS after a stray BOM", "\xEF\xBB\xBF\x95\x5c\x80"},
        {"UTF-16LE", QByteArray("\xFF\xFE\x68\x88\r\0\n\0b\0", 10)},
        {"UTF-16BE with an odd last byte", QByteArray("\xFE\xFF\x88\x68\0\r\0\nb", 9)},
        {"half-width katakana that pair up as UTF-8", "\xC3\xBD OK"},
        {"LF", "one\ntwo\n"},
        {"CR", "one\rtwo\r\rthree"},
        {"mixed line ends", "a\r\nb\nc\rd\n\r\n"},
        {"EUC-JP", "\xC6\xFC\xCB\xDC\xB8\xEC\n\xA4\xA2\n"},
        {"ISO-2022-JP", "\x1B$BF|K\\8l\x1B(B\n"},
        {"UTF-16LE without a mark", QByteArray("a\0\n\0\x68\x88\r\0\n\0", 10)},
        {"characters with two codes", "\xEE\xEF\xED\x40\xFA\x58\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFileBytes(path("doc.txt"), c.bytes);
        QTextDocument doc;
        codec::TextEncoding encoding;
        ASSERT_EQ(documentio::load(path("doc.txt"), doc, &encoding), documentio::Format::PlainText);
        // The encoding from load goes into save, and getting an equal one back means the text did
        // not have to move to another charset.
        EXPECT_EQ(documentio::save(path("out.txt"), doc, true, encoding), encoding);
        EXPECT_EQ(readFileBytes(path("out.txt")).toHex(' ').toStdString(), c.bytes.toHex(' ').toStdString());
    }
}

TEST_F(DocumentIoTest, ACharacterItsEncodingCannotHoldMovesTheFileToUtf8)
{
    writeFileBytes(path("doc.txt"), "\x95\x5c\x80");
    QTextDocument doc;
    codec::TextEncoding encoding;
    documentio::load(path("doc.txt"), doc, &encoding);
    EXPECT_EQ(encoding, codec::kNewTextEncoding);
    // A new cursor stands at the start of the document, so the emoji comes before 表 in the
    // expected bytes.
    QTextCursor(&doc).insertText(QStringLiteral("😀"));
    // save returns the encoding it used, which here differs from the one passed in.
    EXPECT_EQ(documentio::save(path("doc.txt"), doc, true, encoding), codec::kFallbackEncoding);
    // The undecodable byte stays the same byte, so nothing is lost.
    EXPECT_EQ(readFileBytes(path("doc.txt")), QByteArray("\xEF\xBB\xBF\xF0\x9F\x98\x80\xE8\xA1\xA8\x80"));
    // A document read from RTF is a new text file when saved as text.
    writeFileBytes(path("doc.rtf"), "{\\rtf1\\ansi\\ansicpg932 \\'95\\'5c}");
    documentio::load(path("doc.rtf"), doc, &encoding);
    EXPECT_EQ(encoding, codec::kNewTextEncoding);
}

TEST_F(DocumentIoTest, SavesRtfThatLoadsBack)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("ソ表 😀 "));
    cursor.insertText(QStringLiteral("太字"), bold);
    documentio::save(path("out.rtf"), doc, false);
    EXPECT_TRUE(readFileBytes(path("out.rtf")).startsWith("{\\rtf1\\ansi\\ansicpg932"));

    QTextDocument back;
    documentio::load(path("out.rtf"), back);
    EXPECT_EQ(back.toPlainText(), QStringLiteral("ソ表 😀 太字"));
    QTextCursor at(&back);
    at.setPosition(back.characterCount() - 1);
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
}

TEST_F(DocumentIoTest, SaveIntoReadOnlyFolderWritesTheDocumentInPlace)
{
    QDir(m_dir.path()).mkdir("ro");
    const QString target = path("ro/doc.rtf");
    writeFileBytes(target, "old content");
    {
        // The inner braces end readOnly's lifetime before the folder is listed and before m_dir is
        // deleted.
        ReadOnlyFolder readOnly(path("ro"));
        if (!readOnly.effective())
            GTEST_SKIP() << "this file system lets the superuser write into any folder (no chattr +i)";
        QTextDocument doc;
        QTextCursor(&doc).insertText(QStringLiteral("新しい本文"));
        for (const bool plain : {false, true}) {
            documentio::save(target, doc, plain);
            QTextDocument back;
            documentio::load(target, back);
            EXPECT_EQ(back.toPlainText(), QStringLiteral("新しい本文"));
        }
        // A new document cannot be created there.
        EXPECT_THROW(documentio::save(path("ro/new.rtf"), doc, false), AppError);
    }
    // Hidden is in the filter so that a leftover temporary file with a leading dot would show up.
    EXPECT_EQ(QDir(path("ro")).entryList(QDir::Files | QDir::Hidden), QStringList("doc.rtf"));
}

TEST_F(DocumentIoTest, FailedSaveKeepsTheOldFile)
{
    // A name at the file system's limit leaves no room for the temporary name the save goes
    // through, so the save fails whoever runs the test.
    const QString target = path(QString(250, QLatin1Char('d')));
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
        // Checked after each format, so neither way of writing may truncate the target before the
        // save fails.
        EXPECT_EQ(readFileBytes(target), QByteArray("old content"));
    }
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(DocumentIoTest, SaveIntoMissingFolderFails)
{
    QTextDocument doc;
    // save does not create the folders on the way to the file.
    EXPECT_THROW(documentio::save(path("no/such/folder/doc.rtf"), doc, false), AppError);
}

TEST(DocumentIoPlainText, WritesLinesWithCrLf)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText(QStringLiteral("a\u2028b\u00A0c"));
    // Qt holds an embedded object such as an image in the text as U+FFFC; plainTextFrom leaves it
    // out.
    cursor.insertText(QString(QChar(QChar::ObjectReplacementCharacter)));
    cursor.insertBlock();
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("d"));
    EXPECT_EQ(documentio::plainTextFrom(doc), QStringLiteral("a\r\nb c\r\n\r\nd"));

    QTextDocument empty;
    // QString compares null and empty as equal, so this asks for no text, not for a null string.
    EXPECT_EQ(documentio::plainTextFrom(empty), QString());
}

TEST(DocumentIoPlainText, EachLineKeepsItsLineEndAndNewOnesTakeTheCommonOne)
{
    QTextDocument doc;
    const QString text = QStringLiteral("a\r\nb\nc\rd\ne");
    // LF occurs twice, CR LF and CR once each, so LF is the common one.
    const auto common = documentio::commonLineEnd(text);
    EXPECT_EQ(common, codec::TextEncoding::Lf);
    documentio::setPlainText(doc, text, common);
    EXPECT_EQ(blockTexts(doc), (QStringList{"a", "b", "c", "d", "e"}));
    // Four line ends of three kinds come back as they were, so the common one passed here does not
    // replace those read.
    EXPECT_EQ(documentio::plainTextFrom(doc, false, common), text);
    // A line added at the end, and one made by a line break inside a line, end in LF.
    QTextCursor cursor(&doc);
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("f\u2028g"));
    EXPECT_EQ(documentio::plainTextFrom(doc, false, common), text + QStringLiteral("\nf\ng"));
    // Two CR LF outnumber one LF. A text without a line end, as in the next check, falls back to
    // CR LF.
    EXPECT_EQ(documentio::commonLineEnd(u"x\r\ny\nz\r\n"), codec::TextEncoding::CrLf);
    EXPECT_EQ(documentio::commonLineEnd(u"x"), codec::TextEncoding::CrLf);
}

TEST(DocumentIoPlainText, SetPlainTextCannotBeUndone)
{
    QTextDocument doc;
    QTextCursor(&doc).insertText(QStringLiteral("old"));
    documentio::setPlainText(doc, QStringLiteral("x\r\ny\rz\n"));
    EXPECT_EQ(blockTexts(doc), (QStringList{"x", "y", "z", ""}));
    // Replacing the text leaves nothing to undo, not even the earlier insertion, yet undo must be
    // on for later edits.
    EXPECT_FALSE(doc.isUndoAvailable());
    EXPECT_TRUE(doc.isUndoRedoEnabled());
}

} // namespace
