#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// One editor per document: the editor that has a document open holds a lock on a small file
// named after the document's path, in <state folder>/open/, and listens on a local socket
// whose name that file holds. Another editor about to open the same document sees the lock
// and can ask the first one, through the socket, to bring its window forward.
class DocumentLock final : public QObject {
    Q_OBJECT
public:
    explicit DocumentLock(QString folder, QObject *parent = nullptr);
    ~DocumentLock() override;

    // Registers this editor as the one that has path open (an earlier registration ends). False
    // when another running editor has it open; this editor is then registered for nothing.
    bool hold(const QString &path);
    void release();
    QString heldPath() const { return m_path; }

    // Whether a running editor other than this one has path open.
    bool openElsewhere(const QString &path) const;
    // Asks the editor that has path open to bring its window forward; true when it answered.
    bool askToComeForward(const QString &path) const;

signals:
    void comeForwardRequested();

private:
    QString lockPathFor(const QString &path) const;
    bool listen();

    QString m_folder;
    QString m_path;
    int m_fd = -1;
    QString m_lockPath;
    QLocalServer *m_server = nullptr;
};
