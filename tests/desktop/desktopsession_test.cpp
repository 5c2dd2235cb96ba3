#include "support/desktopsession.h"

#include <QProcess>

#include <gtest/gtest.h>

// The desktop harness itself: a display with a window manager that frames a real client.
TEST(DesktopSession, FramesARealWindowAndStopsWhatItStarted)
{
    if (DesktopSession::displayServerMissing())
        GTEST_SKIP() << "no X server can be started here (Xvfb is not installed)";
    QString display;
    {
        DesktopSession session;
        ASSERT_TRUE(session.ok()) << session.why().toStdString();
        display = session.display();
        QProcess *editor = session.start(QStringLiteral(QUILLORA_EXECUTABLE), {});
        const unsigned long window = session.findWindow(QStringLiteral("Quillora"));
        ASSERT_NE(window, 0ul) << QString::fromUtf8(editor->readAllStandardError()).toStdString();
        ASSERT_TRUE(DesktopSession::waitFor([&] { return session.geometry(window).top > 0; }))
            << "the window manager gave the window no frame";
    }
    // Nothing of the session is left: its display no longer answers.
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral("xprop"), {QStringLiteral("-root")});
    ASSERT_TRUE(probe.waitForFinished(10000));
    EXPECT_NE(probe.exitCode(), 0) << "the display " << display.toStdString() << " is still up";
}
