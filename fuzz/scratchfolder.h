#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

// The folder for a fuzz target's scratch files: memory (/dev/shm) where it can be written, else
// the temporary folder. Every input writes them anew, and the registry store's atomic replace
// waits for fsync on each; on a disk that is most of a replay's time.
inline QString scratchFolder()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    if (shm.isDir() && shm.isWritable())
        return shm.absoluteFilePath();
    return QDir::tempPath();
}
