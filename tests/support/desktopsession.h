#pragma once

#include <QImage>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QProcess;

// A private X desktop for tests that run the real editor: an Xvfb display of its own, optionally
// the openbox window manager and a private D-Bus session, and a home folder of its own (HOME,
// XDG_CONFIG_HOME, XDG_RUNTIME_DIR) so nothing of the user's is read or written. Every process is
// started in a process group of its own and the whole group is stopped when the session ends, so
// what a tool starts in turn (ibus' engines, dbus' services) goes with it and nothing else does.
class DesktopSession final {
public:
    struct Options {
        bool windowManager = true; // openbox --sm-disable
        bool dbus = false;         // a private session bus
        QString screen = QStringLiteral("1024x768x24");
        // Every child runs as this user and group when set (the home folder becomes theirs):
        // some input methods refuse to run as root.
        std::optional<std::pair<uint, uint>> user = std::nullopt;
    };

    explicit DesktopSession(const Options &options);
    DesktopSession();
    ~DesktopSession();
    DesktopSession(const DesktopSession &) = delete;
    DesktopSession &operator=(const DesktopSession &) = delete;

    // False when the display (or a part asked for) could not be started; why() says what failed.
    bool ok() const { return m_ok; }
    QString why() const { return m_why; }
    // True when no X server can exist here at all (Xvfb is not installed): the only reason to skip.
    static bool displayServerMissing();

    QString display() const { return m_display; }
    QString home() const { return m_home.path(); }
    QString configHome() const { return m_home.filePath(QStringLiteral(".config")); }
    // The environment for a child on this desktop: DISPLAY, the home folders, the bus, xcb.
    QProcessEnvironment environment() const { return m_env; }
    void setEnvironmentValue(const QString &name, const QString &value) { m_env.insert(name, value); }

    // Starts a long-running child on this desktop; the session stops it (and its group) at the end.
    QProcess *start(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment = {});
    // Stops a child started by start() now: SIGTERM to its group, then SIGKILL after 3 s.
    static void stop(QProcess *process);

    struct Result {
        int exitCode = -1;
        QString out;
        QString err;
        bool finished = false;
    };
    // Runs a short tool (xdotool, xprop, xwininfo, gsettings …) on this desktop and waits for it.
    Result run(const QString &program, const QStringList &arguments, int timeoutMs = 60000) const;

    // Waits, running the event loop, until condition() holds or timeoutMs passes.
    template <class Condition> static bool waitFor(Condition condition, int timeoutMs = 60000);

    // ---- what the window manager and the X server say about windows ----
    // The first window whose name contains the text, or 0 (xdotool search).
    unsigned long findWindow(const QString &name, int timeoutMs = 60000) const;
    // How many windows of the process are shown (a menu that opens is one more).
    qsizetype shownWindows(qint64 pid) const;
    // A window property as xprop prints it ("_NET_WM_STATE(ATOM) = …"), empty when unset.
    QString property(unsigned long window, const QString &name) const;
    // The client window's outer frame on the screen, as the window manager placed it: the client
    // rectangle grown by _NET_FRAME_EXTENTS (left, right, top, bottom).
    struct Geometry {
        int x = 0, y = 0, width = 0, height = 0;      // client area in root coordinates
        int left = 0, right = 0, top = 0, bottom = 0; // frame extents
        int outerX() const { return x - left; }
        int outerY() const { return y - top; }
        int outerWidth() const { return width + left + right; }
        int outerHeight() const { return height + top + bottom; }
    };
    Geometry geometry(unsigned long window) const;
    // The area the window manager leaves to windows (_NET_WORKAREA of the first desktop; the
    // whole screen when it publishes none).
    struct Area {
        int x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Area &) const = default;
    };
    Area workArea() const;
    // Asks the window manager, as a pager or a title-bar button does, to add or remove states
    // ("_NET_WM_STATE_MAXIMIZED_VERT" …) of a managed window (EWMH _NET_WM_STATE client message).
    bool requestState(unsigned long window, bool add, const QStringList &states) const;
    // The window's pixels as the X server holds them (xwd), null when they cannot be read.
    QImage grab(unsigned long window) const;

private:
    bool startDisplay(const Options &options);
    bool startWindowManager();
    bool startBus();
    std::function<void()> childSetup() const;

    Options m_options;
    QTemporaryDir m_home;
    QProcessEnvironment m_env;
    QString m_display;
    bool m_ok = false;
    QString m_why;
    std::vector<std::unique_ptr<QProcess>> m_children; // stopped in reverse order
};

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

template <class Condition> bool DesktopSession::waitFor(Condition condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
    }
    return true;
}
