#pragma once

#include "platform/encoding/codec.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// Recovery copies of documents with unsaved changes, one per running editor, in
// ${XDG_STATE_HOME:-~/.local/state}/quillora/recovery/. A copy is "<id>.recovery": a few header
// lines saying whose document it is, a blank line, then the document as Rich Text Format. Beside
// it "<id>.lock" is held locked (flock) by the editor that owns the copy for as long as it runs,
// so a copy whose lock can be taken belongs to an editor that is gone; taking the lock is also
// what keeps two editors starting at once from taking the same copy.
namespace recovery {

// ${XDG_STATE_HOME:-$HOME/.local/state}/quillora
QString defaultStateFolder();
// <state folder>/recovery
QString recoveryFolder(const QString &stateFolder);

struct CopyInfo {
    QString path;           // the document's path; empty for an untitled document
    bool plainText = false; // written back as plain text (a text file) rather than RTF
    codec::TextEncoding encoding = codec::kNewTextEncoding;
    QDateTime time; // when the copy was taken (UTC)
    qint64 pid = 0; // the editor that wrote it
    bool operator==(const CopyInfo &) const = default;
};

// The file's bytes: the header, a blank line and the RTF.
QByteArray encodeCopy(const CopyInfo &info, const QByteArray &rtf);
// nullopt when bytes are not a recovery copy.
struct DecodedCopy {
    CopyInfo info;
    QByteArray rtf;
};
std::optional<DecodedCopy> decodeCopy(const QByteArray &bytes);

// An owned or claimed copy: the lock held, the files named by the id.
class CopyLock {
public:
    CopyLock(QString folder, QString id, int fd);
    ~CopyLock(); // releases the lock; the files stay
    CopyLock(const CopyLock &) = delete;
    CopyLock &operator=(const CopyLock &) = delete;

    QString id() const { return m_id; }
    QString copyPath() const;
    QString lockPath() const;
    // Deletes the copy and its lock file; the lock is released.
    void discard();

private:
    QString m_folder;
    QString m_id;
    int m_fd = -1;
};

// Creates and locks a new, unique copy slot for this process in folder (made when missing).
// nullptr when the folder cannot be made or written.
std::unique_ptr<CopyLock> createSlot(const QString &folder);

// A copy left by an editor that is gone, now locked by this process.
struct Claim {
    std::unique_ptr<CopyLock> lock;
    DecodedCopy copy;
};
// Locks every copy in folder whose owner is gone and that is not claimed by another editor,
// newest first. Copies that cannot be read stay as they are and are not returned.
std::vector<Claim> claimOrphans(const QString &folder);

} // namespace recovery
