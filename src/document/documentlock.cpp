/*
 * Lets one process at a time claim a document, by an flock on a file named from a hash of the
 * document's path. hold() takes the lock, then starts the socket server and writes its name into
 * the locked file; askToComeForward() in another process reads that name, connects and exchanges
 * one line each way. The lock lasts as long as the descriptor in m_fd stays open, so the system
 * drops it when the process dies, and a leftover file alone does not make a document count as
 * open.
 */
#include "document/documentlock.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QByteArray kComeForward = "come forward\n";
const QByteArray kDone = "done\n";

// Symbolic links are resolved so that two routes to one file give the same lock name. A file that
// does not exist has no canonical path, so its absolute path is used.
QString canonicalPath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

DocumentLock::DocumentLock(QString folder, QObject *parent) : QObject(parent), m_folder(std::move(folder)) {}

DocumentLock::~DocumentLock()
{
    release();
}

QString DocumentLock::lockPathFor(const QString &path) const
{
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(canonicalPath(path)), QCryptographicHash::Sha1).toHex();
    return m_folder + u'/' + QString::fromLatin1(hash) + QStringLiteral(".lock");
}

bool DocumentLock::listen()
{
    // The server is kept across release(), so later holds reuse the same socket name.
    if (m_server)
        return true;
    m_server = new QLocalServer(this);
    const QString name = m_folder + QStringLiteral("/%1.socket").arg(QCoreApplication::applicationPid());
    // A socket of an editor that was killed with this process id is left over.
    QLocalServer::removeServer(name);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // A request may arrive in pieces; nothing is read until its newline is there.
                if (!socket->canReadLine())
                    return;
                if (socket->readLine() == kComeForward) {
                    socket->write(kDone);
                    socket->flush();
                    emit comeForwardRequested();
                }
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

bool DocumentLock::hold(const QString &path)
{
    release();
    if (path.isEmpty() || !QDir().mkpath(m_folder))
        return true;
    QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString lockPath = lockPathFor(path);
    const int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return true; // nowhere to register: nothing to compare with either
    // Without LOCK_NB this call would block until the other editor closed the document.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_path = path;
    m_lockPath = lockPath;
    // The document stays held even if no server can start; only the request to come forward needs
    // one.
    if (listen()) {
        const QByteArray name = QFile::encodeName(m_server->fullServerName()) + '\n';
        // A leftover file may hold a longer name, whose tail would survive the write if the file
        // were not emptied first.
        if (::ftruncate(fd, 0) == 0 && ::write(fd, name.constData(), size_t(name.size())) == name.size())
            ::fsync(fd);
    }
    return true;
}

void DocumentLock::release()
{
    if (m_fd < 0)
        return;
    // Removed while still locked, so no other editor takes a lock on a file about to vanish.
    QFile::remove(m_lockPath);
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
    m_lockPath.clear();
}

bool DocumentLock::openElsewhere(const QString &path) const
{
    // An flock belongs to one opening of the file, so a second opening in this process would clash
    // with its own lock and report the document as open elsewhere.
    if (path.isEmpty() || (m_fd >= 0 && canonicalPath(path) == canonicalPath(m_path)))
        return false;
    // Opened without O_CREAT: a missing lock file means no holder, and asking leaves no new file
    // behind.
    const int fd = ::open(QFile::encodeName(lockPathFor(path)).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A shared lock is refused while an exclusive one is held; if it is granted, the close below
    // gives it up again.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

bool DocumentLock::askToComeForward(const QString &path) const
{
    QFile lockFile(lockPathFor(path));
    QByteArray name;
    // The holder writes its socket's name just after taking the lock.
    const QDeadlineTimer deadline(2000);
    while (!deadline.hasExpired()) {
        if (lockFile.open(QIODevice::ReadOnly)) {
            name = lockFile.readLine().trimmed();
            lockFile.close();
        }
        if (!name.isEmpty())
            break;
        QThread::msleep(20);
    }
    if (name.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(QFile::decodeName(name));
    if (!socket.waitForConnected(2000))
        return false;
    socket.write(kComeForward);
    if (!socket.waitForBytesWritten(2000))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(2000))
            return false;
    }
    return socket.readLine() == kDone;
}
