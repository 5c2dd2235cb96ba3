#include "document/recoverycopy.h"

#include "platform/formats/rtf/writer.h"
#include "platform/storage/atomicfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>

#include <algorithm>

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
    m_step.setSingleShot(true);
    m_step.setInterval(0);
    connect(&m_step, &QTimer::timeout, this, &RecoveryCopy::step);
    m_thread = new QThread(this);
    m_thread->setObjectName(QStringLiteral("recovery copy"));
    m_worker = new QObject;
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start(QThread::LowPriority);
}

RecoveryCopy::~RecoveryCopy()
{
    cancelSlices();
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

// A paragraph as the slices take it: its formats and its runs of text with theirs.
struct RecoveryCopy::Paragraph {
    QTextBlockFormat format;
    QTextCharFormat charFormat;
    QString text;
    std::vector<std::pair<int, QTextCharFormat>> runs;
};

// A large document taken a few paragraphs per step between the user's events. An edit in the
// part already taken sends the steps back to the paragraph it touched, so that what reaches the
// disk is the document as it stood when the last step ended.
struct RecoveryCopy::Slices {
    QPointer<const QTextDocument> document;
    QMetaObject::Connection watch;
    std::vector<Paragraph> paragraphs;
    int next = 0;       // the first paragraph not taken yet
    int blockCount = 0; // the document's paragraphs when last looked at
    qint64 totalNs = 0;
    qint64 longestNs = 0;
};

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
    if (document->characterCount() > kWholeCloneLimit) {
        m_slices = std::make_unique<Slices>();
        m_slices->document = document;
        m_slices->blockCount = document->blockCount();
        m_slices->watch = connect(document, &QTextDocument::contentsChange, this, &RecoveryCopy::followEdit);
        m_step.start();
        return;
    }
    // A small document is cloned whole, tables, pictures and all, well within a frame.
    QElapsedTimer timer;
    timer.start();
    QTextDocument *snapshot = document->clone();
    snapshot->moveToThread(m_thread);
    m_lastSnapshotNs = timer.nsecsElapsed();
    m_longestSliceNs = m_lastSnapshotNs;
    send([snapshot] {
        std::unique_ptr<QTextDocument> owned(snapshot);
        return rtf::write(*owned);
    });
}

RecoveryCopy::Paragraph RecoveryCopy::take(const QTextBlock &block)
{
    Paragraph p;
    p.format = block.blockFormat();
    p.charFormat = block.charFormat();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        p.text += fragment.text();
        p.runs.emplace_back(fragment.length(), fragment.charFormat());
    }
    return p;
}

void RecoveryCopy::followEdit(int position, int, int added)
{
    if (!m_slices || !m_slices->document)
        return;
    Slices &s = *m_slices;
    const QTextDocument &document = *s.document;
    const int count = document.blockCount();
    const int delta = count - s.blockCount;
    s.blockCount = count;
    const int first = document.findBlock(position).blockNumber();
    if (first < 0 || first >= s.next)
        return; // in the part still to be taken
    QTextBlock lastBlock = document.findBlock(position + added);
    const int last = lastBlock.isValid() ? lastBlock.blockNumber() : count - 1;
    const int oldLast = last - delta;
    // The paragraphs the edit touched are taken again at once, so that typing near the start of
    // a long document does not send the steps back to its start; a wide edit does.
    if (oldLast >= s.next || oldLast < first || last - first > 64) {
        s.paragraphs.resize(size_t(first));
        s.next = first;
        return;
    }
    std::vector<Paragraph> again;
    for (QTextBlock b = document.findBlockByNumber(first); b.isValid() && b.blockNumber() <= last; b = b.next())
        again.push_back(take(b));
    s.paragraphs.erase(s.paragraphs.begin() + first, s.paragraphs.begin() + oldLast + 1);
    s.paragraphs.insert(s.paragraphs.begin() + first, std::make_move_iterator(again.begin()),
                        std::make_move_iterator(again.end()));
    s.next += delta;
}

void RecoveryCopy::step()
{
    if (!m_slices)
        return;
    Slices &s = *m_slices;
    const QTextDocument *document = m_document();
    if (!document || document != s.document) {
        // Another document was read meanwhile: it is taken from its start.
        disconnect(s.watch);
        m_slices.reset();
        m_busy = false;
        copyNow();
        return;
    }
    QElapsedTimer timer;
    timer.start();
    QTextBlock block = document->findBlockByNumber(s.next);
    int taken = 0;
    while (block.isValid()) {
        s.paragraphs.push_back(take(block));
        ++s.next;
        block = block.next();
        if ((++taken & 15) == 0 && timer.nsecsElapsed() > kSliceNs)
            break;
    }
    const qint64 ns = timer.nsecsElapsed();
    s.totalNs += ns;
    s.longestNs = std::max(s.longestNs, ns);
    if (block.isValid()) {
        m_step.start();
        return;
    }
    disconnect(s.watch);
    m_lastSnapshotNs = s.totalNs;
    m_longestSliceNs = s.longestNs;
    auto paragraphs = std::make_shared<std::vector<Paragraph>>(std::move(s.paragraphs));
    const QFont font = document->defaultFont();
    m_slices.reset();
    send([paragraphs, font] {
        QTextDocument rebuilt;
        rebuilt.setUndoRedoEnabled(false);
        rebuilt.setDefaultFont(font);
        QTextCursor cursor(&rebuilt);
        bool first = true;
        for (const Paragraph &p : *paragraphs) {
            if (first) {
                cursor.setBlockFormat(p.format);
                cursor.setBlockCharFormat(p.charFormat);
                first = false;
            } else {
                cursor.insertBlock(p.format, p.charFormat);
            }
            int from = 0;
            for (const auto &[length, format] : p.runs) {
                cursor.insertText(p.text.mid(from, length), format);
                from += length;
            }
        }
        return rtf::write(rebuilt);
    });
}

void RecoveryCopy::send(std::function<QByteArray()> makeRtf)
{
    const recovery::CopyInfo info = m_describe();
    const quint64 number = m_shared->nextNumber++;
    std::shared_ptr<Shared> shared = m_shared;
    QMetaObject::invokeMethod(
        m_worker,
        [this, shared, makeRtf = std::move(makeRtf), info, number] {
            const QByteArray bytes = recovery::encodeCopy(info, makeRtf());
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
    cancelSlices();
    std::lock_guard<std::mutex> guard(m_shared->mutex);
    m_shared->removedBefore = m_shared->nextNumber++;
    if (m_shared->lock)
        QFile::remove(m_shared->lock->copyPath());
}

void RecoveryCopy::cancelSlices()
{
    m_step.stop();
    if (!m_slices)
        return;
    disconnect(m_slices->watch);
    m_slices.reset();
    m_busy = false;
}

bool RecoveryCopy::writeNow()
{
    m_pause.stop();
    m_longestWait.stop();
    cancelSlices();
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
