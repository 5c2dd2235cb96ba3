#include "document/recoverycopy.h"

#include "platform/formats/rtf/writer.h"
#include "platform/storage/atomicfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextDocument>
#include <QThread>

// What the main thread and the writing thread share. A copy carries the number it was taken
// under; one taken before the last removal, or older than one already written, is dropped, so a
// slow write never brings back a copy of a document that has been saved since.
struct RecoveryCopy::Shared {
    std::mutex mutex;
    std::unique_ptr<recovery::CopyLock> lock;
    quint64 nextNumber = 1;
    quint64 removedBefore = 0;
    quint64 writtenNumber = 0;
    int written = 0;

    bool write(quint64 number, const QByteArray &bytes)
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (!lock || number <= removedBefore || number <= writtenNumber)
            return false;
        if (!tryWriteFileAtomically(lock->copyPath(), bytes, InPlaceFallback::Refused))
            return false;
        writtenNumber = number;
        ++written;
        return true;
    }
};

RecoveryCopy::RecoveryCopy(QString folder, Document document, Describe describe, QObject *parent)
    : QObject(parent), m_folder(std::move(folder)), m_document(std::move(document)), m_describe(std::move(describe)),
      m_shared(std::make_shared<Shared>())
{
    m_pause.setSingleShot(true);
    m_pause.setInterval(kPauseMs);
    m_longestWait.setSingleShot(true);
    m_longestWait.setInterval(kLongestWaitMs);
    connect(&m_pause, &QTimer::timeout, this, &RecoveryCopy::copyNow);
    connect(&m_longestWait, &QTimer::timeout, this, &RecoveryCopy::copyNow);
    m_thread = new QThread(this);
    m_thread->setObjectName(QStringLiteral("recovery copy"));
    m_worker = new QObject;
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start(QThread::LowPriority);
}

RecoveryCopy::~RecoveryCopy()
{
    m_thread->quit();
    m_thread->wait();
    std::lock_guard<std::mutex> guard(m_shared->mutex);
    // A copy still on disk is what the next start offers; without one the lock file goes too.
    if (m_shared->lock && !QFile::exists(m_shared->lock->copyPath()))
        m_shared->lock->discard();
}

void RecoveryCopy::adopt(std::unique_ptr<recovery::CopyLock> lock)
{
    std::lock_guard<std::mutex> guard(m_shared->mutex);
    if (m_shared->lock && !QFile::exists(m_shared->lock->copyPath()))
        m_shared->lock->discard();
    m_shared->lock = std::move(lock);
}

bool RecoveryCopy::ensureSlot()
{
    std::lock_guard<std::mutex> guard(m_shared->mutex);
    if (!m_shared->lock)
        m_shared->lock = recovery::createSlot(m_folder);
    return m_shared->lock != nullptr;
}

void RecoveryCopy::noteChange()
{
    m_pause.start();
    if (!m_longestWait.isActive())
        m_longestWait.start();
}

void RecoveryCopy::copyNow()
{
    m_pause.stop();
    m_longestWait.stop();
    const QTextDocument *document = m_document();
    if (!document || !ensureSlot())
        return;
    if (m_busy) {
        // One copy at a time: the next one follows the one on its way.
        m_pause.start();
        return;
    }
    m_busy = true;
    QElapsedTimer timer;
    timer.start();
    recovery::CopyInfo info = m_describe();
    QTextDocument *snapshot = document->clone();
    snapshot->moveToThread(m_thread);
    const quint64 number = m_shared->nextNumber++;
    m_lastSnapshotNs = timer.nsecsElapsed();
    std::shared_ptr<Shared> shared = m_shared;
    QMetaObject::invokeMethod(
        m_worker,
        [this, shared, snapshot, info, number] {
            const QByteArray bytes = recovery::encodeCopy(info, rtf::write(*snapshot));
            delete snapshot;
            const bool ok = shared->write(number, bytes);
            QMetaObject::invokeMethod(
                this,
                [this, ok] {
                    m_busy = false;
                    if (ok)
                        emit written(copyPath());
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void RecoveryCopy::remove()
{
    m_pause.stop();
    m_longestWait.stop();
    std::lock_guard<std::mutex> guard(m_shared->mutex);
    m_shared->removedBefore = m_shared->nextNumber++;
    if (m_shared->lock)
        QFile::remove(m_shared->lock->copyPath());
}

bool RecoveryCopy::writeNow()
{
    m_pause.stop();
    m_longestWait.stop();
    const QTextDocument *document = m_document();
    if (!document || !ensureSlot())
        return false;
    const quint64 number = m_shared->nextNumber++;
    return m_shared->write(number, recovery::encodeCopy(m_describe(), rtf::write(*document)));
}

QString RecoveryCopy::copyPath() const
{
    std::lock_guard<std::mutex> guard(m_shared->mutex);
    return m_shared->lock ? m_shared->lock->copyPath() : QString();
}

int RecoveryCopy::writtenCount() const
{
    std::lock_guard<std::mutex> guard(m_shared->mutex);
    return m_shared->written;
}
