#include "platform/storage/atomicfile.h"

#include "platform/base/errors.h"
#include "platform/storage/registry.h"

#include "support/injectedfaults.h"
#include "support/readonlyfolder.h"
#include "support/testdata.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

const QString kDiskFull = QStringLiteral("ディスクの空き容量が足りません");

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The temporary files of the document named fileName in folder.
QStringList temporariesOf(const QString &folder, const QString &fileName)
{
    return filesIn(folder).filter(
        QRegularExpression(u'^' + QRegularExpression::escape(u'.' + fileName + QStringLiteral(".~quillora-"))
                           + QStringLiteral("[A-Za-z0-9]{6}$")));
}

ino_t inodeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

void makeOld(const QString &path)
{
    const timeval oneHourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), oneHourAgo), 0);
}

QString writeError(const QString &path, const QByteArray &bytes, InPlaceFallback fallback = InPlaceFallback::Allowed)
{
    try {
        writeFileAtomically(path, bytes, fallback);
    } catch (const AppError &error) {
        return error.message();
    }
    return {};
}

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

TEST_F(AtomicFileTest, KeepsPermissionsAndFollowsALink)
{
    const QString doc = path("doc.rtf");
    writeFileBytes(doc, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(doc).constData(), 0640), 0);
    writeFileAtomically(doc, "new");
    EXPECT_EQ(readFileBytes(doc), QByteArray("new"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(doc).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    ASSERT_TRUE(QFile::link(doc, path("link.rtf")));
    ASSERT_TRUE(QFile::link(path("link.rtf"), path("link2.rtf")));
    writeFileAtomically(path("link2.rtf"), "through two links");
    EXPECT_TRUE(QFileInfo(path("link.rtf")).isSymLink());
    EXPECT_TRUE(QFileInfo(path("link2.rtf")).isSymLink());
    EXPECT_EQ(readFileBytes(doc), QByteArray("through two links"));
    EXPECT_EQ(filesIn(m_dir.path()), (QStringList{"doc.rtf", "link.rtf", "link2.rtf"}));
}

// A short write sets no error of its own; the message must still name the full disk.
TEST_F(AtomicFileTest, FullDiskIsNamedAndTheOldFileStays)
{
    const struct {
        const char *name;
        qint64 spaceLeft;
        bool existing;
    } cases[] = {
        {"no room at all", 0, true},
        {"a short write", 7, true},
        {"a new file cut short", 7, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString doc = path("doc.rtf");
        QFile::remove(doc);
        if (c.existing)
            writeFileBytes(doc, "old content");
        {
            InjectedFaults faults({0, c.spaceLeft, 0});
            const QString message = writeError(doc, QByteArray(4096, 'x'));
            EXPECT_TRUE(message.contains(doc)) << message.toStdString();
            EXPECT_TRUE(message.contains(kDiskFull)) << message.toStdString();
        }
        EXPECT_EQ(filesIn(m_dir.path()), c.existing ? QStringList{"doc.rtf"} : QStringList{});
        if (c.existing) {
            EXPECT_EQ(readFileBytes(doc), QByteArray("old content"));
        }
    }
}

// A tmpfs of a few pages, mounted for the life of the object when this user may mount.
class TinyFileSystem final {
public:
    explicit TinyFileSystem(const QString &folder) : m_folder(QFile::encodeName(folder))
    {
        m_mounted = ::mount("tmpfs", m_folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") == 0;
        if (!m_mounted)
            m_error = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~TinyFileSystem()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    TinyFileSystem(const TinyFileSystem &) = delete;
    TinyFileSystem &operator=(const TinyFileSystem &) = delete;

    bool mounted() const { return m_mounted; }
    const QString &error() const { return m_error; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
    QString m_error;
};

TEST_F(AtomicFileTest, FullFileSystemIsNamedAndTheOldFileStays)
{
    QDir(m_dir.path()).mkdir("tiny");
    TinyFileSystem tiny(path("tiny"));
    if (!tiny.mounted())
        GTEST_SKIP() << "cannot mount a 64 KiB tmpfs (" << tiny.error().toStdString()
                     << "; it needs the superuser); FullDiskIsNamedAndTheOldFileStays shows the same with an "
                        "injected short write";
    const QString doc = path("tiny/doc.rtf");
    writeFileAtomically(doc, QByteArray(20000, 'o'));
    const QString message = writeError(doc, QByteArray(1 << 20, 'n'));
    EXPECT_TRUE(message.contains(kDiskFull)) << message.toStdString();
    EXPECT_EQ(readFileBytes(doc), QByteArray(20000, 'o'));
    EXPECT_EQ(filesIn(path("tiny")), QStringList{"doc.rtf"});
}

// Written in place (the folder refuses new files) on a disk too full for the new text: the
// old bytes stay, every one of them.
TEST_F(AtomicFileTest, FullDiskInPlaceWriteKeepsTheOldBytes)
{
    QDir(m_dir.path()).mkdir("tiny");
    TinyFileSystem tiny(path("tiny"));
    if (!tiny.mounted())
        GTEST_SKIP() << "cannot mount a 64 KiB tmpfs (" << tiny.error().toStdString() << ")";
    const QString doc = path("tiny/doc.rtf");
    QByteArray old(20000, 'o');
    old.replace(0, 5, "{\rtf");
    writeFileAtomically(doc, old);
    {
        InjectedFaults folderRefuses({EACCES, -1, 0});
        const QString message = writeError(doc, QByteArray(1 << 20, 'n'));
        EXPECT_TRUE(message.contains(kDiskFull)) << message.toStdString();
    }
    EXPECT_EQ(readFileBytes(doc), old);
    EXPECT_EQ(filesIn(path("tiny")), QStringList{"doc.rtf"});
}

// A document bind-mounted over another file cannot be renamed over (EBUSY): it is written in
// place, and the file it stands for gets the new text.
TEST_F(AtomicFileTest, BindMountedDocumentIsWrittenInPlace)
{
    const QString source = path("source.rtf");
    const QString doc = path("doc.rtf");
    writeFileBytes(source, "old text");
    writeFileBytes(doc, "");
    const QByteArray target = QFile::encodeName(doc);
    if (::mount(QFile::encodeName(source).constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind-mount a file: " << std::strerror(errno);
    const QString message = writeError(doc, "new text, longer than the old");
    ::umount2(target.constData(), MNT_DETACH);
    EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    EXPECT_EQ(readFileBytes(source), QByteArray("new text, longer than the old"));
    EXPECT_EQ(filesIn(m_dir.path()), (QStringList{"doc.rtf", "source.rtf"}));
}

TEST_F(AtomicFileTest, RenameRefusedWithEbusyFallsBackToInPlace)
{
    const QString doc = path("doc.rtf");
    writeFileBytes(doc, "old");
    const ino_t inode = inodeOf(doc);
    {
        InjectedFaults busy({0, -1, EBUSY});
        EXPECT_TRUE(writeError(doc, "new").isEmpty());
        // Never in place where the caller refuses it (the registry store is read without a lock).
        EXPECT_FALSE(tryWriteFileAtomically(doc, "other", InPlaceFallback::Refused));
    }
    EXPECT_EQ(readFileBytes(doc), QByteArray("new"));
    EXPECT_EQ(inodeOf(doc), inode);
    EXPECT_EQ(filesIn(m_dir.path()), QStringList{"doc.rtf"});
}

// A file found beside a document (its settings) is written only as a regular file of its own:
// a link is replaced, not followed, and a FIFO neither blocks the write nor receives it.
TEST_F(AtomicFileTest, ReplacingLinksAndSpecialFilesLeavesWhatTheyNamed)
{
    QDir(m_dir.path()).mkdir("precious");
    const QString thesis = path("precious/thesis.txt");
    writeFileBytes(thesis, "my thesis");
    const QString link = path("letter.qls");
    ASSERT_TRUE(QFile::link(QStringLiteral("precious/thesis.txt"), link));
    EXPECT_TRUE(tryWriteFileAtomically(link, "settings", InPlaceFallback::Allowed, SymbolicLinks::Replace));
    EXPECT_EQ(readFileBytes(thesis), QByteArray("my thesis"));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFileBytes(link), QByteArray("settings"));

    const QString fifo = path("pipe.qls");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_TRUE(tryWriteFileAtomically(fifo, "settings", InPlaceFallback::Allowed, SymbolicLinks::Replace));
    EXPECT_TRUE(QFileInfo(fifo).isFile());
    EXPECT_EQ(readFileBytes(fifo), QByteArray("settings"));

    // In place (the folder refuses new files) a link is not followed either.
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link(QStringLiteral("precious/thesis.txt"), link));
    {
        InjectedFaults folderRefuses({EACCES, -1, 0});
        EXPECT_FALSE(tryWriteFileAtomically(link, "settings", InPlaceFallback::Allowed, SymbolicLinks::Replace));
    }
    EXPECT_EQ(readFileBytes(thesis), QByteArray("my thesis"));
}

// The document's own folder refuses the temporary file; the document itself may be written.
TEST_F(AtomicFileTest, DocumentInAFolderThatRefusesNewFilesIsWrittenInPlace)
{
    const struct {
        const char *old;
        const char *now;
    } contents[] = {{"an old text longer than the new", "new text"}, {"old", "a new text longer than the old"}};
    for (const int error : {EACCES, EPERM}) {
        for (const auto &c : contents) {
            SCOPED_TRACE(std::strerror(error));
            const QString doc = path("doc.rtf");
            writeFileBytes(doc, c.old);
            const ino_t inode = inodeOf(doc);
            {
                InjectedFaults faults({error, -1, 0});
                writeFileAtomically(doc, c.now);
            }
            EXPECT_EQ(readFileBytes(doc), QByteArray(c.now));
            EXPECT_EQ(inodeOf(doc), inode);
            EXPECT_EQ(filesIn(m_dir.path()), QStringList{"doc.rtf"});
        }
    }
}

TEST_F(AtomicFileTest, DocumentInAReadOnlyFolderIsWrittenInPlace)
{
    QDir(m_dir.path()).mkdir("ro");
    const QString doc = path("ro/doc.rtf");
    const QString settings = path("ro/doc.qls");
    writeFileBytes(doc, "old content");
    writeFileBytes(settings, "old settings");
    {
        ReadOnlyFolder readOnly(path("ro"));
        if (!readOnly.effective())
            GTEST_SKIP() << "this file system lets the superuser write into any folder (no chattr +i); "
                            "DocumentInAFolderThatRefusesNewFilesIsWrittenInPlace injects the refusal instead";
        writeFileAtomically(doc, "new content");
        EXPECT_TRUE(tryWriteFileAtomically(settings, "new settings"));
        // A file that is not there cannot be written in place.
        EXPECT_FALSE(tryWriteFileAtomically(path("ro/other.rtf"), "x"));
    }
    EXPECT_EQ(readFileBytes(doc), QByteArray("new content"));
    EXPECT_EQ(readFileBytes(settings), QByteArray("new settings"));
    EXPECT_EQ(filesIn(path("ro")), (QStringList{"doc.qls", "doc.rtf"}));
}

TEST_F(AtomicFileTest, ReadOnlyDocumentIsNotWrittenInPlace)
{
    const QString doc = path("doc.rtf");
    writeFileBytes(doc, "old content");
    {
        ReadOnlyFolder readOnlyDocument(doc);
        if (!readOnlyDocument.effective())
            GTEST_SKIP() << "this file system lets the superuser write any file (no chattr +i)";
        InjectedFaults faults({EACCES, -1, 0});
        const QString message = writeError(doc, "new");
        EXPECT_TRUE(message.contains(QString::fromLocal8Bit(std::strerror(EACCES)))
                    || message.contains(QString::fromLocal8Bit(std::strerror(EPERM))))
            << message.toStdString();
    }
    EXPECT_EQ(readFileBytes(doc), QByteArray("old content"));
}

// The registry store is read without a lock, so it is only ever replaced whole.
TEST_F(AtomicFileTest, RegistryStoreIsNeverWrittenInPlace)
{
    const QString key = QStringLiteral("Software\\pimko\\Quillora\\std");
    RegistryStore store(path("registry.reg"));
    store.writeString(key, QStringLiteral("Font"), QStringLiteral("old"));
    const QByteArray before = readFileBytes(store.filePath());
    {
        InjectedFaults faults({EACCES, -1, 0});
        EXPECT_THROW(store.writeString(key, QStringLiteral("Font"), QStringLiteral("new")), AppError);
    }
    EXPECT_EQ(readFileBytes(store.filePath()), before);
}

// Waits up to timeoutMs for a condition, looking every few milliseconds.
template <typename Condition> bool waitFor(Condition condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(2);
    }
    return true;
}

TEST_F(AtomicFileTest, SaveKilledHalfWayLeavesALeftoverThatTheNextSaveRemoves)
{
    const QString doc = path("doc.rtf");
    writeFileBytes(doc, "old");
    const QString child = QStringLiteral(QUILLORA_SAVE_CHILD);

    // Kill a process that saves an 8 MB document again and again while its temporary file is
    // being written; the rare kill that falls between two saves is tried again.
    QString leftover;
    for (int attempt = 0; attempt < 20 && leftover.isEmpty(); ++attempt) {
        QProcess saver;
        saver.start(child, {doc, QStringLiteral("8"), QStringLiteral("loop")});
        ASSERT_TRUE(saver.waitForStarted());
        const bool writing = waitFor(
            [&] {
                const QStringList temporaries = temporariesOf(m_dir.path(), "doc.rtf");
                return !temporaries.isEmpty() && QFileInfo(path(temporaries.first())).size() > 0;
            },
            60000);
        ::kill(static_cast<pid_t>(saver.processId()), SIGKILL);
        ASSERT_TRUE(saver.waitForFinished(30000));
        ASSERT_TRUE(writing) << "the child never wrote: " << saver.readAllStandardError().toStdString();
        const QStringList temporaries = temporariesOf(m_dir.path(), "doc.rtf");
        if (!temporaries.isEmpty())
            leftover = path(temporaries.first());
    }
    ASSERT_FALSE(leftover.isEmpty()) << "no kill fell inside a save";
    const QByteArray saved = readFileBytes(doc);
    EXPECT_TRUE(saved == "old" || (saved.startsWith("{\\rtf1") && saved.endsWith('}'))) << "the document is torn";

    // This process is older than the leftover, which may be a save of another editor still
    // running: its own save leaves it alone.
    writeFileAtomically(doc, "saved by the test");
    EXPECT_TRUE(QFile::exists(leftover));

    // Neither another document's leftover nor a temporary file whose writer is still at work.
    const QString otherDocuments = path(".other.rtf.~quillora-AbCd12");
    const QString stillWritten = path(".doc.rtf.~quillora-LiVe34");
    writeFileBytes(otherDocuments, "x");
    writeFileBytes(stillWritten, "x");
    makeOld(otherDocuments);
    makeOld(stillWritten);
    const int lock = ::open(QFile::encodeName(stillWritten).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);

    // A process started after the kill removes the leftover when it saves the same document.
    QProcess next;
    next.start(child, {doc, QStringLiteral("0"), QStringLiteral("once")});
    ASSERT_TRUE(next.waitForFinished(60000));
    ::close(lock);
    EXPECT_EQ(next.exitCode(), 0) << next.readAllStandardError().toStdString();
    EXPECT_TRUE(readFileBytes(doc).startsWith("{\\rtf1"));
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_EQ(filesIn(m_dir.path()),
              (QStringList{".doc.rtf.~quillora-LiVe34", ".other.rtf.~quillora-AbCd12", "doc.rtf"}));
}

} // namespace
