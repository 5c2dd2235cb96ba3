#pragma once

#include <QByteArray>
#include <QString>

// Writes bytes to path through a hidden temporary file in the same folder,
// ".<name>.~quillora-XXXXXX", that is flushed to disk and renamed over the target only when
// complete, so a failed or interrupted write never destroys the old file. The new file keeps
// the old one's permissions; a symbolic link is followed to the file it names, unless the
// caller asks for the link itself to be replaced (a file the user did not name, such as a
// settings file found beside a document, must not lead the write elsewhere).
//
// Temporary files of the same target that a process killed during its save left behind, and
// that are older than this process and no longer being written, are removed first.
//
// When the folder refuses new files (no write permission, immutable) but the target exists and
// is writable, and the caller allows it, the target is written in place instead: written over,
// cut to its new length, flushed with fsync and checked, as editors without atomic saves do.
// The new length is reserved first, so a full disk fails before a byte of the old text is
// written over. A target that cannot be renamed over (EBUSY: a bind mount) is written in place
// the same way.
enum class InPlaceFallback { Allowed, Refused };
enum class SymbolicLinks { Follow, Replace };

// Raises AppError naming the file and the reason ("ディスクの空き容量が足りません。" for a full disk,
// otherwise the system's text) when the file cannot be written.
void writeFileAtomically(const QString &path, const QByteArray &bytes,
                         InPlaceFallback fallback = InPlaceFallback::Allowed,
                         SymbolicLinks links = SymbolicLinks::Follow);
// As above but reports failure by returning false, for callers that stay silent.
bool tryWriteFileAtomically(const QString &path, const QByteArray &bytes,
                            InPlaceFallback fallback = InPlaceFallback::Allowed,
                            SymbolicLinks links = SymbolicLinks::Follow);

// What the system does to the writes above, for tests of failures that a test cannot always
// cause for real (a full disk, a folder that refuses new files even to the superuser).
namespace atomicfile_faults {
struct Faults {
    int createTemporaryErrno = 0; // creating the temporary file fails with this errno
    qint64 spaceLeft = -1;        // bytes written before writes fail with ENOSPC; -1: no limit
    int renameErrno = 0;          // renaming the temporary file over the target fails with this errno
};
// Applies to every write from now on, until set back to Faults{}.
void set(const Faults &faults);
} // namespace atomicfile_faults
