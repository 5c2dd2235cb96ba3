/*
 * Stores recovery copies as files and hands them out under locks. encodeCopy and decodeCopy turn a
 * document's details and RTF into one byte string and back, without touching the disk. createSlot
 * locks a fresh id for a running editor; claimOrphans tries the lock of each copy in the folder
 * and returns those it could take and decode. Both hand back CopyLocks, whose open descriptor is
 * the ownership itself and lasts until it is closed.
 */
#include "document/recoverystore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace recovery {

namespace {

// decodeCopy compares this together with the line break after it, so a first line that goes on,
// say with 10 instead of 1, is refused.
const QByteArray kMagic = "Quillora recovery 1";
const QString kCopySuffix = QStringLiteral(".recovery");
const QString kLockSuffix = QStringLiteral(".lock");

QByteArray charsetName(codec::TextEncoding::Charset charset)
{
    switch (charset) {
    case codec::TextEncoding::Cp932: return "cp932";
    case codec::TextEncoding::Utf8: return "utf-8";
    case codec::TextEncoding::Utf16Le: return "utf-16le";
    case codec::TextEncoding::Utf16Be: return "utf-16be";
    case codec::TextEncoding::EucJpMs: return "euc-jp-ms";
    case codec::TextEncoding::EucJp: return "euc-jp";
    case codec::TextEncoding::Iso2022Jp: return "iso-2022-jp";
    }
    return "cp932";
}

// Inverts charsetName by trying each charset in the list. One that is added to the switch but not
// here could be written, yet decodeCopy would refuse the copy.
std::optional<codec::TextEncoding::Charset> charsetFromName(const QByteArray &name)
{
    for (auto c : {codec::TextEncoding::Cp932, codec::TextEncoding::Utf8, codec::TextEncoding::Utf16Le,
                   codec::TextEncoding::Utf16Be, codec::TextEncoding::EucJpMs, codec::TextEncoding::EucJp,
                   codec::TextEncoding::Iso2022Jp}) {
        if (charsetName(c) == name)
            return c;
    }
    return std::nullopt;
}

// Locks path (made when missing) without waiting; -1 when another process holds it.
int lockFile(const QString &path)
{
    // O_CLOEXEC keeps the descriptor out of programs started from here; a child that inherited it
    // would keep the lock held after this editor ended.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    // A flock lock belongs to the open file, not to the process, so a second open in this same
    // process is refused too: claimOrphans passes over the slots this editor holds.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

QString defaultStateFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/quillora");
}

QString recoveryFolder(const QString &stateFolder)
{
    return stateFolder + QStringLiteral("/recovery");
}

QByteArray encodeCopy(const CopyInfo &info, const QByteArray &rtf)
{
    QByteArray out = kMagic + '\n';
    // Percent-encoded so that any file name, blanks and line breaks included, fits one line.
    out += "path: " + QFile::encodeName(info.path).toPercentEncoding() + '\n';
    out += "kind: " + QByteArray(info.plainText ? "text" : "rtf") + '\n';
    out += "encoding: " + charsetName(info.encoding.charset) + '\n';
    out += "bom: " + QByteArray(info.encoding.byteOrderMark ? "1" : "0") + '\n';
    out += "time: " + info.time.toUTC().toString(Qt::ISODateWithMs).toLatin1() + '\n';
    out += "pid: " + QByteArray::number(info.pid) + '\n';
    out += '\n';
    out += rtf;
    return out;
}

std::optional<DecodedCopy> decodeCopy(const QByteArray &bytes)
{
    // The first empty line ends the header. No value that encodeCopy writes there contains a line
    // break, while the RTF may have empty lines of its own.
    const qsizetype end = bytes.indexOf("\n\n");
    if (end < 0 || !bytes.startsWith(kMagic + '\n'))
        return std::nullopt;
    DecodedCopy copy;
    const QList<QByteArray> lines = bytes.left(end).split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        // An untitled document's line is "path: " with nothing after it: colon is 4 and the value
        // from index 6 is empty, which decodes to an empty path.
        const qsizetype colon = line.indexOf(": ");
        if (colon < 0)
            return std::nullopt;
        const QByteArray name = line.left(colon);
        const QByteArray value = line.mid(colon + 2);
        if (name == "path") {
            copy.info.path = QFile::decodeName(QByteArray::fromPercentEncoding(value));
        } else if (name == "kind") {
            copy.info.plainText = value == "text";
        } else if (name == "encoding") {
            const auto charset = charsetFromName(value);
            if (!charset)
                return std::nullopt;
            copy.info.encoding.charset = *charset;
        } else if (name == "bom") {
            copy.info.encoding.byteOrderMark = value == "1";
        } else if (name == "time") {
            copy.info.time = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODateWithMs);
        } else if (name == "pid") {
            copy.info.pid = value.toLongLong();
        }
        // Lines of later versions are left alone.
    }
    copy.rtf = bytes.mid(end + 2);
    return copy;
}

CopyLock::CopyLock(QString folder, QString id, int fd) : m_folder(std::move(folder)), m_id(std::move(id)), m_fd(fd) {}

CopyLock::~CopyLock()
{
    // Closing the descriptor drops the flock. With -1 the object only builds the two paths, as the
    // first one in createSlot does.
    if (m_fd >= 0)
        ::close(m_fd);
}

QString CopyLock::copyPath() const
{
    return m_folder + u'/' + m_id + kCopySuffix;
}

QString CopyLock::lockPath() const
{
    return m_folder + u'/' + m_id + kLockSuffix;
}

void CopyLock::discard()
{
    // The copy goes before its lock: an editor that finds a lock without a copy drops the lock.
    QFile::remove(copyPath());
    QFile::remove(lockPath());
    if (m_fd >= 0)
        ::close(m_fd);
    // Keeps the destructor from closing the same number again, which by then may belong to another
    // open file.
    m_fd = -1;
}

std::unique_ptr<CopyLock> createSlot(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return nullptr;
    // The copies hold the text of documents, so other users get no access to the folder, also when
    // it existed before.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The id reads like 4321-9f86d081884c. The random part keeps it apart from a copy left by an
    // earlier process that had the same process number.
    const QString id = QStringLiteral("%1-%2")
                           .arg(QCoreApplication::applicationPid())
                           .arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    auto lock = std::make_unique<CopyLock>(folder, id, -1);
    const int fd = lockFile(lock->lockPath());
    if (fd < 0)
        return nullptr;
    return std::make_unique<CopyLock>(folder, id, fd);
}

std::vector<Claim> claimOrphans(const QString &folder)
{
    std::vector<Claim> claims;
    const QStringList copies = QDir(folder).entryList({u'*' + kCopySuffix}, QDir::Files);
    for (const QString &name : copies) {
        const QString id = name.chopped(kCopySuffix.size());
        auto probe = std::make_unique<CopyLock>(folder, id, -1);
        const int fd = lockFile(probe->lockPath());
        if (fd < 0)
            continue; // its editor runs, or another editor has just claimed it
        auto lock = std::make_unique<CopyLock>(folder, id, fd);
        QFile file(lock->copyPath());
        if (!file.open(QIODevice::ReadOnly)) {
            // Removed by its owner while we looked: the lock we made is ours to drop.
            if (!file.exists())
                lock->discard();
            continue;
        }
        std::optional<DecodedCopy> copy = decodeCopy(file.readAll());
        // Leaving the loop body here destroys lock, which releases the copy and keeps its files.
        if (!copy)
            continue;
        claims.push_back(Claim{std::move(lock), std::move(*copy)});
    }
    std::sort(claims.begin(), claims.end(),
              [](const Claim &a, const Claim &b) { return a.copy.info.time > b.copy.info.time; });
    return claims;
}

} // namespace recovery
