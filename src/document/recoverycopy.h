#pragma once

#include "document/recoverystore.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <mutex>

class QTextDocument;
class QTextBlock;
class QThread;

// Keeps the recovery copy of one editor's document up to date: written a few seconds after the
// last change, and at least once a minute while changes go on, and removed when the document is
// saved or closed. Typing must not wait for it: on the main thread the document is only cloned,
// the RTF is made and written to disk on a thread of its own.
class RecoveryCopy final : public QObject {
    Q_OBJECT
public:
    // What the document is now: its content and whose it is.
    using Describe = std::function<recovery::CopyInfo()>;
    using Document = std::function<const QTextDocument *()>;

    RecoveryCopy(QString folder, Document document, Describe describe, QObject *parent = nullptr);
    ~RecoveryCopy() override;

    // Takes over a copy claimed from an editor that is gone: its files become this editor's.
    void adopt(std::unique_ptr<recovery::CopyLock> lock);
    // The document changed (and has unsaved changes).
    void noteChange();
    // The document was saved or closed: the copy goes, until the next change.
    void remove();
    // Takes the copy now rather than after the pause; it reaches the disk a little later.
    void copyNow();
    // Writes the copy now, on this thread, and returns when it is on disk (the process is about
    // to end). False when it could not be written.
    bool writeNow();

    // Where the copy is written; empty before the first write.
    QString copyPath() const;
    // Time on the calling thread of the last copy taken, in all and its longest step (for
    // benchmarks), and copies written.
    qint64 lastSnapshotNanoseconds() const { return m_lastSnapshotNs; }
    qint64 longestStepNanoseconds() const { return m_longestSliceNs; }
    int writtenCount() const;

    // A few seconds after the last change, and at most this long after the first unsaved one.
    static constexpr int kPauseMs = 3000;
    static constexpr int kLongestWaitMs = 60000;
    // Up to this many characters a document is cloned at once; a larger one is taken in steps
    // of about kSliceNs each, between the user's events.
    static constexpr int kWholeCloneLimit = 100000;
    static constexpr qint64 kSliceNs = 4000000;

signals:
    // A copy reached the disk (emitted on the main thread).
    void written(const QString &path);

private:
    struct Shared;
    struct Paragraph;
    struct Slices;
    void step();
    void followEdit(int position, int removed, int added);
    static Paragraph take(const QTextBlock &block);
    void cancelSlices();
    void send(std::function<QByteArray()> makeRtf);
    bool ensureSlot();

    QString m_folder;
    Document m_document;
    Describe m_describe;
    QTimer m_pause;
    QTimer m_longestWait;
    QTimer m_step;
    std::unique_ptr<Slices> m_slices;
    std::shared_ptr<Shared> m_shared;
    QThread *m_thread = nullptr;
    QObject *m_worker = nullptr;
    qint64 m_lastSnapshotNs = 0;
    qint64 m_longestSliceNs = 0;
    bool m_busy = false; // a copy is on its way to the disk
};
