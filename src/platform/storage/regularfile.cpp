/*
 * Reads a file into memory after checking what was really opened, and works out how large a file
 * this computer can hold. read() opens the path first and puts its questions to the descriptor, so
 * the file checked is the file read even when the path is renamed in between. A failure comes back
 * as text for the user and success as a null text; no state is kept between calls.
 */
#include "platform/storage/regularfile.h"

#include "platform/base/filenames.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace regularfile {
namespace {

constexpr long kProcMagic = 0x9fa0;      // PROC_SUPER_MAGIC
constexpr long kSysfsMagic = 0x62656572; // SYSFS_MAGIC

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Kernel files claim to be regular files of size 0 (or 4096) whatever they give.
bool onKernelFileSystem(int fd)
{
    struct statfs fs {};
    // When the file system cannot be asked, the file counts as an ordinary one.
    if (::fstatfs(fd, &fs) != 0)
        return false;
    return fs.f_type == kProcMagic || fs.f_type == kSysfsMagic;
}

// Closes the descriptor on every way out of read(). It cannot be copied: two owners would close
// the same number twice, and by then it may stand for another open file.
class Descriptor final {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// 1,099,511,627,776: digits in threes, whatever the locale.
QString sizeText(qint64 bytes)
{
    QString digits = QString::number(bytes);
    // Goes from the right, so that a comma put in never moves the places still to come: 1234567
    // gets one at 4, then one at 1, and reads 1,234,567.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return digits;
}

} // namespace

QString tooLargeReason(qint64 size, qint64 limit)
{
    // The shift by 20 rounds down to whole units of 1,048,576 bytes, so 1,572,864 bytes are shown
    // as 1 MB.
    return QStringLiteral("ファイルの大きさ %1 バイト (%2 MB) は、このコンピューターのメモリで開ける大きさ "
                          "(%3 MB まで) を超えています。")
        .arg(sizeText(size), sizeText(size >> 20), sizeText(limit >> 20));
}

qint64 memoryLimitForFiles(int bytesPerFileByte)
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // 4 GiB is assumed when the system does not tell its memory. The product is taken in 64 bits.
    qint64 memory = pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : (qint64(1) << 32);
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        memory = std::min<qint64>(memory, static_cast<qint64>(limit.rlim_cur));
    // The lower bound of 1 keeps a zero from dividing; 8 GiB at 4 bytes per file byte gives 2 GiB.
    return memory / std::max(1, bytesPerFileByte);
}

QString read(const QString &path, QByteArray &bytes, const Options &options)
{
    bytes.clear();
    // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer; it is refused below.
    int flags = O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    if (!options.followLinks)
        flags |= O_NOFOLLOW;
    int fd;
    do {
        fd = ::open(filenames::toBytes(path).constData(), flags);
    } while (fd < 0 && errno == EINTR);
    // With O_NOFOLLOW a symbolic link at the end of the path fails with ELOOP, whose system text
    // would speak of too many links.
    if (fd < 0)
        return errno == ELOOP && !options.followLinks ? kNotRegular : systemReason(errno);
    const Descriptor file(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return systemReason(errno);
    // Opening a directory for reading succeeds, so it has to be told apart here.
    if (S_ISDIR(st.st_mode))
        return systemReason(EISDIR);
    if (!S_ISREG(st.st_mode) || onKernelFileSystem(fd))
        return kNotRegular;
    if (options.refuseAbove >= 0 && st.st_size > options.refuseAbove)
        return tooLargeReason(st.st_size, options.refuseAbove);
    // Back to blocking reads, as for any file on disk.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    qint64 wanted = st.st_size;
    if (options.maxRead >= 0)
        wanted = std::min<qint64>(wanted, options.maxRead);
    bytes.resize(static_cast<qsizetype>(wanted));
    qint64 done = 0;
    while (done < wanted) {
        const ssize_t got = ::read(fd, bytes.data() + done, static_cast<size_t>(wanted - done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // Kept before clear(), which may free memory and change errno.
            const int error = errno;
            bytes.clear();
            return systemReason(error);
        }
        if (got == 0)
            break; // shorter than it was: what is there is the file
        done += got;
    }
    // Drops the tail that was sized for but never filled.
    bytes.truncate(static_cast<qsizetype>(done));
    return {};
}

} // namespace regularfile
