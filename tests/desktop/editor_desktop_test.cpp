// The real editor on a real X desktop: Xvfb with openbox framing its windows, driven by real X
// input (xdotool), checked by what the window manager and the files on disk say.
#include "support/desktopsession.h"
#include "support/testdata.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

constexpr int kLong = 60000; // generous: the machine may be busy

QRect outerOf(const DesktopSession::Geometry &g)
{
    return {g.outerX(), g.outerY(), g.outerWidth(), g.outerHeight()};
}

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The default settings file with some lines replaced (line numbers from 1).
QByteArray settingsFile(const std::map<int, QByteArray> &lines)
{
    QList<QByteArray> all = readFileBytes(testDataPath(QStringLiteral("settings/default.qls"))).split('\n');
    for (const auto &[number, text] : lines)
        all[number - 1] = text + '\r';
    return all.join('\n');
}

QList<QByteArray> firstLines(const QString &path, int count)
{
    QList<QByteArray> lines = readFileBytes(path).split('\n');
    QList<QByteArray> out;
    for (int i = 0; i < count && i < lines.size(); ++i)
        out << lines[i].trimmed();
    return out;
}

// CPU time used so far by a process (user and system ticks), or -1 once it is gone.
long long cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = stat.readAll().split(')').value(1).trimmed().split(' ');
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}

// Waits until a process has gone idle: its CPU time stands still for a while (what it was doing
// done, its toolkit's short timers too, waiting in its event loop).
bool goesIdle(QProcess *process)
{
    long long last = -2;
    QElapsedTimer still;
    return DesktopSession::waitFor(
        [&] {
            const long long now = cpuTicks(process->processId());
            if (now != last || now < 0) {
                last = now;
                still.start();
                return false;
            }
            return still.elapsed() >= 1500;
        },
        kLong * 2);
}

class EditorOnDesktop : public ::testing::Test {
protected:
    void SetUp() override { startSession({}); }

    void startSession(const DesktopSession::Options &options)
    {
        if (DesktopSession::displayServerMissing())
            GTEST_SKIP() << "no X server can be started here (Xvfb is not installed)";
        m_session = std::make_unique<DesktopSession>(options);
        ASSERT_TRUE(m_session->ok()) << m_session->why().toStdString();
        m_documents = m_session->home() + QStringLiteral("/docs");
        QDir().mkpath(m_documents);
    }

    DesktopSession &session() { return *m_session; }
    QString doc(const QString &name) const { return m_documents + u'/' + name; }

    // A small Rich Text document and, when given, its settings file.
    QString writeDocument(const QString &name, const QByteArray &qls = {})
    {
        const QString path = doc(name + QStringLiteral(".rtf"));
        writeFileBytes(path, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 abc}");
        if (!qls.isEmpty())
            writeFileBytes(doc(name + QStringLiteral(".qls")), qls);
        return path;
    }

    QProcess *startEditor(const QStringList &arguments = {})
    {
        QProcess *editor = session().start(QStringLiteral(QUILLORA_EXECUTABLE), arguments);
        m_editors.push_back(editor);
        return editor;
    }

    unsigned long editorWindow(const QString &title)
    {
        const unsigned long window = session().findWindow(title, kLong);
        EXPECT_NE(window, 0ul) << "no window titled " << title.toStdString() << ": "
                               << (m_editors.empty()
                                       ? std::string()
                                       : QString::fromUtf8(m_editors.back()->readAllStandardError()).toStdString());
        return window;
    }

    // Waits until the window's outer frame is the one expected; the final frame is returned.
    QRect waitForOuter(unsigned long window, const QRect &expected)
    {
        QRect now;
        DesktopSession::waitFor(
            [&] {
                now = outerOf(session().geometry(window));
                return now == expected;
            },
            kLong);
        return now;
    }

    void keys(const QStringList &names)
    {
        for (const QString &name : names) {
            const auto r = session().run(QStringLiteral("xdotool"),
                                         {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), name});
            // No pause between keys: the X server hands them to the editor in order, behind the
            // focus changes before them. A key that maps a window is followed by a wait for it.
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        }
    }

    void type(const QString &text)
    {
        session().run(QStringLiteral("xdotool"),
                      {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"), text});
    }

    void activate(unsigned long window)
    {
        session().run(QStringLiteral("xdotool"),
                      {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)});
        // Keys sent from now on reach the editor after its focus event.
        EXPECT_TRUE(DesktopSession::waitFor([&] { return activeWindow() == window; }, kLong))
            << "window " << window << " did not become active";
    }

    unsigned long activeWindow()
    {
        return session().run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).out.trimmed().toULong();
    }

    // The window that has the X keyboard focus (with no window manager nobody sets the active one).
    unsigned long focusedWindow()
    {
        return session().run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).out.trimmed().toULong();
    }

    // A menu of the last editor started, by its accelerator; back once it is up, as on a loaded
    // machine the next key could otherwise reach the window before the menu does.
    void openMenu(const QString &accelerator)
    {
        const qint64 pid = m_editors.back()->processId();
        const qsizetype before = session().shownWindows(pid);
        keys({accelerator});
        EXPECT_TRUE(DesktopSession::waitFor([&] { return session().shownWindows(pid) > before; }, kLong))
            << "no menu for " << accelerator.toStdString();
    }

    bool finishes(QProcess *editor)
    {
        return DesktopSession::waitFor([editor] { return editor->state() == QProcess::NotRunning; }, kLong);
    }

    // Exit from the File menu by its accelerators: Alt+F, X.
    void exitByMenu(unsigned long window)
    {
        activate(window);
        openMenu(QStringLiteral("alt+f"));
        keys({QStringLiteral("x")});
    }

    // The frame toggle from the settings menu (Alt+O; the last of its own items, before the
    // status bar toggle).
    void toggleFrameByMenu()
    {
        openMenu(QStringLiteral("alt+o"));
        keys({QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Return")});
    }

    QRect workArea() const
    {
        const DesktopSession::Area a = m_session->workArea();
        return {a.x, a.y, a.width, a.height};
    }

    // The first four lines of a settings file for these bounds: width, height, left, top.
    static QList<QByteArray> linesOf(const QRect &r)
    {
        return {QByteArray::number(r.width()), QByteArray::number(r.height()), QByteArray::number(r.x()),
                QByteArray::number(r.y())};
    }

    void maximise(unsigned long window, bool on)
    {
        ASSERT_TRUE(session().requestState(window, on,
                                           {QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT"),
                                            QStringLiteral("_NET_WM_STATE_MAXIMIZED_HORZ")}));
        EXPECT_TRUE(DesktopSession::waitFor(
            [&] {
                return session().property(window, QStringLiteral("_NET_WM_STATE")).contains(QLatin1String("MAXIMIZED"))
                       == on;
            },
            kLong))
            << (on ? "not maximised" : "still maximised");
    }

    bool skipsTaskbar(unsigned long window)
    {
        return session()
            .property(window, QStringLiteral("_NET_WM_STATE"))
            .contains(QLatin1String("_NET_WM_STATE_SKIP_TASKBAR"));
    }

    std::unique_ptr<DesktopSession> m_session;
    QString m_documents;
    std::vector<QProcess *> m_editors;
};

TEST_F(EditorOnDesktop, NewEditorComesUpAtTheStartPlaceByItsOuterFrame)
{
    startEditor();
    const unsigned long window = editorWindow(QStringLiteral("Quillora"));
    ASSERT_NE(window, 0ul);
    const QRect outer = waitForOuter(window, QRect(67, 113, 435, 300));
    EXPECT_EQ(outer, QRect(67, 113, 435, 300)) << describe(outer).toStdString();
    EXPECT_GT(session().geometry(window).top, 0) << "the window manager framed nothing";
}

TEST_F(EditorOnDesktop, OpeningAndClosingEightTimesLeavesTheBoundsAlone)
{
    const QByteArray bounds[4] = {"300", "200", "150", "140"};
    const QString path = writeDocument(QStringLiteral("cycle"),
                                       settingsFile({{1, bounds[0]}, {2, bounds[1]}, {3, bounds[2]}, {4, bounds[3]}}));
    const QString qls = doc(QStringLiteral("cycle.qls"));
    for (int cycle = 1; cycle <= 8; ++cycle) {
        QProcess *editor = startEditor({path});
        const unsigned long window = editorWindow(QStringLiteral("cycle.rtf"));
        ASSERT_NE(window, 0ul) << "cycle " << cycle;
        const QRect outer = waitForOuter(window, QRect(150, 140, 300, 200));
        EXPECT_EQ(outer, QRect(150, 140, 300, 200)) << "cycle " << cycle << ": " << describe(outer).toStdString();
        exitByMenu(window);
        ASSERT_TRUE(finishes(editor)) << "cycle " << cycle;
        const QList<QByteArray> lines = firstLines(qls, 4);
        ASSERT_EQ(lines, QList<QByteArray>(std::begin(bounds), std::end(bounds)))
            << "cycle " << cycle << ": " << lines.join(' ').toStdString();
    }
}

TEST_F(EditorOnDesktop, BoundsBeyondTheScreenAreLimitedToIt)
{
    // As big as the lines hold: the window takes the screen at most, and that is what is saved.
    const QString path = writeDocument(
        QStringLiteral("huge"), settingsFile({{1, "43543543"}, {2, "43543543"}, {3, "43543543"}, {4, "43543543"}}));
    QProcess *editor = startEditor({path});
    const unsigned long window = editorWindow(QStringLiteral("huge.rtf"));
    ASSERT_NE(window, 0ul);
    // The screen less what a panel of the window manager keeps for itself.
    const QRect area = workArea();
    const QRect outer = waitForOuter(window, area);
    EXPECT_EQ(outer, area) << describe(outer).toStdString();
    exitByMenu(window);
    ASSERT_TRUE(finishes(editor));
    EXPECT_EQ(firstLines(doc(QStringLiteral("huge.qls")), 4), linesOf(area));
}

TEST_F(EditorOnDesktop, MaximisedAndRestoredTheWindowSavesAndComesBackAtItsOwnBounds)
{
    const QString path = writeDocument(QStringLiteral("max"),
                                       settingsFile({{1, "300"}, {2, "200"}, {3, "150"}, {4, "140"}}));
    const QRect own(150, 140, 300, 200);
    QProcess *editor = startEditor({path});
    unsigned long window = editorWindow(QStringLiteral("max.rtf"));
    ASSERT_NE(window, 0ul);
    ASSERT_EQ(waitForOuter(window, own), own);
    // Maximised, a window manager may drop the frame's borders (xfwm4) or change its extents.
    maximise(window, true);
    const QRect area = workArea();
    EXPECT_EQ(waitForOuter(window, area), area) << "maximised";
    maximise(window, false);
    EXPECT_EQ(waitForOuter(window, own), own) << "restored";
    exitByMenu(window);
    ASSERT_TRUE(finishes(editor));
    EXPECT_EQ(firstLines(doc(QStringLiteral("max.qls")), 4), linesOf(own));

    startEditor({path});
    window = editorWindow(QStringLiteral("max.rtf"));
    ASSERT_NE(window, 0ul);
    EXPECT_EQ(waitForOuter(window, own), own) << "at the next start";
}

TEST_F(EditorOnDesktop, ClosedMaximisedTheWindowSavesTheFrameItHadAndComesBackInside)
{
    const QString path = writeDocument(QStringLiteral("big"),
                                       settingsFile({{1, "300"}, {2, "200"}, {3, "150"}, {4, "140"}}));
    QProcess *editor = startEditor({path});
    unsigned long window = editorWindow(QStringLiteral("big.rtf"));
    ASSERT_NE(window, 0ul);
    ASSERT_EQ(waitForOuter(window, QRect(150, 140, 300, 200)), QRect(150, 140, 300, 200));
    maximise(window, true);
    const QRect area = workArea();
    ASSERT_EQ(waitForOuter(window, area), area) << "maximised";
    exitByMenu(window);
    ASSERT_TRUE(finishes(editor));
    // What was on the screen: the frame of the maximised window, no border beyond the screen.
    EXPECT_EQ(firstLines(doc(QStringLiteral("big.qls")), 4), linesOf(area));

    startEditor({path});
    window = editorWindow(QStringLiteral("big.rtf"));
    ASSERT_NE(window, 0ul);
    const QRect outer = waitForOuter(window, area);
    EXPECT_EQ(outer, area) << "at the next start: " << describe(outer).toStdString();
}

TEST_F(EditorOnDesktop, NoTaskbarButtonFromTheStartAndAfterTheFrameToggle)
{
    const QString path = writeDocument(QStringLiteral("hidden"), settingsFile({{24, "0"}}));
    const QString qls = doc(QStringLiteral("hidden.qls"));
    QProcess *editor = startEditor({path});
    const unsigned long window = editorWindow(QStringLiteral("hidden.rtf"));
    ASSERT_NE(window, 0ul);
    const QRect start(67, 113, 435, 300);
    EXPECT_EQ(waitForOuter(window, start), start);
    EXPECT_TRUE(skipsTaskbar(window)) << session().property(window, QStringLiteral("_NET_WM_STATE")).toStdString();

    activate(window);
    toggleFrameByMenu(); // frame off
    DesktopSession::waitFor([&] { return session().geometry(window).top == 0; }, kLong);
    EXPECT_EQ(session().geometry(window).top, 0) << "the frame is still there";
    EXPECT_TRUE(DesktopSession::waitFor([&] { return skipsTaskbar(window); }, kLong));
    EXPECT_EQ(waitForOuter(window, start), start) << "without its frame";

    // No click: the keyboard reaches the window at once, typing and the menu's accelerators too.
    toggleFrameByMenu(); // frame on
    DesktopSession::waitFor([&] { return session().geometry(window).top > 0; }, kLong);
    EXPECT_GT(session().geometry(window).top, 0) << "the frame did not come back";
    EXPECT_TRUE(DesktopSession::waitFor([&] { return skipsTaskbar(window); }, kLong));
    EXPECT_EQ(waitForOuter(window, start), start) << "with its frame again";
    EXPECT_TRUE(DesktopSession::waitFor([&] { return activeWindow() == window; }, kLong))
        << "the keyboard went elsewhere";

    type(QStringLiteral("xyz"));
    keys({QStringLiteral("ctrl+s")});
    EXPECT_TRUE(DesktopSession::waitFor([&] { return readFileBytes(path).contains("xyz"); }, kLong));
    exitByMenu(window);
    ASSERT_TRUE(finishes(editor));
    EXPECT_EQ(firstLines(qls, 4), (QList<QByteArray>{"435", "300", "67", "113"}));
}

TEST_F(EditorOnDesktop, AboutBoxIsADialogFrameCentredOnTheScreen)
{
    startEditor();
    const unsigned long window = editorWindow(QStringLiteral("Quillora"));
    ASSERT_NE(window, 0ul);
    waitForOuter(window, QRect(67, 113, 435, 300));
    activate(window);
    openMenu(QStringLiteral("alt+h"));
    keys({QStringLiteral("Up"), QStringLiteral("Return")});
    const unsigned long box = editorWindow(QStringLiteral("バージョン情報"));
    ASSERT_NE(box, 0ul);
    // 280 pixels of client width, 165 outer height, centred on the 1024 x 768 screen; under a
    // title bar taller than Windows 95's, the 4 pixels of the box below the OK button (bottom
    // 137) stay.
    DesktopSession::Geometry g;
    auto placed = [&] {
        g = session().geometry(box);
        return g.width == 280 && g.outerHeight() == std::max(165, 137 + 4 + g.top + g.bottom) && g.height >= 141
               && g.top > 0 && std::abs(outerOf(g).center().x() - 512) <= 1
               && std::abs(outerOf(g).center().y() - 384) <= 1;
    };
    DesktopSession::waitFor(placed, kLong);
    EXPECT_TRUE(placed()) << "client width " << g.width << ", outer " << describe(outerOf(g)).toStdString();
    const QString actions = session().property(box, QStringLiteral("_NET_WM_ALLOWED_ACTIONS"));
    EXPECT_FALSE(actions.contains(QLatin1String("MAXIMIZE"))) << actions.toStdString();
    EXPECT_FALSE(actions.contains(QLatin1String("RESIZE"))) << actions.toStdString();
    // The box asks for moving alone (Motif functions: no minimise, maximise or close); openbox
    // keeps a minimise button on every dialog whatever it is asked.
    const QString motif = session().property(box, QStringLiteral("_MOTIF_WM_HINTS"));
    const QStringList fields = motif.section(u'=', 1).split(u',', Qt::SkipEmptyParts);
    ASSERT_GE(fields.size(), 2) << motif.toStdString();
    const unsigned functions = fields[1].trimmed().toUInt(nullptr, 16);
    EXPECT_EQ(functions & (0x8u | 0x10u | 0x20u), 0u) << motif.toStdString();
    EXPECT_TRUE(session().property(box, QStringLiteral("_NET_WM_WINDOW_TYPE")).contains(QLatin1String("DIALOG")));
    keys({QStringLiteral("Escape")});
}

TEST_F(EditorOnDesktop, ExitWithTheHelpViewerOpenEndsTheProcess)
{
    QProcess *editor = startEditor();
    const unsigned long window = editorWindow(QStringLiteral("Quillora"));
    ASSERT_NE(window, 0ul);
    activate(window);
    openMenu(QStringLiteral("alt+h"));
    keys({QStringLiteral("Return")});
    ASSERT_NE(editorWindow(QStringLiteral("ヘルプ")), 0ul);
    exitByMenu(window);
    EXPECT_TRUE(finishes(editor)) << "the editor's process is still running";
}

TEST_F(EditorOnDesktop, ComingBackFromAnotherApplicationLeavesTheFocusWhereItWas)
{
    const QString path = writeDocument(QStringLiteral("focus"));
    QProcess *editor = startEditor({path});
    const unsigned long window = editorWindow(QStringLiteral("focus.rtf"));
    ASSERT_NE(window, 0ul);
    waitForOuter(window, QRect(67, 113, 435, 300));
    activate(window);
    keys({QStringLiteral("ctrl+a")}); // the whole text selected in the editor
    // Into the size box (below the menu bar, left 134..167 of the toolbar), its text selected.
    const DesktopSession::Geometry g = session().geometry(window);
    session().run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(g.x + 150),
                                              QString::number(g.y + 37), QStringLiteral("click"), QStringLiteral("1")});
    keys({QStringLiteral("ctrl+a")});

    QProcess *other = session().start(QStringLiteral("xmessage"), {QStringLiteral("another application")});
    const unsigned long otherWindow = session().findWindow(QStringLiteral("xmessage"), kLong);
    ASSERT_NE(otherWindow, 0ul) << QString::fromUtf8(other->readAllStandardError()).toStdString();
    activate(otherWindow);
    // Qt takes a window's deactivation in a moment after the focus left it; the editor has it
    // once it has nothing left to do.
    ASSERT_TRUE(goesIdle(editor)) << "the editor did not settle in the background";
    activate(window);
    type(QStringLiteral("7")); // the size box takes it: the selected text becomes 7 points
    keys({QStringLiteral("ctrl+s")});
    QByteArray saved;
    DesktopSession::waitFor(
        [&] {
            saved = readFileBytes(path);
            return saved.contains("\\fs14");
        },
        kLong);
    EXPECT_TRUE(saved.contains("abc")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("\\fs14")) << saved.toStdString();
}

// Without a window manager the editor gives itself the keyboard after the frame toggle.
class EditorWithoutWindowManager : public EditorOnDesktop {
protected:
    void SetUp() override
    {
        DesktopSession::Options options;
        options.windowManager = false;
        startSession(options);
    }
};

TEST_F(EditorWithoutWindowManager, OuterIsClientAndTheKeyboardFollowsTheFrameToggle)
{
    const QString path = writeDocument(QStringLiteral("bare"));
    QProcess *editor = startEditor({path});
    const unsigned long window = editorWindow(QStringLiteral("bare.rtf"));
    ASSERT_NE(window, 0ul);
    const QRect start(67, 113, 435, 300);
    EXPECT_EQ(waitForOuter(window, start), start);
    session().run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QString::number(window)});
    ASSERT_TRUE(DesktopSession::waitFor([&] { return focusedWindow() == window; }, kLong))
        << "the window did not take the focus";
    const QString framed = session().property(window, QStringLiteral("_MOTIF_WM_HINTS"));
    toggleFrameByMenu();
    // The new hints are set while the window is unmapped, which takes the focus from it: the
    // focus on it after them is the editor's own doing.
    EXPECT_TRUE(DesktopSession::waitFor(
        [&] {
            return session().property(window, QStringLiteral("_MOTIF_WM_HINTS")) != framed && focusedWindow() == window;
        },
        kLong))
        << "no keyboard after the frame toggle: " << framed.toStdString();
    EXPECT_EQ(waitForOuter(window, start), start);
    type(QStringLiteral("xyz"));
    keys({QStringLiteral("ctrl+s")});
    EXPECT_TRUE(DesktopSession::waitFor([&] { return readFileBytes(path).contains("xyz"); }, kLong));
    openMenu(QStringLiteral("alt+f"));
    keys({QStringLiteral("x")});
    EXPECT_TRUE(finishes(editor));
}

} // namespace

namespace {

// A Wayland compositor of the session's own (weston, headless), or null when weston is missing.
QProcess *startWeston(DesktopSession &session, const QString &socket)
{
    if (QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty())
        return nullptr;
    QProcess *weston = session.start(QStringLiteral("weston"),
                                     {QStringLiteral("--backend=headless-backend.so"),
                                      QStringLiteral("--socket=") + socket, QStringLiteral("--idle-time=0")});
    const QString path = session.environment().value(QStringLiteral("XDG_RUNTIME_DIR")) + u'/' + socket;
    DesktopSession::waitFor([&] { return QFileInfo::exists(path) || weston->state() == QProcess::NotRunning; }, kLong);
    return QFileInfo::exists(path) ? weston : nullptr;
}
} // namespace

TEST_F(EditorOnDesktop, WaylandWithAnXDisplayBesideRunsOnX11)
{
    QProcess *weston = startWeston(session(), QStringLiteral("wayland-quillora"));
    if (!weston)
        GTEST_SKIP() << "weston is not installed: no Wayland compositor to start";
    QProcessEnvironment env = session().environment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-quillora"));
    QProcess *editor = session().start(QStringLiteral(QUILLORA_EXECUTABLE), {}, env);
    m_editors.push_back(editor);
    // On X11 the window is the window manager's to frame, at the start place.
    const unsigned long window = editorWindow(QStringLiteral("Quillora"));
    ASSERT_NE(window, 0ul);
    EXPECT_EQ(waitForOuter(window, QRect(67, 113, 435, 300)), QRect(67, 113, 435, 300));
}

TEST_F(EditorOnDesktop, WaylandAloneRunsWithoutAWordOnStderr)
{
    QProcess *weston = startWeston(session(), QStringLiteral("wayland-alone"));
    if (!weston)
        GTEST_SKIP() << "weston is not installed: no Wayland compositor to start";
    // Everything X11-only at once: place and size, no frame, no taskbar button.
    const QString path =
        writeDocument(QStringLiteral("wayland"),
                      settingsFile({{1, "43543543"}, {2, "43543543"}, {3, "-5"}, {4, "-5"}, {7, "0"}, {24, "0"}}));
    QProcessEnvironment env = session().environment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-alone"));
    QProcess *editor = session().start(QStringLiteral(QUILLORA_EXECUTABLE), {path}, env);
    ASSERT_TRUE(editor->waitForStarted(kLong));
    ASSERT_TRUE(goesIdle(editor)) << "the editor did not settle";
    ASSERT_EQ(editor->state(), QProcess::Running) << QString::fromUtf8(editor->readAllStandardError()).toStdString();
    DesktopSession::stop(editor);
    EXPECT_EQ(QString::fromUtf8(editor->readAllStandardError()).toStdString(), "");
}

TEST_F(EditorOnDesktop, WaylandAboutBoxHasNoCaptionButtonsAndKeepsItsMarginBelowOk)
{
    QProcess *weston = startWeston(session(), QStringLiteral("wayland-about"));
    if (!weston)
        GTEST_SKIP() << "weston is not installed: no Wayland compositor to start";
    QProcessEnvironment env = session().environment();
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-about"));
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QUILLORA_DRIVER_SHIM));
    QProcess *editor = session().start(QStringLiteral(QUILLORA_EXECUTABLE), {}, env);
    QString err;
    auto reported = [&](const QString &what) {
        return DesktopSession::waitFor(
            [&] {
                err += QString::fromUtf8(editor->readAllStandardError());
                return err.contains(what);
            },
            kLong);
    };
    ASSERT_TRUE(reported(QStringLiteral("driver: ready"))) << err.toStdString();
    editor->write("trigger About1\n");
    ASSERT_TRUE(reported(QStringLiteral("done\ttrigger About1"))) << err.toStdString();
    QStringList fields;
    DesktopSession::waitFor(
        [&] {
            editor->write("modal\n");
            if (!reported(QStringLiteral("done\tmodal")))
                return false;
            const qsizetype at = err.lastIndexOf(QStringLiteral("driver: modal\t"));
            fields = at < 0 ? QStringList() : err.mid(at).section(u'\n', 0, 0).split(u'\t');
            err.clear();
            return fields.size() == 7;
        },
        kLong);
    ASSERT_EQ(fields.size(), 7) << err.toStdString();
    EXPECT_EQ(fields[1], QStringLiteral("ぱるもん Quillora バージョン情報"));
    // The toolkit's own decoration always carries minimise and maximise buttons: the box draws
    // its caption and border itself, inside its window.
    EXPECT_EQ(fields[2], QStringLiteral("1"));
    EXPECT_EQ(fields[3], QStringLiteral("0,0,0,0"));
    // 280 pixels of client width and the Windows 95 frame: 3 of border each side, 18 of caption.
    EXPECT_EQ(fields[4].toInt(), 280 + 3 + 3);
    // Below the OK button the box keeps 4 pixels and its bottom border.
    EXPECT_GE(fields[5].toInt(), fields[6].toInt() + 4 + 3);
    DesktopSession::stop(editor);
}
