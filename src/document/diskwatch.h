#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

// What tells one version of a file on disk from another: whether it is there, its size, its
// modification time to the nanosecond and its identity (device and inode), which changes when
// another program replaces the file by a new one, as atomic saves do.
struct FileIdentity {
    bool exists = false;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileIdentity &) const = default;
};
FileIdentity fileIdentity(const QString &path);

// Watches the document's file for changes by others. The identity recorded when the document
// was read or saved is the one Save compares against; the watch reports each new version of the
// file once.
class DiskWatch final : public QObject {
    Q_OBJECT
public:
    explicit DiskWatch(QObject *parent = nullptr);

    // The document now is what path holds (just read or written); an empty path watches nothing.
    void setFile(const QString &path);
    QString file() const { return m_path; }
    // Whether the file differs from the version the document was read from or saved to.
    bool changedSinceRead() const;
    // The user has seen the present version and chose to keep the document: it is not reported
    // again (Save still asks).
    void acknowledge();
    // Looks at the file now, as a notification would; a change is reported by the signals.
    void check();

signals:
    // Another version of the file is on disk (rewritten or replaced).
    void changedOnDisk();
    // The file is gone.
    void removedOnDisk();

private:
    void rewatch();

    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    QString m_path;
    FileIdentity m_read;     // the version the document was read from or saved to
    FileIdentity m_reported; // the last version reported or acknowledged
};
