/*
 * Joins three helpers to the window's document: a recovery copy of unsaved text, a watch on the
 * file, and a lock seen by other editors. handOverIfOpenElsewhere belongs before a read.
 * documentRead then points watch and lock at the path, documentSaved drops the copy and does the
 * same, and documentClosed drops the copy and releases the lock. Questions go through the window's
 * dialog service, whose answers count from 0 in the order of the button labels.
 */
#include "app/documentguard.h"

#include "app/tquillora.h"
#include "document/diskwatch.h"
#include "document/documentlock.h"
#include "document/recoverycopy.h"
#include "document/recoverystore.h"
#include "platform/base/errors.h"
#include "platform/base/textutil.h"
#include "platform/desktop/dialogservice.h"
#include "platform/text/richedit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTimer>

namespace {

// Also serves as a marker: a CurFileName equal to this means the document has no file, and its
// recovery copy is stored with an empty path.
const QString kUntitled = QStringLiteral("無題");
const QString kCaption = QStringLiteral("ぱるもん Quillora");

// Gives paths a form in which two spellings of one file compare equal. canonicalFilePath is empty
// for a file that does not exist, so the absolute path stands in for a document that has since
// been deleted.
QString canonical(const QString &path)
{
    const QFileInfo info(path);
    const QString c = info.canonicalFilePath();
    return c.isEmpty() ? info.absoluteFilePath() : c;
}

} // namespace

// The two lambdas given to RecoveryCopy hold the window by reference, so each call sees the
// document, name and encoding of that moment, not those at construction.
DocumentGuard::DocumentGuard(TQuillora &window, const QString &stateFolder)
    : QObject(&window), m_window(window),
      m_recovery(new RecoveryCopy(
          recovery::recoveryFolder(stateFolder),
          [&window]() -> const QTextDocument * { return window.Memo1->document(); },
          [&window] {
              recovery::CopyInfo info;
              info.path = window.CurFileName == kUntitled ? QString()
                                                          : QFileInfo(window.CurFileName).absoluteFilePath();
              info.plainText = window.Memo1->plainTextMode();
              info.encoding = window.Memo1->textEncoding();
              info.time = QDateTime::currentDateTimeUtc();
              info.pid = QCoreApplication::applicationPid();
              return info;
          },
          this)),
      m_disk(new DiskWatch(this)), m_lock(new DocumentLock(stateFolder + QStringLiteral("/open"), this)),
      m_stateFolder(stateFolder)
{
    // Every change of text or format with unsaved changes schedules a copy; loading a document
    // changes the text too, but leaves nothing unsaved. The rest of a large text file comes in
    // as a change that sets the flag back only after it is through, so the flag is read then:
    // otherwise a copy of the whole unchanged file would be written while it is laid out.
    connect(window.Memo1, &QTextEdit::textChanged, this, [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_window.Memo1->modified())
                    m_recovery->noteChange();
            },
            Qt::QueuedConnection);
    });
    // Queued, so the question opens from the event loop and not in the middle of DiskWatch's own
    // work.
    connect(m_disk, &DiskWatch::changedOnDisk, this, &DocumentGuard::changedOnDisk, Qt::QueuedConnection);
    connect(m_disk, &DiskWatch::removedOnDisk, this, &DocumentGuard::removedOnDisk, Qt::QueuedConnection);
    connect(m_lock, &DocumentLock::comeForwardRequested, this, &DocumentGuard::comeForward);
}

DocumentGuard::~DocumentGuard() = default;

bool DocumentGuard::handOverIfOpenElsewhere(const QString &path)
{
    if (!m_lock->openElsewhere(path))
        return false;
    const QString text = QStringLiteral("%1  は別の Quillora のウィンドウで開かれています。\n"
                                        "そのウィンドウを前面に表示しますか？")
                             .arg(textutil::fileNamePart(path));
    const int answer = m_window.dialogs().choose(&m_window, text, kCaption,
                                                 {QStringLiteral("前面に表示"), QStringLiteral("ここでも開く")},
                                                 MessageIcon::Question, 1);
    // False also when the other editor could not be brought forward; the document is then opened
    // here after all.
    if (answer != 0 || !m_lock->askToComeForward(path))
        return false;
    m_handedOver = true;
    return true;
}

void DocumentGuard::offerRecovery(const QString &startedWith)
{
    std::vector<recovery::Claim> claims = recovery::claimOrphans(recovery::recoveryFolder(m_stateFolder));
    const QString wanted = startedWith.isEmpty() ? QString() : canonical(startedWith);
    // The copies not offered, or left for later, are let go (with their files) when this ends.
    for (recovery::Claim &claim : claims) {
        const recovery::CopyInfo &info = claim.copy.info;
        // With a start document, copies of untitled texts and of other files are passed over.
        if (!wanted.isEmpty() && (info.path.isEmpty() || canonical(info.path) != wanted))
            continue;
        const QString text = QStringLiteral("前回、保存されないまま終わった文書があります。\n\n%1\n%2 の時点の内容\n\n"
                                            "復元しますか？")
                                 .arg(info.path.isEmpty() ? kUntitled : info.path,
                                      info.time.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
        const int answer = m_window.dialogs().choose(
            &m_window, text, kCaption, {QStringLiteral("復元"), QStringLiteral("破棄"), QStringLiteral("後で")},
            MessageIcon::Question, 2);
        // The third answer, 2, does neither and moves on to the next copy, as a failed restore
        // does.
        if (answer == 1)
            claim.lock->discard();
        else if (answer == 0 && restore(claim))
            return; // one window, one document: the others wait for the next start
    }
}

// Loads the copy into the editor and takes over its lock. On a false return the lock has not been
// moved, so the claim still belongs to offerRecovery.
bool DocumentGuard::restore(recovery::Claim &claim)
{
    const recovery::CopyInfo &info = claim.copy.info;
    // The editor reads documents from files; the copy's text goes through a private one.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/quillora-recovered-XXXXXX.rtf"));
    // The editor opens the file by name, so buffered bytes must have reached it first; a short
    // write counts as failure.
    if (!file.open() || file.write(claim.copy.rtf) != claim.copy.rtf.size() || !file.flush())
        return false;
    const bool restored = m_window.runHandler([&] {
        TQuillora::TimerPause pause(m_window);
        m_window.Memo1->loadFromFile(file.fileName());
        // The temporary file is RTF whatever the document was, so its text mode and encoding come
        // from the copy's info.
        m_window.Memo1->setPlainTextMode(info.plainText);
        m_window.Memo1->setTextEncoding(info.encoding);
        if (info.path.isEmpty()) {
            m_window.SetDocumentTitle(kUntitled);
            m_window.DefFileName = kUntitled + QStringLiteral(".rtf");
        } else {
            // Started with this document: its name stays as it was given.
            const QString path = canonical(m_window.CurFileName) == canonical(info.path) ? m_window.CurFileName
                                                                                         : info.path;
            m_window.SetDocumentTitle(path);
            m_window.DefFileName = path;
            // Watch and lock go to the document's own path, not to the temporary file just loaded.
            documentRead(path);
        }
        // The restored text is not in the document's file yet. Without the flag,
        // writeRecoveryCopyNow would treat it as saved and write nothing.
        m_window.Memo1->setModified(true);
        m_window.Memo1SelectionChange(); // the toolbar shows the restored text at the caret
    });
    if (!restored)
        return false;
    // After the move the claim no longer owns the lock, so letting go of the claims in
    // offerRecovery does not release it.
    m_recovery->adopt(std::move(claim.lock));
    m_recovery->noteChange();
    return true;
}

// setFile runs even for an unchanged path, as after a repeated save, while the lock is taken anew
// only when the path differs.
void DocumentGuard::documentRead(const QString &path)
{
    m_disk->setFile(path);
    if (m_lock->heldPath() != path)
        m_lock->hold(path);
}

void DocumentGuard::documentSaved(const QString &path)
{
    m_recovery->remove();
    documentRead(path);
}

void DocumentGuard::confirmOverwrite(const QString &path)
{
    // Nothing is asked when saving to a path other than the watched one, when the file is
    // unchanged, or when it no longer exists and there is nothing to overwrite.
    if (m_disk->file() != path || !m_disk->changedSinceRead() || !QFileInfo::exists(path))
        return;
    const QString text = QStringLiteral("%1  は読み込んだ後にほかのプログラムによって変更されています。\n"
                                        "上書きしますか？")
                             .arg(textutil::fileNamePart(path));
    const int answer = m_window.dialogs().choose(&m_window, text, kCaption,
                                                 {QStringLiteral("上書き保存"), QStringLiteral("キャンセル")},
                                                 MessageIcon::Warning, 1);
    // Thrown, not returned, so the caller's code after this call is skipped unless it catches the
    // exception.
    if (answer != 0)
        throw SilentAbort();
}

void DocumentGuard::documentClosed()
{
    m_recovery->remove();
    m_lock->release();
}

bool DocumentGuard::writeRecoveryCopyNow()
{
    // Nothing unsaved counts as success, since no text can be lost.
    if (!m_window.Memo1->modified())
        return true;
    return m_recovery->writeNow();
}

void DocumentGuard::changedOnDisk()
{
    // The event loop runs while the question is open, so another notice can arrive; it is dropped
    // to avoid a second question on top of the first.
    if (m_asking)
        return;
    m_asking = true;
    const QString path = m_disk->file();
    QString text = QStringLiteral("%1  はほかのプログラムによって変更されました。\n再読み込みしますか？")
                       .arg(textutil::fileNamePart(path));
    if (m_window.Memo1->modified())
        text += QStringLiteral("\n（再読み込みすると、この文書の保存していない変更は失われます）");
    const int answer = m_window.dialogs().choose(&m_window, text, kCaption,
                                                 {QStringLiteral("再読み込み"), QStringLiteral("無視")},
                                                 MessageIcon::Question, 1);
    m_asking = false;
    // The window may have moved to another document during the question, so the path noted before
    // it must still be the current one.
    if (answer == 0 && path == m_window.CurFileName) {
        m_window.runHandler([this, path] {
            m_window.LoadDocument(path);
            // Comes after the load, so if LoadDocument throws, the copy of the unsaved text is
            // still there.
            m_recovery->remove();
        });
    } else {
        m_disk->acknowledge();
    }
}

void DocumentGuard::removedOnDisk()
{
    // The editor now holds the only copy of the document: closing must ask, and a recovery copy
    // keeps it should the editor end.
    m_window.Memo1->setModified(true);
    // Setting the flag changes no text, so the textChanged connection cannot be counted on to
    // schedule the copy.
    m_recovery->noteChange();
}

void DocumentGuard::comeForward()
{
    // show alone leaves a minimised window minimised. The test keeps showNormal from shrinking a
    // maximised one.
    if (m_window.isMinimized())
        m_window.showNormal();
    m_window.show();
    m_window.raise();
    m_window.activateWindow();
}
