#pragma once

#include <QObject>
#include <QString>

class DiskWatch;
class DocumentLock;
class RecoveryCopy;
class TQuillora;
namespace recovery {
struct Claim;
}

// What keeps the main window's document safe beyond its own commands: the recovery copy while
// it has unsaved changes, the watch on its file for changes by other programs, and the lock that
// tells another editor about to open the same document that this one has it open. The window
// calls it at the points where its document is read, saved and closed.
class DocumentGuard final : public QObject {
    Q_OBJECT
public:
    // stateFolder: where recovery copies and open documents' locks live.
    DocumentGuard(TQuillora &window, const QString &stateFolder);
    ~DocumentGuard() override;

    // Before a document is read: when another editor has it open, asks whether to bring that one
    // forward instead. True when it came forward and this editor is to end.
    bool handOverIfOpenElsewhere(const QString &path);
    bool handedOver() const { return m_handedOver; }
    // Offers the recovery copies left by editors that ended without saving: all of them when
    // this editor started without a document, else those of its document.
    void offerRecovery(const QString &startedWith);

    // The document was just read from, or saved to, path.
    void documentRead(const QString &path);
    void documentSaved(const QString &path);
    // Save is about to write over path: asks first when the file changed since it was read. A
    // silent abort ends the Save when the user keeps the other version.
    void confirmOverwrite(const QString &path);
    // The window closes with the user's consent about unsaved changes: the copy goes.
    void documentClosed();
    // The process is about to end without asking (a signal, the end of the session): the copy
    // is written now when there are unsaved changes. False when it could not be.
    bool writeRecoveryCopyNow();

    RecoveryCopy &recoveryCopy() const { return *m_recovery; }
    DiskWatch &diskWatch() const { return *m_disk; }

private:
    bool restore(recovery::Claim &claim);
    void changedOnDisk();
    void removedOnDisk();
    void comeForward();

    TQuillora &m_window;
    RecoveryCopy *m_recovery;
    DiskWatch *m_disk;
    DocumentLock *m_lock;
    QString m_stateFolder;
    bool m_asking = false;
    bool m_handedOver = false;
};
