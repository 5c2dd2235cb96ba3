#include "support/desktopsession.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <bit>
#include <csignal>
#include <cstdlib>
#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Generous: on a loaded machine a fresh X server compiles its keymap and openbox its theme slowly.
constexpr int kStartTimeoutMs = 60000;

// Each child leads a process group of its own, so stopping the group stops what it started too.
void ownProcessGroup()
{
    ::setpgid(0, 0);
}

// Gives the folder and everything in it to the user, so children running as the user can write
// their configuration into the session's home.
void giveTo(const QString &folder, uid_t uid, gid_t gid)
{
    ::chown(QFile::encodeName(folder).constData(), uid, gid);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        ::lchown(QFile::encodeName(it.next()).constData(), uid, gid);
}

QString lineFrom(QProcess &process, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!process.canReadLine()) {
        if (process.state() == QProcess::NotRunning || timer.elapsed() > timeoutMs)
            return {};
        process.waitForReadyRead(100);
    }
    return QString::fromUtf8(process.readLine()).trimmed();
}

} // namespace

DesktopSession::DesktopSession() : DesktopSession(Options{}) {}

DesktopSession::DesktopSession(const Options &options) : m_options(options)
{
    QDir(m_home.path()).mkpath(QStringLiteral(".config"));
    QDir(m_home.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(m_home.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "QT_IM_MODULE", "XMODIFIERS",
                             "GTK_IM_MODULE", "XAUTHORITY", "SESSION_MANAGER"})
        m_env.remove(QString::fromLatin1(name));
    m_env.insert(QStringLiteral("HOME"), m_home.path());
    m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("run")));
    m_env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral(".cache")));
    m_env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral(".local/share")));
    m_env.insert(QStringLiteral("XDG_STATE_HOME"), m_home.filePath(QStringLiteral(".local/state")));
    m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (options.user)
        giveTo(m_home.path(), options.user->first, options.user->second);

    m_ok = startDisplay(options) && (!options.windowManager || startWindowManager())
           && (!options.dbus || m_env.contains(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")) || startBus());
}

DesktopSession::~DesktopSession()
{
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
        stop(it->get());
}

bool DesktopSession::displayServerMissing()
{
    return QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

QProcess *DesktopSession::start(const QString &program, const QStringList &arguments,
                                const QProcessEnvironment &environment)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment.isEmpty() ? m_env : environment);
    process->setChildProcessModifier(childSetup());
    process->setWorkingDirectory(m_home.path());
    process->start(program, arguments);
    QProcess *raw = process.get();
    m_children.push_back(std::move(process));
    return raw;
}

void DesktopSession::stop(QProcess *process)
{
    if (!process || process->state() == QProcess::NotRunning)
        return;
    const pid_t group = static_cast<pid_t>(process->processId());
    ::kill(-group, SIGTERM);
    if (!process->waitForFinished(3000)) {
        ::kill(-group, SIGKILL);
        process->waitForFinished(3000);
    }
    // Members of the group that outlived its leader (daemons' helpers) go too.
    ::kill(-group, SIGKILL);
}

std::function<void()> DesktopSession::childSetup() const
{
    if (!m_options.user)
        return ownProcessGroup;
    const uid_t uid = m_options.user->first;
    const gid_t gid = m_options.user->second;
    return [uid, gid] {
        ownProcessGroup();
        // The group first, while the process may still change it; a failure ends the child
        // rather than letting it run as root.
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(127);
    };
}

DesktopSession::Result DesktopSession::run(const QString &program, const QStringList &arguments, int timeoutMs) const
{
    QProcess process;
    process.setProcessEnvironment(m_env);
    process.setChildProcessModifier(childSetup());
    process.start(program, arguments);
    Result result;
    result.finished = process.waitForFinished(timeoutMs);
    if (!result.finished)
        stop(&process);
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

bool DesktopSession::startDisplay(const Options &options)
{
    if (displayServerMissing()) {
        m_why = QStringLiteral("Xvfb is not installed");
        return false;
    }
    // -displayfd picks a free display number and writes it once the server accepts clients.
    QProcess *xvfb = start(QStringLiteral("Xvfb"),
                           {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"), options.screen});
    const QString number = lineFrom(*xvfb, kStartTimeoutMs);
    if (number.isEmpty()) {
        m_why = QStringLiteral("Xvfb did not start: ") + QString::fromUtf8(xvfb->readAllStandardError());
        return false;
    }
    m_display = QLatin1Char(':') + number;
    m_env.insert(QStringLiteral("DISPLAY"), m_display);
    return true;
}

bool DesktopSession::startWindowManager()
{
    // QUILLORA_TEST_WM names another window manager to run the same tests under (fluxbox frames
    // windows otherwise: it publishes the frame only after mapping them).
    const QString manager = qEnvironmentVariable("QUILLORA_TEST_WM", QStringLiteral("openbox"));
    QStringList arguments;
    if (manager == QLatin1String("openbox"))
        arguments = {QStringLiteral("--sm-disable")};
    else if (manager == QLatin1String("xfwm4"))
        arguments = {QStringLiteral("--compositor=off")};
    if (QStandardPaths::findExecutable(manager).isEmpty()) {
        m_why = manager + QStringLiteral(" is not installed");
        return false;
    }
    // fluxbox sets its style's wallpaper through fbsetbg, which finds no wallpaper setter here and
    // says so in an xmessage window: it comes up a moment later and takes the keyboard from the
    // window under test. The style's background is left alone, as its own overlay file allows.
    if (manager == QLatin1String("fluxbox")) {
        QDir(m_home.path()).mkpath(QStringLiteral(".fluxbox"));
        QFile overlay(m_home.filePath(QStringLiteral(".fluxbox/overlay")));
        if (!overlay.open(QIODevice::WriteOnly) || overlay.write("background: none\n") < 0) {
            m_why = QStringLiteral("cannot write fluxbox's style overlay");
            return false;
        }
    }
    // xfwm4 reads its settings from xfconfd, which it reaches over the session bus (and does not
    // start without one); the bus starts xfconfd when asked.
    if (manager == QLatin1String("xfwm4") && !m_env.contains(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")) && !startBus())
        return false;
    // The window manager is ready once it names itself on the root window. On a loaded machine
    // openbox has been seen to end before it took the display; it is then started again.
    QProcess *process = start(manager, arguments);
    QString ended;
    int starts = 1;
    const bool ready = waitFor(
        [&] {
            if (process->state() == QProcess::NotRunning && starts < 3) {
                ended += QString::fromUtf8(process->readAllStandardError());
                process = start(manager, arguments);
                ++starts;
            }
            return run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .out.contains(QLatin1String("window id"));
        },
        kStartTimeoutMs);
    if (!ready)
        m_why = QStringLiteral("%1 did not take over the display (started %2 times): %3")
                    .arg(manager)
                    .arg(starts)
                    .arg(ended + QString::fromUtf8(process->readAllStandardError()));
    return ready;
}

bool DesktopSession::startBus()
{
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
        m_why = QStringLiteral("dbus-daemon is not installed");
        return false;
    }
    QProcess *bus = start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                          QStringLiteral("--print-address=1")});
    const QString address = lineFrom(*bus, kStartTimeoutMs);
    if (address.isEmpty()) {
        m_why = QStringLiteral("dbus-daemon did not start: ") + QString::fromUtf8(bus->readAllStandardError());
        return false;
    }
    m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    return true;
}

unsigned long DesktopSession::findWindow(const QString &name, int timeoutMs) const
{
    unsigned long found = 0;
    waitFor(
        [&] {
            const Result r = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                             QStringLiteral("--name"), name});
            found = r.out.section(QLatin1Char('\n'), 0, 0).trimmed().toULong();
            return found != 0;
        },
        timeoutMs);
    return found;
}

qsizetype DesktopSession::shownWindows(qint64 pid) const
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                           QStringLiteral("--pid"), QString::number(pid)})
        .out.split(u'\n', Qt::SkipEmptyParts)
        .size();
}

QString DesktopSession::property(unsigned long window, const QString &name) const
{
    const Result r = run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), name});
    const QString out = r.out.trimmed();
    return out.contains(QLatin1String("not found")) || out.contains(QLatin1String("no such atom")) ? QString() : out;
}

DesktopSession::Geometry DesktopSession::geometry(unsigned long window) const
{
    Geometry g;
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)}).out;
    auto field = [&info](const char *label) {
        const QRegularExpression re(QString::fromLatin1(label) + QStringLiteral(":\\s*(-?\\d+)"));
        return re.match(info).captured(1).toInt();
    };
    g.x = field("Absolute upper-left X");
    g.y = field("Absolute upper-left Y");
    g.width = field("Width");
    g.height = field("Height");
    // A window the window manager took out of its frame has none, whatever extents it left on it.
    const QString tree = run(QStringLiteral("xwininfo"),
                             {QStringLiteral("-id"), QString::number(window), QStringLiteral("-children")})
                             .out;
    const QRegularExpression parentLine(QStringLiteral("Parent window id: [^\\n]*"));
    const bool unframed = parentLine.match(tree).captured().contains(QLatin1String("(the root window)"));
    const QString extents = unframed ? QString() : property(window, QStringLiteral("_NET_FRAME_EXTENTS"));
    const QStringList values = extents.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (values.size() == 4) {
        g.left = values[0].trimmed().toInt();
        g.right = values[1].trimmed().toInt();
        g.top = values[2].trimmed().toInt();
        g.bottom = values[3].trimmed().toInt();
    }
    return g;
}

namespace {

// An X window dump: a header of big-endian 32-bit fields, the window name, the colour map, then
// the pixels in rows of bytes_per_line. Only the true-colour layouts of Xvfb's depths (24 bits of
// colour in 32-bit pixels, or 16-bit pixels) are read.
QImage fromXwd(const QByteArray &dump)
{
    auto field = [&dump](int index) -> quint32 {
        const auto *p = reinterpret_cast<const uchar *>(dump.constData()) + index * 4;
        return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
    };
    if (dump.size() < 100)
        return {};
    const quint32 headerSize = field(0), version = field(1), format = field(2), width = field(4), height = field(5);
    const quint32 byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12);
    const quint32 redMask = field(14), greenMask = field(15), blueMask = field(16), colors = field(19);
    constexpr quint32 kZPixmap = 2;
    if (version != 7 || format != kZPixmap || (bitsPerPixel != 32 && bitsPerPixel != 16) || width == 0 || height == 0
        || width > 16384 || height > 16384 || redMask == 0 || greenMask == 0 || blueMask == 0)
        return {};
    const qint64 start = qint64(headerSize) + qint64(colors) * 12;
    if (bytesPerLine < width * (bitsPerPixel / 8) || start + qint64(bytesPerLine) * height > dump.size())
        return {};
    auto channel = [](quint32 pixel, quint32 mask) {
        const int shift = std::countr_zero(mask);
        const quint32 max = mask >> shift;
        return int(((pixel & mask) >> shift) * 255 / max);
    };
    QImage image(int(width), int(height), QImage::Format_RGB32);
    const int bytes = int(bitsPerPixel / 8);
    for (quint32 y = 0; y < height; ++y) {
        const auto *row = reinterpret_cast<const uchar *>(dump.constData()) + start + qint64(y) * bytesPerLine;
        for (quint32 x = 0; x < width; ++x) {
            const uchar *p = row + x * bytes;
            quint32 pixel = 0;
            for (int i = 0; i < bytes; ++i) // byte order 0: least significant byte first
                pixel |= quint32(p[byteOrder == 0 ? i : bytes - 1 - i]) << (8 * i);
            image.setPixel(int(x), int(y),
                           qRgb(channel(pixel, redMask), channel(pixel, greenMask), channel(pixel, blueMask)));
        }
    }
    return image;
}

} // namespace

QImage DesktopSession::grab(unsigned long window) const
{
    QProcess xwd;
    xwd.setProcessEnvironment(m_env);
    xwd.setChildProcessModifier(childSetup());
    xwd.start(QStringLiteral("xwd"), {QStringLiteral("-silent"), QStringLiteral("-id"), QString::number(window)});
    if (!xwd.waitForFinished(60000) || xwd.exitStatus() != QProcess::NormalExit || xwd.exitCode() != 0) {
        stop(&xwd);
        return {};
    }
    return fromXwd(xwd.readAllStandardOutput());
}

DesktopSession::Area DesktopSession::workArea() const
{
    const QString out = run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")}).out;
    const QStringList values = out.section(u'=', 1).split(u',', Qt::SkipEmptyParts);
    if (values.size() >= 4)
        return {values[0].trimmed().toInt(), values[1].trimmed().toInt(), values[2].trimmed().toInt(),
                values[3].trimmed().toInt()};
    const QStringList size = m_options.screen.split(u'x');
    return {0, 0, size.value(0).toInt(), size.value(1).toInt()};
}

bool DesktopSession::requestState(unsigned long window, bool add, const QStringList &states) const
{
    xcb_connection_t *connection = xcb_connect(m_display.toLatin1().constData(), nullptr);
    if (!connection || xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    auto atom = [connection](const QString &name) {
        const QByteArray text = name.toLatin1();
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(text.size()), text.constData()), nullptr);
        const xcb_atom_t a = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window);
    event.type = atom(QStringLiteral("_NET_WM_STATE"));
    event.data.data32[0] = add ? 1 : 0;
    event.data.data32[1] = atom(states.value(0));
    event.data.data32[2] = states.size() > 1 ? atom(states.value(1)) : 0;
    event.data.data32[3] = 2; // source: a pager, acting for the user
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    // A round trip: the server handles the request before the connection goes, not maybe after.
    xcb_get_input_focus_reply_t *reply = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection),
                                                                   nullptr);
    const bool sent = reply != nullptr;
    std::free(reply);
    xcb_disconnect(connection);
    return sent;
}
