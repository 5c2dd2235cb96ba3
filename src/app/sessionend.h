#pragma once

#include <QObject>

class QSessionManager;
class QSocketNotifier;
class TQuillora;

// The ways a desktop session ends an editor that still has its window open. SIGTERM and SIGHUP
// (sent at logout, by a closing terminal or by the system going down) write the recovery copy
// and end the process; the session manager's request to commit data asks about unsaved changes
// as closing the window does, and cancels the logout when the user cancels.
class SessionEnd final : public QObject {
    Q_OBJECT
public:
    explicit SessionEnd(TQuillora &window);
    ~SessionEnd() override;

    // What a commit request does (public for tests, which have no session manager).
    // interactionAllowed: whether the manager lets us ask. Returns false to cancel the logout.
    bool commitData(bool interactionAllowed);

private:
    void signalled();

    TQuillora &m_window;
    QSocketNotifier *m_notifier = nullptr;
};
