#include "document/diskwatch.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

FileIdentity fileIdentity(const QString &path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    FileIdentity id;
    id.exists = true;
    id.size = st.st_size;
    id.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    return id;
}

DiskWatch::DiskWatch(QObject *parent) : QObject(parent)
{
    // A replaced file ends the watch of the old one; the folder's watch sees the new one arrive.
    // A program writing in steps sends several notifications: they are looked at together.
    m_settle.setSingleShot(true);
    m_settle.setInterval(200);
    connect(&m_settle, &QTimer::timeout, this, &DiskWatch::check);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_settle, qOverload<>(&QTimer::start));
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_settle, qOverload<>(&QTimer::start));
}

void DiskWatch::setFile(const QString &path)
{
    m_path = path;
    m_read = fileIdentity(path);
    m_reported = m_read;
    rewatch();
}

void DiskWatch::rewatch()
{
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    if (!watched.isEmpty())
        m_watcher.removePaths(watched);
    if (m_path.isEmpty())
        return;
    if (QFileInfo::exists(m_path))
        m_watcher.addPath(m_path);
    const QString folder = QFileInfo(m_path).absolutePath();
    if (QFileInfo(folder).isDir())
        m_watcher.addPath(folder);
}

bool DiskWatch::changedSinceRead() const
{
    return !m_path.isEmpty() && fileIdentity(m_path) != m_read;
}

void DiskWatch::acknowledge()
{
    m_reported = fileIdentity(m_path);
}

void DiskWatch::check()
{
    if (m_path.isEmpty())
        return;
    const FileIdentity now = fileIdentity(m_path);
    if (now.exists && !m_watcher.files().contains(m_path))
        m_watcher.addPath(m_path);
    if (now == m_reported)
        return;
    // A file that was already gone and is still gone is not news.
    const bool wasThere = m_reported.exists;
    m_reported = now;
    if (!now.exists) {
        if (wasThere)
            emit removedOnDisk();
        return;
    }
    emit changedOnDisk();
}
