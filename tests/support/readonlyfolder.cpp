/*
 * Takes write permission away, then tries a real write to see whether that was enough; only if the
 * write still succeeds is the immutable flag set. The destructor undoes both.
 */
#include "support/readonlyfolder.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {
bool canCreateIn(const QString &folder)
{
    QFile probe(folder + QStringLiteral("/.probe"));
    const bool created = probe.open(QIODevice::WriteOnly);
    if (created)
        probe.remove();
    return created;
}

bool chattr(const QString &flag, const QString &folder)
{
    QProcess process;
    process.start(QStringLiteral("chattr"), {flag, folder});
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool canWrite(const QString &path)
{
    if (QFileInfo(path).isDir())
        return canCreateIn(path);
    QFile file(path);
    // Append keeps the file's content; WriteOnly alone would truncate it.
    return file.open(QIODevice::WriteOnly | QIODevice::Append);
}
} // namespace

ReadOnlyFolder::ReadOnlyFolder(const QString &folder) : m_folder(folder)
{
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (canWrite(folder))
        m_immutable = chattr(QStringLiteral("+i"), folder);
    // Probed again, since chattr may be missing or fail.
    m_effective = !canWrite(folder);
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    // The flag goes first: permissions of an immutable folder cannot be changed.
    if (m_immutable)
        chattr(QStringLiteral("-i"), m_folder);
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
