#include "platform/formats/documentio.h"
#include "support/desktopsession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kAnthySchema = QStringLiteral("org.freedesktop.ibus.engine.anthy.common");

// Japanese typed as a user types it: the real editor on a private desktop with a session bus, the
// ibus daemon with the Anthy engine in Hiragana mode, Qt's ibus input context, and romaji sent as
// real X key events. The document is named, with a settings file that turns the text saver on
// after one idle minute.
class InputMethod : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (DesktopSession::displayServerMissing())
            GTEST_SKIP() << "no X server can be started here (Xvfb is not installed)";
        for (const char *tool : {"ibus-daemon", "ibus", "gsettings", "xdotool", "xwd"})
            ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                << tool << " is not installed; scripts/install-deps.sh installs it";
        ASSERT_TRUE(QFile::exists(QStringLiteral("/usr/share/ibus/component/anthy.xml")))
            << "the Anthy engine (ibus-anthy) is not installed; scripts/install-deps.sh installs it";
        const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath)
                               + QStringLiteral("/platforminputcontexts/libibusplatforminputcontextplugin.so");
        ASSERT_TRUE(QFile::exists(plugin)) << "Qt's ibus input context is missing: " << plugin.toStdString();

        m_session = std::make_unique<DesktopSession>(DesktopSession::Options{.windowManager = true, .dbus = true});
        ASSERT_TRUE(m_session->ok()) << m_session->why().toStdString();
        DesktopSession &s = *m_session;
        // Debian's ibus engines are Python programs of Debian's own python3; another python3 earlier
        // in the path (a user's or a tool's) lacks their modules.
        s.setEnvironmentValue(QStringLiteral("PATH"),
                              QStringLiteral("/usr/bin:/bin:") + s.environment().value(QStringLiteral("PATH")));

        // The engine takes its mode when it starts, so Hiragana is chosen first. The setting lives
        // in dconf, which the session bus starts on demand.
        const auto mode = s.run(QStringLiteral("gsettings"), {QStringLiteral("set"), kAnthySchema,
                                                              QStringLiteral("input-mode"), QStringLiteral("0")});
        ASSERT_EQ(mode.exitCode, 0) << mode.err.toStdString();
        // In the foreground, as a child of the session, which stops it and the engines it starts.
        m_daemon = s.start(QStringLiteral("ibus-daemon"),
                           {QStringLiteral("--panel=disable"), QStringLiteral("--emoji-extension=disable")});
        const bool engine = DesktopSession::waitFor(
            [&s] {
                // Its exit status says nothing (1 also when the engine was set): ask which is set.
                s.run(QStringLiteral("ibus"), {QStringLiteral("engine"), QStringLiteral("anthy")});
                return s.run(QStringLiteral("ibus"), {QStringLiteral("engine")}).out.trimmed()
                       == QLatin1String("anthy");
            },
            60000);
        ASSERT_TRUE(engine) << "ibus did not take the Anthy engine: "
                            << QString::fromUtf8(m_daemon->readAllStandardError()).toStdString();

        m_document = QDir(s.home()).filePath(QStringLiteral("nikki.rtf"));
        writeFile(m_document, "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 IPAGothic;}}"
                              "\\f0\\fs24 start\\par }");
        // Line 8: one idle minute; 9: the clock element; 19: the text saver on.
        writeFile(
            QDir(s.home()).filePath(QStringLiteral("nikki.qls")),
            "435\r\n300\r\n67\r\n113\r\n16777215\r\n1\r\n1\r\n1\r\n1\r\n10\r\n101\r\n0\r\n10\r\n102\r\n0\r\n10\r\n"
            "Quillora\r\n103\r\n1\r\n0\r\n0\r\n10\r\n1\r\n1\r\n0\r\n0\r\n");

        QProcessEnvironment env = s.environment();
        env.insert(QStringLiteral("QT_IM_MODULE"), QStringLiteral("ibus"));
        m_editor = s.start(QStringLiteral(QUILLORA_EXECUTABLE), {m_document}, env);
        m_window = s.findWindow(QStringLiteral("nikki.rtf"));
        ASSERT_NE(m_window, 0ul) << QString::fromUtf8(m_editor->readAllStandardError()).toStdString();
        const bool focused = DesktopSession::waitFor([this] {
            m_session->run(QStringLiteral("xdotool"),
                           {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(m_window)},
                           5000);
            return m_session->run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).out.trimmed().toULong()
                   == m_window;
        });
        ASSERT_TRUE(focused) << "the editor did not get the keyboard focus";
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Real key events, as xdotool names the keys, a tenth of a second apart.
    void keys(const QStringList &names)
    {
        const auto r = m_session->run(
            QStringLiteral("xdotool"),
            QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100")} + names);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }

    // The document as the editor last saved it, read by the editor's own reader.
    QString savedText() const
    {
        QTextDocument document;
        try {
            documentio::load(m_document, document);
        } catch (...) {
            return {};
        }
        return document.toPlainText();
    }

    // Saves with Ctrl+S and waits until the saved document holds text matching the pattern.
    ::testing::AssertionResult saveAndExpect(const QRegularExpression &pattern)
    {
        keys({QStringLiteral("ctrl+s")});
        if (DesktopSession::waitFor([&] { return pattern.match(savedText()).hasMatch(); }, 60000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the saved document holds \"" << savedText().toStdString() << "\", not "
                                             << pattern.pattern().toStdString();
    }

    // The lower part of the editor's area, where the document has no text: black only while the
    // saver panel covers the editor.
    QImage editorArea() const
    {
        const QImage window = m_session->grab(m_window);
        if (window.isNull())
            return {};
        return window.copy(window.width() / 10, window.height() * 55 / 100, window.width() * 7 / 10,
                           window.height() * 35 / 100);
    }

    static bool saverShown(const QImage &area)
    {
        if (area.isNull())
            return false;
        qint64 black = 0;
        for (int y = 0; y < area.height(); ++y) {
            for (int x = 0; x < area.width(); ++x) {
                const QRgb p = area.pixel(x, y);
                if (qRed(p) + qGreen(p) + qBlue(p) < 30)
                    ++black;
            }
        }
        // The marquee's coloured text may cross the area.
        return black * 10 > qint64(area.width()) * area.height() * 8;
    }

    bool saverShown() const { return saverShown(editorArea()); }

    std::unique_ptr<DesktopSession> m_session;
    QProcess *m_daemon = nullptr;
    QProcess *m_editor = nullptr;
    unsigned long m_window = 0;
    QString m_document;
};

const QStringList kNihongo = {QStringLiteral("n"), QStringLiteral("i"), QStringLiteral("h"), QStringLiteral("o"),
                              QStringLiteral("n"), QStringLiteral("g"), QStringLiteral("o")};

TEST_F(InputMethod, TypingThroughItIsSavedKeepsTheSaverAwayAndEndsIt)
{
    // Romaji, converted with Space and committed with Return: every key is the input method's.
    const QStringList nihongo = kNihongo + QStringList{QStringLiteral("space"), QStringLiteral("Return")};
    keys(nihongo);
    ASSERT_TRUE(saveAndExpect(QRegularExpression(QStringLiteral("^日本語start\\n?$"))));

    // Typing on through the input method, a little every few seconds, for longer than the idle
    // minute since the last key press (the save): the saver stays away.
    QElapsedTimer typing;
    typing.start();
    int rounds = 0;
    while (typing.elapsed() < 75000) {
        keys(nihongo);
        ++rounds;
        ASSERT_FALSE(saverShown()) << "the saver covered the editor " << typing.elapsed() / 1000
                                   << " s after the last key press, while typing through the input method";
        QElapsedTimer pause;
        pause.start();
        DesktopSession::waitFor([&] { return pause.elapsed() > 3000; });
    }

    // Left alone, the editor shows the saver after the idle minute.
    ASSERT_TRUE(DesktopSession::waitFor([this] { return saverShown(); }, 180000)) << "the saver never came";
    // One more tick (the marquee moves) so that the key is not the one at the very tick the
    // panel appeared, which leaves it.
    const QImage shown = m_session->grab(m_window);
    ASSERT_TRUE(DesktopSession::waitFor([&] { return m_session->grab(m_window) != shown; }, 60000))
        << "the saver stands still";

    // A key taken by the input method ends the saver, and the composition it began goes on.
    keys({QStringLiteral("k")});
    EXPECT_TRUE(DesktopSession::waitFor([this] { return !saverShown(); }, 60000))
        << "a key typed through the input method left the saver up";
    keys({QStringLiteral("a"), QStringLiteral("Return")});
    EXPECT_TRUE(saveAndExpect(QRegularExpression(QStringLiteral("^(日本語){%1}かstart\\n?$").arg(rounds + 1))));
}

} // namespace
