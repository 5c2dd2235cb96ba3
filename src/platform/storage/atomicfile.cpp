#include "platform/storage/atomicfile.h"

#include "platform/base/errors.h"
#include "platform/base/filenames.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

atomicfile_faults::Faults g_faults;

// Taken while the program's statics are set up, before main(): a temporary file last written
// before this moment cannot belong to a save of this process.
const timespec kProcessStart = [] {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}();

const QString kTemporaryMark = QStringLiteral(".~quillora-");
constexpr int kRandomLength = 6;

QString temporaryPrefix(const QString &fileName)
{
    return u'.' + fileName + kTemporaryMark;
}

QByteArray encoded(const QString &path)
{
    return filenames::toBytes(path);
}

bool isSymLink(const QString &path)
{
    struct stat st {};
    return ::lstat(encoded(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The file at the end of the chain of links; for a dangling link, the file it names. Byte for
// byte, so a name that is not UTF-8 stays the same file.
QString linkTarget(const QString &path)
{
    char resolved[PATH_MAX];
    if (::realpath(encoded(path).constData(), resolved))
        return filenames::fromBytes(QByteArray(resolved));
    char target[PATH_MAX];
    const ssize_t length = ::readlink(encoded(path).constData(), target, sizeof target - 1);
    if (length <= 0)
        return path;
    const QString named = filenames::fromBytes(QByteArray(target, static_cast<qsizetype>(length)));
    if (named.startsWith(u'/'))
        return named;
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? named : path.left(slash + 1) + named;
}

QString reasonFor(int error)
{
    if (error == ENOSPC)
        return QStringLiteral("ディスクの空き容量が足りません。");
    return QString::fromLocal8Bit(std::strerror(error));
}

ssize_t writeSome(int fd, const char *data, size_t size)
{
    if (g_faults.spaceLeft >= 0) {
        if (g_faults.spaceLeft == 0) {
            errno = ENOSPC;
            return -1;
        }
        size = std::min<size_t>(size, static_cast<size_t>(g_faults.spaceLeft));
    }
    const ssize_t written = ::write(fd, data, size);
    if (written > 0 && g_faults.spaceLeft >= 0)
        g_faults.spaceLeft -= written;
    return written;
}

// A short write is not an error by itself: the rest is written again, and the write that
// cannot go on reports why (ENOSPC for a full disk). Returns 0 or the errno.
int writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    size_t left = static_cast<size_t>(bytes.size());
    while (left > 0) {
        const ssize_t written = writeSome(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return ENOSPC; // a regular file takes nothing only when there is no room
        data += written;
        left -= static_cast<size_t>(written);
    }
    return 0;
}

bool olderThanThisProcess(const struct stat &st)
{
    return st.st_mtim.tv_sec < kProcessStart.tv_sec
           || (st.st_mtim.tv_sec == kProcessStart.tv_sec && st.st_mtim.tv_nsec < kProcessStart.tv_nsec);
}

// A writer holds an exclusive flock on its temporary file until it is renamed or removed, and
// a killed writer's lock goes with it: a file whose lock can be taken is nobody's live save.
void removeLeftovers(const QString &folder, const QString &fileName)
{
    const QString prefix = temporaryPrefix(fileName);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (name.size() != prefix.size() + kRandomLength || !name.startsWith(prefix))
            continue;
        const QByteArray path = encoded(it.filePath());
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || !olderThanThisProcess(st))
            continue;
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
}

int createTemporary(const QString &folder, const QString &fileName, QString &temporaryPath)
{
    if (g_faults.createTemporaryErrno != 0) {
        errno = g_faults.createTemporaryErrno;
        return -1;
    }
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = temporaryPrefix(fileName);
        for (int i = 0; i < kRandomLength; ++i)
            name += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))]);
        temporaryPath = folder + u'/' + name;
        // 0666 less the umask, as any new file; an existing target's permissions are copied below.
        const int fd = ::open(encoded(temporaryPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

void syncFolder(const QString &folder)
{
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Reserves the blocks for length bytes without changing a byte already there: where the file
// system cannot allocate, glibc's emulation writes zeros only into blocks that read as zero.
int reserve(int fd, qint64 length)
{
    if (g_faults.spaceLeft >= 0 && length > g_faults.spaceLeft)
        return ENOSPC;
    if (length == 0)
        return 0;
    int error;
    do {
        error = ::posix_fallocate(fd, 0, static_cast<off_t>(length));
    } while (error == EINTR);
    return error;
}

QString writeInPlace(const QString &target, const QByteArray &bytes, SymbolicLinks links)
{
    const int noFollow = links == SymbolicLinks::Replace ? O_NOFOLLOW : 0;
    const int fd = ::open(encoded(target).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | noFollow);
    if (fd < 0)
        return reasonFor(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISREG(st.st_mode) ? errno : EINVAL;
        ::close(fd);
        return reasonFor(error);
    }
    // The whole new length is reserved before the first byte is written over: a disk too full
    // for the new text fails here, with the old text untouched. Written over before it is cut
    // to length, so the blocks the old text held are reused.
    int error = reserve(fd, bytes.size());
    if (error == 0)
        error = writeAll(fd, bytes);
    if (error == 0 && ::ftruncate(fd, bytes.size()) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (error == 0 && ::fstat(fd, &st) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        return reasonFor(error);
    if (st.st_size != bytes.size())
        return QStringLiteral("書き込んだ長さ (%1 バイト) が %2 バイトと合いません。")
            .arg(st.st_size)
            .arg(bytes.size());
    return {};
}

int renameOver(const QString &from, const QString &to)
{
    if (g_faults.renameErrno != 0)
        return g_faults.renameErrno;
    return ::rename(encoded(from).constData(), encoded(to).constData()) == 0 ? 0 : errno;
}

QString writeOrReason(const QString &path, const QByteArray &bytes, InPlaceFallback fallback, SymbolicLinks links)
{
    QString target = path;
    // The file at the end of the chain of links; a dangling link names the file to create.
    if (links == SymbolicLinks::Follow && isSymLink(path))
        target = linkTarget(path);
    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath();
    const QString fileName = targetInfo.fileName();

    struct stat old {};
    const bool exists = links == SymbolicLinks::Follow ? ::stat(encoded(target).constData(), &old) == 0
                                                       : ::lstat(encoded(target).constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return reasonFor(EISDIR);
    // Only a regular file is written to; anything else in its place (a link not to be followed,
    // a FIFO, a device) is replaced as a whole by the rename.
    const bool regular = exists && S_ISREG(old.st_mode);
    if (regular && ::access(encoded(target).constData(), W_OK) != 0)
        return reasonFor(errno);
    if (exists && !regular && links == SymbolicLinks::Follow && ::access(encoded(target).constData(), W_OK) != 0)
        return reasonFor(errno);

    removeLeftovers(folder, fileName);

    QString temporaryPath;
    const int fd = createTemporary(folder, fileName, temporaryPath);
    if (fd < 0) {
        const int error = errno;
        const bool folderRefuses = error == EACCES || error == EPERM || error == EROFS;
        if (folderRefuses && regular && fallback == InPlaceFallback::Allowed)
            return writeInPlace(target, bytes, links);
        return reasonFor(error);
    }
    ::flock(fd, LOCK_EX); // tells removeLeftovers in other processes that this save is alive
    if (regular)
        ::fchmod(fd, old.st_mode & 07777);
    int error = writeAll(fd, bytes);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (error == 0)
        error = renameOver(temporaryPath, target);
    if (error != 0)
        ::unlink(encoded(temporaryPath).constData());
    ::close(fd); // only now, so the lock covers the file until it has its final name
    // A target that is a mount point of its own (a bind-mounted file) cannot be renamed over,
    // ever: it is written in place.
    if (error == EBUSY && regular && fallback == InPlaceFallback::Allowed)
        return writeInPlace(target, bytes, links);
    if (error != 0)
        return reasonFor(error);
    // The rename itself reaches the disk only with the folder.
    syncFolder(folder);
    return {};
}

} // namespace

void writeFileAtomically(const QString &path, const QByteArray &bytes, InPlaceFallback fallback, SymbolicLinks links)
{
    const QString reason = writeOrReason(path, bytes, fallback, links);
    if (!reason.isNull())
        throw AppError(QStringLiteral("%1 に書き込めません。\n%2").arg(path, reason));
}

bool tryWriteFileAtomically(const QString &path, const QByteArray &bytes, InPlaceFallback fallback, SymbolicLinks links)
{
    return writeOrReason(path, bytes, fallback, links).isNull();
}

void atomicfile_faults::set(const Faults &faults)
{
    g_faults = faults;
}
