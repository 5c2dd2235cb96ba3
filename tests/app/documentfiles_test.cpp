/*
 * Drives the main window through opening, saving, closing and starting further instances, and
 * compares the results with the bytes on disk, the recent list in the store and the messages
 * shown. Answers for the dialogs are queued in m_dialogs before the action that asks for them, and
 * the requests it recorded are read afterwards. A path given to createWindow is opened as the
 * document, with the .qls file of the same base name as its settings. OpenCommand puts an echo
 * program in the editor's place, so its tests see which arguments a new process receives.
 */
#include "mainwindowfixture.h"

#include "app/tquillora.h"
#include "platform/base/filenames.h"
#include "platform/desktop/appwindow.h"
#include "platform/formats/documentio.h"
#include "platform/storage/registry.h"
#include "platform/text/richedit.h"
#include "settings/settingsfile.h"
#include "support/argvecho.h"
#include "support/injectedfaults.h"
#include "support/inputmethod.h"
#include "support/readonlyfolder.h"
#include "support/testdata.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using Documents = MainWindowFixture;
using Kind = ScriptedDialogService::Request::Kind;

namespace {
// Opens the store anew on each call, so a check sees what was written and not what the window
// holds in memory. Entries count from 1, and File_1 is where the tests expect the file opened or
// saved last.
QString histry(const QString &registry, int entry)
{
    return RegistryStore(registry).readString(QStringLiteral("Software\\pimko\\Quillora\\histry"),
                                              QStringLiteral("File_%1").arg(entry));
}

// Inserts at the editor's cursor without key events. textCursor() returns a copy, but an insertion
// through it changes the document itself. After a load the cursor stands at the start, so the text
// goes in front unless a test moves the cursor first.
void type(TQuillora &w, const QString &text)
{
    w.Memo1->textCursor().insertText(text);
}
} // namespace

// Save has no name to write to here and falls through to the Save As dialog, where std::nullopt
// stands for Cancel. The document stays untitled and modified, yet the settings file 無題.qls is
// written all the same.
TEST_F(Documents, SaveOfAnUntitledDocumentWithSaveAsCancelled)
{
    TQuillora &w = createWindow();
    type(w, QStringLiteral("下書き"));
    m_dialogs.answerSaveFile(std::nullopt);
    w.action(QStringLiteral("Save1"))->trigger();
    EXPECT_EQ(m_dialogs.requestsOf(Kind::SaveFile).size(), 1u);
    EXPECT_EQ(m_dialogs.requestsOf(Kind::SaveFile).front().file.fileName, QStringLiteral("無題.rtf"));
    EXPECT_EQ(w.CurFileName, QStringLiteral("無題"));
    EXPECT_TRUE(w.Memo1->modified());
    EXPECT_EQ(w.DefFileName, QStringLiteral("無題.rtf")); // the name the dialog's box started with
    EXPECT_TRUE(QFile::exists(tempPath(QStringLiteral("無題.qls"))));
    EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("無題.rtf"))));
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_TRUE(m_dialogs.errors().isEmpty());
}

// The file is Rich Text only when type 1 is chosen and the name ends in .rtf, in either letter
// case. A name without an ending gets one from the type: "c" with type 1 becomes c.rtf, "d" with
// type 2 becomes d.txt. An ending that was typed is kept, so "b.rtf" with type 2 holds plain text
// under that name, and so does "f.doc" with type 1.
TEST_F(Documents, SaveAsTypeAndEndingDecideTheFormat)
{
    struct Case {
        const char16_t *typed;
        int type;
        const char16_t *file;
        bool plain;
    };
    const Case cases[] = {
        {u"a.txt", 1, u"a.txt", true}, {u"b.rtf", 2, u"b.rtf", true},  {u"c", 1, u"c.rtf", false},
        {u"d", 2, u"d.txt", true},     {u"E.RTF", 1, u"E.RTF", false}, {u"f.doc", 1, u"f.doc", true},
    };
    for (const Case &c : cases) {
        TQuillora &w = createWindow();
        type(w, QStringLiteral("本文 text"));
        m_dialogs.answerSaveFile(FileChoice{tempPath(QString::fromUtf16(c.typed)), c.type});
        w.SaveAs1Click();
        const QString file = tempPath(QString::fromUtf16(c.file));
        ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
        const QByteArray bytes = readFileBytes(file);
        // Judged by the opening bytes of the file, since b.rtf shows that the name does not tell
        // the format.
        EXPECT_EQ(bytes.startsWith("{\\rtf"), !c.plain) << file.toStdString();
        EXPECT_EQ(w.Memo1->plainTextMode(), c.plain);
        EXPECT_EQ(w.CurFileName, file);
        EXPECT_EQ(w.DefFileName, file);
        EXPECT_FALSE(w.Memo1->modified());
        EXPECT_EQ(w.windowTitle(), QString::fromUtf16(c.file) + QStringLiteral("  -  ぱるもん Quillora"));
        EXPECT_TRUE(QFile::exists(settingsFileNameFor(file))) << file.toStdString();
        EXPECT_EQ(histry(registryPath(), 1), file);
    }
    const auto requests = m_dialogs.requestsOf(Kind::SaveFile);
    // The order of the pairs gives the type numbers used in the table: the first, *.rtf, is type 1
    // and the second, *.txt, is type 2.
    EXPECT_EQ(requests.front().file.filter, QStringLiteral("ﾘｯﾁﾃｷｽﾄ形式(*.rtf)|*.rtf|ﾃｷｽﾄﾌｧｲﾙ(*.txt)|*.txt"));
    EXPECT_TRUE(requests.front().file.promptOverwrite);
}

TEST_F(Documents, PlainTextDocumentIsShownAsTextAndSavedBackAsText)
{
    const QString path = tempPath(QStringLiteral("Memo.TXT"));
    // Both characters end in the byte 0x5C, which is a backslash in ASCII, so a reader going byte
    // by byte would split them. The line end is CR LF on disk and a single \n in the editor, and
    // the save has to turn it back without adding one after "second".
    writeFileBytes(path, QByteArray("\x95\x5C\x83\x5C line\r\nsecond"));
    TQuillora &w = createWindow({path});
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("表ソ line\nsecond"));
    EXPECT_EQ(w.CurFileName, path); // the letter case is kept
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Memo.TXT  -  ぱるもん Quillora"));
    EXPECT_EQ(ApplicationWindow::instance().title(), QStringLiteral("Memo.TXT"));
    EXPECT_EQ(histry(registryPath(), 1), path);
    EXPECT_FALSE(w.Memo1->modified());
    w.Save1Click();
    EXPECT_EQ(readFileBytes(path), QByteArray("\x95\x5C\x83\x5C line\r\nsecond"));
}

TEST_F(Documents, TextSavedAsTextKeepsTheEncodingItWasReadIn)
{
    // UTF-16 with its byte-order mark, edited and saved as text again: still UTF-16, and the
    // Shift_JIS-only reading of it (mojibake) never happens.
    const QString path = tempPath(QStringLiteral("utf16.txt"));
    // The length is given because the text contains zero bytes, at which a plain C string would
    // end. Two bytes of mark, four for the two characters and four for CR and LF make 10.
    writeFileBytes(path, QByteArray("\xFF\xFE\x68\x88\x3A\x79\r\0\n\0", 10));
    TQuillora &w = createWindow({path});
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("表示\n"));
    // Without this the x would go in front of the first character, and the bytes below expect it
    // at the end.
    w.Memo1->moveCursor(QTextCursor::End);
    type(w, QStringLiteral("x"));
    m_dialogs.answerSaveFile(FileChoice{path, 2});
    w.SaveAs1Click();
    EXPECT_EQ(readFileBytes(path), QByteArray("\xFF\xFE\x68\x88\x3A\x79\r\0\n\0x\0", 12));
    // UTF-16 holds every character: the next save is UTF-16 too.
    type(w, QStringLiteral("😀"));
    w.Save1Click();
    // The emoji lies above U+FFFF and takes a surrogate pair, D83D DE00, written low byte first as
    // 3D D8 00 DE: 12 bytes become 16.
    EXPECT_EQ(readFileBytes(path), QByteArray("\xFF\xFE\x68\x88\x3A\x79\r\0\n\0x\0\x3D\xD8\x00\xDE", 16));
    EXPECT_TRUE(m_dialogs.errors().isEmpty());
}

TEST_F(Documents, MissingDocumentIsReportedAndTheWindowStaysUntitled)
{
    TQuillora &w = createWindow({tempPath(QStringLiteral("gone.rtf"))});
    ASSERT_EQ(m_dialogs.errors().size(), 1);
    EXPECT_TRUE(m_dialogs.errors().constFirst().contains(QStringLiteral("gone.rtf")));
    EXPECT_EQ(w.CurFileName, QStringLiteral("無題"));
    // A document that did not open must not enter the recent list.
    EXPECT_TRUE(histry(registryPath(), 1).isEmpty());
    EXPECT_TRUE(w.Timer1->isActive());
}

// A settings file beside the document that links elsewhere (archives and git keep links) is
// neither read nor followed: open and close leave the file it names byte for byte.
TEST_F(Documents, SettingsFileLinkIsNeitherReadNorFollowed)
{
    QDir(m_dir.path()).mkpath(QStringLiteral("precious"));
    QDir(m_dir.path()).mkpath(QStringLiteral("letters"));
    QByteArray thesis = readFileBytes(testDataPath(QStringLiteral("settings/default.qls")));
    // The values stand one to a line without names, so the line to change is found by its
    // neighbours: the third 1 before 0, 10 and 101 becomes 5. The tests below use the same
    // replacement whenever they need settings that can be told from the default.
    thesis.replace("\r\n1\r\n1\r\n1\r\n0\r\n10\r\n101", "\r\n1\r\n1\r\n5\r\n0\r\n10\r\n101"); // SaverTime 5
    const QString thesisPath = tempPath(QStringLiteral("precious/thesis.txt"));
    writeFileBytes(thesisPath, thesis);
    const QString path = tempPath(QStringLiteral("letters/letter.rtf"));
    writeFileBytes(path, "{\\rtf1\\ansi hello}");
    const QString link = tempPath(QStringLiteral("letters/letter.qls"));
    // The target is relative to the folder holding the link, so from letters it leads up and into
    // precious.
    ASSERT_TRUE(QFile::link(QStringLiteral("../precious/thesis.txt"), link));
    {
        TQuillora &w = createWindow({path});
        w.show();
        EXPECT_NE(w.Settings.SaverTime, QStringLiteral("5"));
        EXPECT_TRUE(w.close());
        // Destroys the window, so whatever it writes on its way out is on disk before the files
        // are compared. The reference w is dead from here on, which is why it lives in a block of
        // its own.
        m_window.reset();
    }
    EXPECT_TRUE(m_dialogs.errors().isEmpty()) << m_dialogs.errors().join(u'\n').toStdString();
    EXPECT_EQ(readFileBytes(thesisPath), thesis);
    EXPECT_FALSE(QFileInfo(link).isSymLink()); // the link itself was replaced by the settings
    EXPECT_TRUE(QFileInfo(link).isFile());
}

// Special files as the document are refused with the "cannot open" message at once (a FIFO
// would block in open, a device or a kernel file would never end); as the settings file they are
// passed over and the document opens.
TEST_F(Documents, SpecialFilesAreRefusedNotWaitedFor)
{
    const QString fifo = tempPath(QStringLiteral("pipe.rtf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The kernel reports /proc/self/status as a regular file of size 0, so the file type by itself
    // would not be enough to refuse it.
    for (const QString &path : {fifo, QStringLiteral("/dev/zero"), QStringLiteral("/proc/self/status")}) {
        SCOPED_TRACE(path.toStdString());
        // Each path must cause exactly one error of its own, so the messages of the round before
        // are dropped first.
        m_dialogs.clearRequests();
        TQuillora &w = createWindow({path});
        ASSERT_EQ(m_dialogs.errors().size(), 1);
        EXPECT_TRUE(m_dialogs.errors().constFirst().contains(path + QStringLiteral(" を開けません")));
        EXPECT_TRUE(m_dialogs.errors().constFirst().contains(QStringLiteral("通常のファイルではありません")));
        EXPECT_EQ(w.CurFileName, QStringLiteral("無題"));
    }

    const QString path = tempPath(QStringLiteral("letter.rtf"));
    writeFileBytes(path, "{\\rtf1\\ansi hello}");
    // Now the pipe stands where the settings file would be. Nobody writes to it, so an ordinary
    // open for reading would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(tempPath(QStringLiteral("letter.qls"))).constData(), 0600), 0);
    m_dialogs.clearRequests();
    TQuillora &w = createWindow({path});
    EXPECT_TRUE(m_dialogs.errors().isEmpty());
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("hello"));
}

// A document larger than this computer's memory could hold is refused, by its size, before a
// byte of it is read (a sparse file: nothing is on the disk).
TEST_F(Documents, DocumentTooLargeForMemoryIsRefusedNamingItsSize)
{
    const QString path = tempPath(QStringLiteral("huge.txt"));
    {
        QFile huge(path);
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        // 1 << 40 is 1,099,511,627,776, the number the message must show in groups of three. The
        // shift needs qint64, as an int has too few bits for it.
        ASSERT_TRUE(huge.resize(qint64(1) << 40));
    }
    TQuillora &w = createWindow({path});
    ASSERT_EQ(m_dialogs.errors().size(), 1);
    EXPECT_TRUE(m_dialogs.errors().constFirst().contains(QStringLiteral("1,099,511,627,776 バイト")))
        << m_dialogs.errors().constFirst().toStdString();
    EXPECT_EQ(w.CurFileName, QStringLiteral("無題"));
}

// The per-user store cannot be written (its folder is a file, as with a read-only home): the
// failure is reported, and the document still opens with its own settings, which closing keeps.
TEST_F(Documents, UnwritableRegistryKeepsTheDocumentsSettings)
{
    // A file where a folder is needed stops the superuser as well, whom missing write permission
    // would not.
    writeFileBytes(tempPath(QStringLiteral("config")), "not a folder");
    const QString path = tempPath(QStringLiteral("letter.rtf"));
    writeFileBytes(path, "{\\rtf1\\ansi hello}");
    QByteArray qls = readFileBytes(testDataPath(QStringLiteral("settings/default.qls")));
    qls.replace("\r\n1\r\n1\r\n1\r\n0\r\n10\r\n101", "\r\n1\r\n1\r\n5\r\n0\r\n10\r\n101"); // SaverTime 5
    const QString settings = tempPath(QStringLiteral("letter.qls"));
    writeFileBytes(settings, qls);
    {
        TQuillora &w = createWindow({path});
        ASSERT_EQ(m_dialogs.errors().size(), 1);
        // The value that could not be written is the document's entry in the recent list, and the
        // message names it.
        EXPECT_TRUE(m_dialogs.errors().constFirst().contains(QStringLiteral("File_1")))
            << m_dialogs.errors().constFirst().toStdString();
        EXPECT_EQ(w.CurFileName, path);
        EXPECT_EQ(w.Settings.SaverTime, QStringLiteral("5"));
        w.show();
        EXPECT_TRUE(w.close());
        m_window.reset();
    }
    const QList<QByteArray> lines = readFileBytes(settings).split('\n');
    const QList<QByteArray> before = qls.split('\n');
    // Compared first, so that a lost or added line shows up as such and not as a long list of
    // differences. Splitting at \n leaves the \r on each line, so the line endings are compared
    // too.
    ASSERT_EQ(lines.size(), before.size());
    EXPECT_EQ(lines.mid(4), before.mid(4)); // all but the window's place and size
}

// A document whose name is Shift_JIS bytes (from an old Japanese archive) opens, shows its name
// readably, and is saved with its settings under the same bytes.
TEST_F(Documents, NameThatIsNotUtf8IsKeptToTheByte)
{
    const QByteArray folder = QFile::encodeName(m_dir.path());
    const QByteArray document = folder + "/\x93\xfa\x96\x7b\x8c\xea.rtf"; // 日本語.rtf
    const QByteArray settings = folder + "/\x93\xfa\x96\x7b\x8c\xea.qls";
    // Goes through the system calls because QFile encodes its names as UTF-8 and could not produce
    // these bytes. An ASSERT needs a function returning void and leaves only this lambda, not the
    // test.
    auto writeRaw = [](const QByteArray &path, const QByteArray &bytes) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);
    };
    // Takes at most 65536 bytes in a single read, enough for these small files. A file that cannot
    // be opened or read gives an empty array, which fails the contains() checks of the callers.
    auto readRaw = [](const QByteArray &path) {
        QByteArray bytes(1 << 16, '\0');
        const int fd = ::open(path.constData(), O_RDONLY);
        if (fd < 0)
            return QByteArray();
        const ssize_t got = ::read(fd, bytes.data(), size_t(bytes.size()));
        ::close(fd);
        return bytes.left(got < 0 ? 0 : got);
    };
    writeRaw(document, "{\\rtf1\\ansi old}");
    QByteArray qls = readFileBytes(testDataPath(QStringLiteral("settings/default.qls")));
    qls.replace("\r\n1\r\n1\r\n1\r\n0\r\n10\r\n101", "\r\n1\r\n1\r\n5\r\n0\r\n10\r\n101"); // SaverTime 5
    writeRaw(settings, qls);

    // fromBytes packs the raw name into a QString from which the program can get the same bytes
    // back; decoding it as UTF-8 would lose them.
    TQuillora &w = createWindow({filenames::fromBytes(document)});
    EXPECT_TRUE(m_dialogs.errors().isEmpty()) << m_dialogs.errors().join(u'\n').toStdString();
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("old"));
    EXPECT_EQ(w.Settings.SaverTime, QStringLiteral("5"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("日本語.rtf  -  ぱるもん Quillora"));
    type(w, QStringLiteral("new "));
    w.action(QStringLiteral("Save1"))->trigger();
    EXPECT_TRUE(m_dialogs.errors().isEmpty()) << m_dialogs.errors().join(u'\n').toStdString();
    EXPECT_TRUE(readRaw(document).contains("new ")) << readRaw(document).toStdString();
    // The 5 read from the settings at the start must be in the file written by the save, which
    // shows that reading and writing both used the raw name.
    EXPECT_TRUE(readRaw(settings).contains("\r\n5\r\n"));
    // No stray copies beside them (listed as bytes: Qt cannot list such names).
    QList<QByteArray> files;
    if (DIR *listing = ::opendir(folder.constData())) {
        while (const dirent *entry = ::readdir(listing)) {
            // Folders are left out, so only the document, its settings and any leftover copy can
            // appear.
            if (entry->d_type == DT_REG)
                files << QByteArray(entry->d_name);
        }
        ::closedir(listing);
    }
    // readdir gives no fixed order. Sorted, the .qls name comes before the .rtf one, as in the
    // expected list, whose names are cut after the folder and its slash.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (QList<QByteArray>{settings.mid(folder.size() + 1), document.mid(folder.size() + 1)}));
    // Nor can the temporary folder remove them.
    ::unlink(document.constData());
    ::unlink(settings.constData());
}

TEST_F(Documents, LoadReadsTheSettingsFileAndResetsTheIdleCount)
{
    const QString path = tempPath(QStringLiteral("letter.rtf"));
    writeFileBytes(path, "{\\rtf1\\ansi hello}");
    QByteArray qls = readFileBytes(testDataPath(QStringLiteral("settings/default.qls")));
    qls.replace("\r\n1\r\n1\r\n1\r\n0\r\n10\r\n101", "\r\n1\r\n1\r\n5\r\n0\r\n10\r\n101"); // SaverTime 5
    writeFileBytes(tempPath(QStringLiteral("letter.qls")), qls);
    TQuillora &w = createWindow({path});
    EXPECT_EQ(w.Settings.SaverTime, QStringLiteral("5"));
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("hello"));
    EXPECT_EQ(w.Saver.IdleCount, 0);
}

TEST_F(Documents, FullDiskIsNamedAndKeepsTheOldFileTheFlagAndTheTitle)
{
    const QString path = tempPath(QStringLiteral("doc.rtf"));
    writeFileBytes(path, "{\\rtf1\\ansi old}");
    TQuillora &w = createWindow({path});
    type(w, QStringLiteral("new "));
    {
        // The disk fills after the first kilobyte of the save.
        InjectedFaults fullDisk({0, 1024, 0});
        // 4096 characters carry the save well past the 1024 bytes the injected disk accepts, so
        // the failure comes in the middle of the writing.
        type(w, QString(4096, QLatin1Char('x')));
        w.action(QStringLiteral("Save1"))->trigger();
    }
    ASSERT_EQ(m_dialogs.errors().size(), 1);
    EXPECT_TRUE(m_dialogs.errors().constFirst().contains(path));
    EXPECT_TRUE(m_dialogs.errors().constFirst().contains(QStringLiteral("ディスクの空き容量が足りません")))
        << m_dialogs.errors().constFirst().toStdString();
    EXPECT_TRUE(w.Memo1->modified());
    // The old bytes survive because a save that breaks off must not have touched the document yet.
    EXPECT_EQ(readFileBytes(path), QByteArray("{\\rtf1\\ansi old}"));
    // Settings are not written once the document itself has failed.
    EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("doc.qls"))));
    // Looks for the temporary copy of the broken save; hidden files are listed too, in case its
    // name begins with a dot.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("~quillora-")),
              QStringList());
    EXPECT_TRUE(w.Timer1->isActive());
}

// No new file can be created in the folder, so the usual way of writing a copy and renaming it is
// closed, and the save has to write into the files that are already there.
TEST_F(Documents, DocumentInAReadOnlyFolderIsSaved)
{
    const QString folder = tempPath(QStringLiteral("locked"));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/doc.rtf");
    const QString settings = folder + QStringLiteral("/doc.qls");
    writeFileBytes(path, "{\\rtf1\\ansi old}");
    TQuillora &w = createWindow({path});
    // Written after the window has opened, so the document does not load this text as its
    // settings; it only gives the save an existing file to overwrite.
    writeFileBytes(settings, "old settings");
    type(w, QStringLiteral("新しい"));
    {
        ReadOnlyFolder readOnly(folder);
        // Where even the superuser cannot be kept out, the folder's refusal is injected.
        std::optional<InjectedFaults> refusal;
        // Permission bits do not stop the superuser, so effective() tells whether the folder
        // really refuses. If not, EACCES is injected to take the save down the same path. Both
        // objects end with the block, before the files are read back.
        if (!readOnly.effective())
            refusal.emplace(atomicfile_faults::Faults{EACCES, -1, 0});
        w.action(QStringLiteral("Save1"))->trigger();
    }
    EXPECT_TRUE(m_dialogs.errors().isEmpty()) << m_dialogs.errors().join(u'\n').toStdString();
    EXPECT_FALSE(w.Memo1->modified());
    QTextDocument saved;
    // Read back through the loader, because Rich Text usually holds Japanese characters as
    // escapes, where a search of the bytes would miss them.
    documentio::load(path, saved);
    EXPECT_TRUE(saved.toPlainText().contains(QStringLiteral("新しい"))) << saved.toPlainText().toStdString();
    EXPECT_NE(readFileBytes(settings), QByteArray("old settings"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"doc.qls", "doc.rtf"}));
}

// Two answers are used in turn: Yes to the question, then Cancel in the Save As dialog that
// follows because the document has no name. The cancelled dialog does not call off the closing.
TEST_F(Documents, ClosePromptYesThenCancelledSaveAsStillCloses)
{
    TQuillora &w = createWindow();
    w.show();
    type(w, QStringLiteral("x"));
    m_dialogs.answerMessage(MessageAnswer::Yes);
    m_dialogs.answerSaveFile(std::nullopt);
    EXPECT_TRUE(w.close());
    const auto prompts = m_dialogs.requestsOf(Kind::Message);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts.front().text, QStringLiteral("無題  は更新されています。保存しますか？"));
    EXPECT_EQ(prompts.front().caption, QStringLiteral("ぱるもんQuillorra"));
    EXPECT_EQ(prompts.front().buttons, MessageButtons::YesNoCancel);
    EXPECT_EQ(prompts.front().icon, MessageIcon::Question);
}

TEST_F(Documents, ClosingANamedDocumentWritesItsSettingsEvenWhenCancelled)
{
    const QString path = tempPath(QStringLiteral("named.rtf"));
    writeFileBytes(path, "{\\rtf1\\ansi named}");
    TQuillora &w = createWindow({path});
    w.show();
    type(w, QStringLiteral("edit"));
    m_dialogs.answerMessage(MessageAnswer::Cancel);
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    // Cancel keeps the window open, but the settings are on disk already: closing a named document
    // writes them whatever the answer is.
    EXPECT_TRUE(QFile::exists(tempPath(QStringLiteral("named.qls"))));
    EXPECT_TRUE(m_dialogs.errors().isEmpty());
}

// Text still being composed is not part of the document yet. If the question were decided before
// the commit, the document would look unchanged and the window would close without asking, losing
// the words.
TEST_F(Documents, ClosingWithACompositionOpenCommitsItBeforeTheSaveQuestion)
{
    TQuillora &w = createWindow();
    w.show();
    w.Memo1->setFocus();
    inputmethod::compose(w.Memo1, QStringLiteral("にほんご"));
    ASSERT_TRUE(w.Memo1->composing());
    m_dialogs.answerMessage(MessageAnswer::Cancel);
    EXPECT_FALSE(w.close());
    ASSERT_EQ(m_dialogs.requestsOf(Kind::Message).size(), 1u) << "the composed text is a change";
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("にほんご"));
    EXPECT_FALSE(w.Memo1->composing());
}

TEST_F(Documents, AnswerNoResetsTheSelectionsStyleAndColour)
{
    TQuillora &w = createWindow();
    type(w, QStringLiteral("x"));
    TextAttributes a = w.Memo1->selAttributes();
    a.style = TextAttributes::Bold | TextAttributes::Italic | TextAttributes::Underline | TextAttributes::StrikeOut;
    a.color = Qt::green;
    w.Memo1->setSelAttributes(a);
    m_dialogs.answerMessage(MessageAnswer::No);
    // Called directly instead of through close(), so the window is still there to be examined. Of
    // the four styles set above, bold, italic and underline are cleared and strike-out stays;
    // green gives way to the startup text colour.
    w.AskSaveChanges();
    const TextAttributes after = w.Memo1->selAttributes();
    EXPECT_EQ(after.style, int(TextAttributes::StrikeOut));
    EXPECT_EQ(after.color, QColor(255, 0, 255)); // IniFontColor
}

// Fixture for the tests that start another instance. m_executablePath names the program to start,
// here one that writes its arguments to the file named in an environment variable, which child
// processes inherit. Both are set before a test creates its window, and TearDown removes the
// variable so that later tests do not pass it on.
class OpenCommand : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        m_out = tempPath(QStringLiteral("argv.out"));
        qputenv("QUILLORA_ARGV_ECHO_OUT", QFile::encodeName(m_out));
        m_executablePath = QStringLiteral(QUILLORA_ARGV_ECHO);
    }
    void TearDown() override
    {
        qunsetenv("QUILLORA_ARGV_ECHO_OUT");
        MainWindowFixture::TearDown();
    }
    QString m_out;
};

TEST_F(OpenCommand, CancelAtThePromptStartsNothingButListsTheFile)
{
    TQuillora &w = createWindow();
    type(w, QStringLiteral("changed"));
    const QString chosen = tempPath(QStringLiteral("My Letters/Other.rtf"));
    m_dialogs.answerOpenFile(FileChoice{chosen, 1});
    m_dialogs.answerMessage(MessageAnswer::Cancel);
    w.action(QStringLiteral("Open1"))->trigger();
    // The name stands here without quotes, whereas after a start it has them. The choice is stored
    // and listed before the question is asked, so Cancel undoes neither.
    EXPECT_EQ(w.DefFileName, chosen);
    EXPECT_EQ(histry(registryPath(), 1), chosen);
    EXPECT_TRUE(m_dialogs.errors().isEmpty());
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_TRUE(m_started.isEmpty()) << m_started.join(u'\n').toStdString();
    const auto open = m_dialogs.requestsOf(Kind::OpenFile);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open.front().file.defaultExt, QStringLiteral("rtf"));
}

TEST_F(OpenCommand, OpenStartsAnInstanceWithTheQuotedPathAndOffersItInSaveAs)
{
    TQuillora &w = createWindow();
    const QString chosen = tempPath(QStringLiteral("My Letters/日本語 Other.rtf"));
    m_dialogs.answerOpenFile(FileChoice{chosen, 1});
    w.Open1Click();
    EXPECT_TRUE(m_dialogs.requestsOf(Kind::Message).empty()); // unchanged document: no prompt
    EXPECT_EQ(w.DefFileName, u'"' + chosen + u'"');
    EXPECT_EQ(m_started.size(), 1); // the start Cancel must not reach
    const QStringList report = waitForArgvReport(m_out);
    // The report has three entries when no document is passed, as the test of New shows, so the
    // fourth is the path. It arrives without the quotes that DefFileName holds.
    ASSERT_EQ(report.size(), 4);
    EXPECT_EQ(report.at(3), chosen);
    m_dialogs.answerSaveFile(std::nullopt);
    w.SaveAs1Click();
    EXPECT_EQ(m_dialogs.requestsOf(Kind::SaveFile).front().file.fileName, u'"' + chosen + u'"');
}

TEST_F(OpenCommand, AFileDroppedFromAFileManagerOpensInANewInstance)
{
    TQuillora &w = createWindow();
    w.show();
    const QString dropped = tempPath(QStringLiteral("Drop Box/落とした.rtf"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dropped)});
    data.setText(QUrl::fromLocalFile(dropped).toString()); // file managers offer the URL as text too
    // A text edit takes its drag events at the viewport, not at the frame around it, so both
    // events are sent there.
    QWidget *target = w.Memo1->viewport();
    const QPointF middle = QRectF(target->rect()).center();
    QDragEnterEvent enter(middle.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(middle, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // The data offers the address as text as well, which a text edit would insert by default; the
    // file must win over it.
    EXPECT_EQ(w.Memo1->toPlainText(), QString()) << "no file:// text typed";
    EXPECT_FALSE(w.Memo1->modified());
    ASSERT_EQ(m_started.size(), 1);
    EXPECT_EQ(histry(registryPath(), 1), dropped);
    const QStringList report = waitForArgvReport(m_out);
    ASSERT_EQ(report.size(), 4);
    EXPECT_EQ(report.at(3), dropped);
}

// The new document gets a process of its own and this window keeps its text, so there is nothing
// to lose and nothing to ask, even with unsaved changes.
TEST_F(OpenCommand, NewStartsAnEmptyInstanceAndAsksNothing)
{
    TQuillora &w = createWindow();
    type(w, QStringLiteral("keep me"));
    w.action(QStringLiteral("New1"))->trigger();
    const QStringList report = waitForArgvReport(m_out);
    ASSERT_EQ(report.size(), 3);
    EXPECT_TRUE(m_dialogs.requests().empty());
    EXPECT_TRUE(w.Memo1->modified());
}

// File names that would be options or several arguments if they went through a command line
// reach the new process as its one argument, byte for byte, from Open and from the recent list.
TEST_F(OpenCommand, HostileNamesArriveAsTheOneArgument)
{
    // Each name breaks a different kind of quoting: the first two close a surrounding quote and go
    // on with options, the fourth would escape the closing quote with its backslash, and the last
    // has blanks, a tab and a line feed at which a command line might be split.
    const QStringList names = {
        QStringLiteral("x\" -platformpluginpath \"plug\" -platform \"evil.rtf"),
        QStringLiteral("x\" -qwindowtitle \"PWNED.rtf"),
        QStringLiteral("it's \"quoted\".rtf"),
        QStringLiteral("ends in backslash\\"),
        QStringLiteral("back\\\"slash\\\\\".rtf"),
        QStringLiteral("  blanks\tand tab\nand line feed .rtf"),
    };
    TQuillora &w = createWindow();
    for (const QString &name : names) {
        for (const bool fromRecent : {false, true}) {
            SCOPED_TRACE(name.toStdString() + (fromRecent ? " (recent)" : " (Open)"));
            // Without this the wait could be satisfied by the report of the round before.
            QFile::remove(m_out);
            const QString chosen = tempPath(name);
            if (fromRecent) {
                w.AddRecentFile(chosen);
                // Runs the File menu's handler between the listing and the click, as the name just
                // added is expected under OldName11.
                w.File1Click();
                w.action(QStringLiteral("OldName11"))->trigger();
            } else {
                m_dialogs.answerOpenFile(FileChoice{chosen, 1});
                w.Open1Click();
            }
            const QStringList report = waitForArgvReport(m_out);
            ASSERT_EQ(report.size(), 4) << report.join(u'|').toStdString();
            EXPECT_EQ(report.at(3), chosen);
        }
    }
    // A relative name starting with '-' (the recent list may hold one) is not an option either.
    QFile::remove(m_out);
    // Made absolute, the name begins with the path of the current folder and no longer with '-',
    // so the new process cannot take it for an option.
    w.StartInstance(QStringLiteral("-platform evil.rtf"));
    const QStringList report = waitForArgvReport(m_out);
    ASSERT_EQ(report.size(), 4);
    EXPECT_EQ(report.at(3), QDir::current().absoluteFilePath(QStringLiteral("-platform evil.rtf")));
}

// Plain text takes the startup text colour; Rich Text Format runs without a colour of their own
// are drawn in the window text colour, as the document's author saw them.
TEST_F(Documents, StartupColourAppliesToPlainTextButNotToRichTextRuns)
{
    const QString text = tempPath(QStringLiteral("plain.txt"));
    writeFileBytes(text, "plain");
    TQuillora &plain = createWindow({text});
    EXPECT_EQ(plain.Memo1->selAttributes().color, QColor(255, 0, 255));

    const QString rtf = tempPath(QStringLiteral("rich.rtf"));
    writeFileBytes(rtf, "{\\rtf1\\ansi{\\colortbl ;\\red255\\green0\\blue0;}auto \\cf1 red}");
    TQuillora &rich = createWindow({rtf});
    // The cursor stands at the start, in the run "auto", which names no colour.
    EXPECT_EQ(rich.Memo1->selAttributes().color, QColor(Qt::black));
    QTextCursor cursor = rich.Memo1->textCursor();
    cursor.movePosition(QTextCursor::End);
    // textCursor() gave a copy, so moving it has no effect on the editor until it is set back. At
    // the end it stands in the run marked \cf1, the entry after the empty first one of the colour
    // table: red.
    rich.Memo1->setTextCursor(cursor);
    EXPECT_EQ(rich.Memo1->selAttributes().color, QColor(255, 0, 0));
}
