#include "app/sessionend.h"

#include "app/documentguard.h"
#include "app/tquillora.h"
#include "document/recoverycopy.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A signal handler may only write a byte; the event loop reads it (the self-pipe pattern).
int g_signalFds[2] = {-1, -1};

extern "C" void onEndSignal(int)
{
    const char byte = 1;
    const int savedErrno = errno;
    [[maybe_unused]] const ssize_t n = ::write(g_signalFds[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

SessionEnd::SessionEnd(TQuillora &window) : QObject(&window), m_window(window)
{
    if (g_signalFds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalFds) != 0)
        return;
    m_notifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SessionEnd::signalled);
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);

    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (app) {
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
            if (!commitData(manager.allowsInteraction()))
                manager.cancel();
            else
                manager.release();
        });
    }
}

SessionEnd::~SessionEnd()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

void SessionEnd::signalled()
{
    char bytes[16];
    while (::read(g_signalFds[1], bytes, sizeof bytes) > 0) {
    }
    m_window.guard().writeRecoveryCopyNow();
    // Every event loop ends, a modal one's included; the window is not closed, so nothing asks.
    QCoreApplication::exit(0);
}

bool SessionEnd::commitData(bool interactionAllowed)
{
    if (!interactionAllowed) {
        // Not allowed to ask: the unsaved changes go into the recovery copy for the next start.
        m_window.guard().writeRecoveryCopyNow();
        return true;
    }
    bool accepted = false;
    m_window.runHandler([&] { accepted = m_window.FormCloseQuery(); });
    if (!accepted)
        return false;
    // Answered like a close: what the user chose not to keep is not offered again.
    m_window.guard().recoveryCopy().remove();
    return true;
}
