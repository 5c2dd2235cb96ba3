/*
 * Runs the editor on a small RTF file inside a DesktopSession, drives it with xdotool and reads
 * both X selections with xclip, as another client would. Selecting all must make the primary
 * selection serve the plain text; copying must put that text and an HTML form with the bold word
 * on the clipboard. The steps build on each other: the window is found and activated before keys
 * are sent, and the copy takes what the first step selected.
 */
#include "support/desktopsession.h"
#include "support/testdata.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

// The X11 primary selection is made only when another client asks for it; asking must still
// give the selected text, and a copy the formatted text.
TEST(PrimarySelection, SelectAllIsServedToOtherClientsAndCopyKeepsTheFormat)
{
    if (DesktopSession::displayServerMissing())
        GTEST_SKIP() << "no X server can be started here (Xvfb is not installed)";
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        << "xclip is missing (scripts/install-deps.sh)";
    DesktopSession session;
    ASSERT_TRUE(session.ok()) << session.why().toStdString();

    const QString path = session.home() + QStringLiteral("/selection.rtf");
    writeFileBytes(
        path,
        "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 \\'82\\'6c\\'82\\'72 \\'83\\'53\\'83\\'56\\'83\\'62\\'83\\'4e;}}"
        "\\pard\\f0\\fs20 plain {\\b bold} \\'93\\'fa\\'96\\'7b\\'8c\\'ea\\par second line\\par}");
    QProcess *editor = session.start(QStringLiteral(QUILLORA_EXECUTABLE), {path});
    const unsigned long window = session.findWindow(QStringLiteral("selection.rtf"));
    ASSERT_NE(window, 0ul) << QString::fromUtf8(editor->readAllStandardError()).toStdString();
    const QString id = QString::number(window);
    session.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), id});

    auto selection = [&](const QString &which, const QStringList &more = {}) {
        return session
            .run(QStringLiteral("xclip"), QStringList{QStringLiteral("-o"), QStringLiteral("-selection"), which} + more,
                 5000)
            .out;
    };
    // The paragraph end between the two lines comes out as a line break, while the closing \par
    // adds none.
    const QString text = QStringLiteral("plain bold 日本語\nsecond line");
    // Ctrl+A is pressed again on each check, so a key that came before the window could take it
    // costs only one more round.
    bool served = DesktopSession::waitFor([&] {
        session.run(QStringLiteral("xdotool"),
                    {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+a")});
        return selection(QStringLiteral("primary")) == text;
    });
    EXPECT_TRUE(served) << "primary selection: " << selection(QStringLiteral("primary")).toStdString();

    session.run(QStringLiteral("xdotool"),
                {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+c")});
    QString html;
    EXPECT_TRUE(DesktopSession::waitFor([&] {
        html = selection(QStringLiteral("clipboard"), {QStringLiteral("-t"), QStringLiteral("text/html")});
        return html.contains(QStringLiteral("second line"));
    })) << html.toStdString();
    // CSS reads 700 and bold as the same weight, so either spelling will do.
    EXPECT_TRUE(html.contains(QStringLiteral("font-weight:700")) || html.contains(QStringLiteral("font-weight:bold")))
        << html.toStdString();
    EXPECT_EQ(selection(QStringLiteral("clipboard")), text);
}
