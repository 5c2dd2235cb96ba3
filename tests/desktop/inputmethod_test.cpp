#include "platform/formats/documentio.h"
#include "support/desktopsession.h"
#include "support/temporaryuser.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kAnthySchema = QStringLiteral("org.freedesktop.ibus.engine.anthy.common");

// How the desktop's input method is set up for a test.
struct InputMethodSetup {
    QString engine = QStringLiteral("anthy");
    // Off: the composition is shown in the input method's own window, and the application sees
    // nothing of it until it is committed.
    bool embeddedPreedit = true;
    // Mozc will not run as root: the desktop, the input method and the editor then run as an
    // unprivileged user the test creates.
    bool asUser = false;
    QByteArray document = "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 IPAGothic;}}"
                          "\\f0\\fs24 start\\par }";
};

// Japanese typed as a user types it: the real editor on a private desktop with a session bus, the
// ibus daemon with a Japanese engine (Anthy in Hiragana mode, or Mozc switched on), Qt's ibus
// input context, and romaji sent as real X key events. The document is named, with a settings
// file that turns the text saver on after one idle minute.
class InputMethod : public ::testing::Test {
protected:
    virtual InputMethodSetup setup() const { return {}; }

    void SetUp() override
    {
        const InputMethodSetup im = setup();
        if (DesktopSession::displayServerMissing())
            GTEST_SKIP() << "no X server can be started here (Xvfb is not installed)";
        for (const char *tool : {"ibus-daemon", "ibus", "gsettings", "xdotool", "xwd"})
            ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                << tool << " is not installed; scripts/install-deps.sh installs it";
        const QString component = im.engine == QLatin1String("anthy") ? QStringLiteral("anthy")
                                                                      : QStringLiteral("mozc");
        ASSERT_TRUE(QFile::exists(QStringLiteral("/usr/share/ibus/component/%1.xml").arg(component)))
            << "the " << component.toStdString() << " engine (ibus-" << component.toStdString()
            << ") is not installed; scripts/install-deps.sh installs it";
        const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath)
                               + QStringLiteral("/platforminputcontexts/libibusplatforminputcontextplugin.so");
        ASSERT_TRUE(QFile::exists(plugin)) << "Qt's ibus input context is missing: " << plugin.toStdString();

        DesktopSession::Options options{.windowManager = true, .dbus = true};
        if (im.asUser) {
            // The user runs the editor from this build: every folder above it must let others pass
            // (a clone made by `mktemp -d` is private to its owner).
            for (QDir dir(QCoreApplication::applicationDirPath());;) {
                struct stat st {};
                if (::stat(QFile::encodeName(dir.absolutePath()).constData(), &st) == 0 && !(st.st_mode & S_IXOTH))
                    GTEST_SKIP()
                        << "the build lies in " << dir.absolutePath().toStdString()
                        << ", which other users cannot enter, so the input method's user cannot run the editor";
                if (!dir.cdUp())
                    break;
            }
            m_user = std::make_unique<TemporaryUser>();
            if (!m_user->ok())
                GTEST_SKIP() << "this test runs the input method as an unprivileged user it creates, and "
                             << m_user->why().toStdString();
            options.user = std::make_pair(uint(m_user->uid()), uint(m_user->gid()));
        }
        m_session = std::make_unique<DesktopSession>(options);
        ASSERT_TRUE(m_session->ok()) << m_session->why().toStdString();
        DesktopSession &s = *m_session;
        // Debian's ibus engines are Python programs of Debian's own python3; another python3 earlier
        // in the path (a user's or a tool's) lacks their modules.
        s.setEnvironmentValue(QStringLiteral("PATH"),
                              QStringLiteral("/usr/bin:/bin:") + s.environment().value(QStringLiteral("PATH")));

        // Settings the daemon and the engine read when they start; they live in dconf, which the
        // session bus starts on demand.
        auto gsettings = [&s](const QString &schema, const QString &key, const QString &value) {
            return s.run(QStringLiteral("gsettings"), {QStringLiteral("set"), schema, key, value});
        };
        if (im.engine == QLatin1String("anthy")) {
            const auto mode = gsettings(kAnthySchema, QStringLiteral("input-mode"), QStringLiteral("0"));
            ASSERT_EQ(mode.exitCode, 0) << mode.err.toStdString();
        } else {
            // Mozc starts switched off unless told otherwise.
            writeFile(QDir(s.configHome()).filePath(QStringLiteral("mozc/ibus_config.textproto")),
                      "engines {\n  name : \"mozc-jp\"\n  longname : \"Mozc\"\n  layout : \"default\"\n"
                      "  layout_variant : \"\"\n  layout_option : \"\"\n  rank : 80\n}\n"
                      "active_on_launch: True\n");
        }
        // In the foreground, as a child of the session, which stops it and the engines it starts.
        m_daemon = s.start(QStringLiteral("ibus-daemon"),
                           {QStringLiteral("--panel=disable"), QStringLiteral("--emoji-extension=disable")});
        const bool engine = DesktopSession::waitFor(
            [&] {
                // Its exit status says nothing (1 also when the engine was set): ask which is set.
                s.run(QStringLiteral("ibus"), {QStringLiteral("engine"), im.engine});
                return s.run(QStringLiteral("ibus"), {QStringLiteral("engine")}).out.trimmed() == im.engine;
            },
            60000);
        ASSERT_TRUE(engine) << "ibus did not take the " << im.engine.toStdString()
                            << " engine: " << QString::fromUtf8(m_daemon->readAllStandardError()).toStdString();
        if (!im.embeddedPreedit) {
            // The desktop's "embed preedit text" setting reaches the daemon through its panel, which
            // does not run here: the daemon's own property is set instead.
            const QString address = s.run(QStringLiteral("ibus"), {QStringLiteral("address")}).out.trimmed();
            const auto own = s.run(QStringLiteral("gdbus"),
                                   {QStringLiteral("call"), QStringLiteral("--address"), address,
                                    QStringLiteral("--dest"), QStringLiteral("org.freedesktop.IBus"),
                                    QStringLiteral("--object-path"), QStringLiteral("/org/freedesktop/IBus"),
                                    QStringLiteral("--method"), QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                                    QStringLiteral("org.freedesktop.IBus"), QStringLiteral("EmbedPreeditText"),
                                    QStringLiteral("<false>")});
            ASSERT_EQ(own.exitCode, 0) << own.err.toStdString();
        }

        m_document = QDir(s.home()).filePath(QStringLiteral("nikki.rtf"));
        writeFile(m_document, im.document);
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

    // A file in the session's home, owned by the user the session runs as.
    void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        if (m_user) {
            for (QString p = path; p.startsWith(m_session->home()) && p != m_session->home(); p = QFileInfo(p).path())
                ASSERT_EQ(::chown(QFile::encodeName(p).constData(), m_user->uid(), m_user->gid()), 0)
                    << p.toStdString();
        }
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

    // Waits for the saver and one more tick (the marquee moves), so that a key sent next does not
    // fall on the very tick the panel appeared.
    ::testing::AssertionResult waitForMovingSaver()
    {
        if (!DesktopSession::waitFor([this] { return saverShown(); }, 180000))
            return ::testing::AssertionFailure() << "the saver never came";
        const QImage shown = m_session->grab(m_window);
        if (!DesktopSession::waitFor([&] { return m_session->grab(m_window) != shown; }, 60000))
            return ::testing::AssertionFailure() << "the saver stands still";
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<TemporaryUser> m_user; // outlives the session, which stops what runs as the user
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

// The composition shown in the input method's own window: until it is committed the editor sees
// nothing of it but the key presses.
class InputMethodOwnWindow : public InputMethod {
protected:
    InputMethodSetup setup() const override
    {
        InputMethodSetup im;
        im.embeddedPreedit = false;
        return im;
    }
};

TEST_F(InputMethodOwnWindow, EveryKeyItTakesIsActivityAlsoTheOneThatSwitchesItOff)
{
    // Composing for longer than the idle minute without committing: every key counts.
    QElapsedTimer typing;
    typing.start();
    while (typing.elapsed() < 75000) {
        keys(kNihongo);
        ASSERT_FALSE(saverShown()) << "the saver covered the editor " << typing.elapsed() / 1000
                                   << " s into composing in the input method's own window";
        QElapsedTimer pause;
        pause.start();
        DesktopSession::waitFor([&] { return pause.elapsed() > 3000; });
    }

    // A key that goes on composing ends the saver.
    ASSERT_TRUE(waitForMovingSaver());
    keys({QStringLiteral("k")});
    EXPECT_TRUE(DesktopSession::waitFor([this] { return !saverShown(); }, 60000))
        << "a key composing in the input method's own window left the saver up";

    // So does the key that only switches the input method off, after which keys type themselves.
    ASSERT_TRUE(waitForMovingSaver());
    keys({QStringLiteral("Zenkaku_Hankaku")});
    EXPECT_TRUE(DesktopSession::waitFor([this] { return !saverShown(); }, 60000))
        << "the key that switches the input method off left the saver up";
    keys({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")});
    EXPECT_TRUE(saveAndExpect(QRegularExpression(QStringLiteral("xyzstart\\n?$"))));
}

// A paragraph of 60,000 kana, far more than Mozc takes as the text around the caret.
QByteArray hugeParagraph()
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 IPAGothic;}}\\f0\\fs24 ";
    const QString kana = QStringLiteral("あいうえおかきくけこ");
    for (int i = 0; i < 6000; ++i) {
        for (QChar c : kana)
            rtf += "\\u" + QByteArray::number(c.unicode()) + '?';
    }
    return rtf + "\\par }";
}

class Mozc : public InputMethod {
protected:
    InputMethodSetup setup() const override
    {
        InputMethodSetup im;
        im.engine = QStringLiteral("mozc-jp");
        im.asUser = true;
        im.document = hugeParagraph();
        return im;
    }

    // Mozc writes each request it refused into its profile folder.
    qint64 queryOfDeathLogSize() const
    {
        qint64 size = 0;
        for (const QString &folder : {QDir(m_session->home()).filePath(QStringLiteral(".mozc")),
                                      QDir(m_session->configHome()).filePath(QStringLiteral("mozc"))})
            size += QFileInfo(QDir(folder).filePath(QStringLiteral("query_of_death.log"))).size();
        return size;
    }

    // Mozc's suggestion and candidate windows are windows of its renderer process.
    bool candidateWindowShown() const
    {
        return !m_session
                    ->run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                      QStringLiteral("--class"), QStringLiteral("mozc")})
                    .out.trimmed()
                    .isEmpty();
    }
};

TEST_F(Mozc, ConvertsInAHugeParagraphWithoutSplittingIt)
{
    keys(kNihongo + QStringList{QStringLiteral("space"), QStringLiteral("Return")});
    keys({QStringLiteral("ctrl+s")});
    const QString kana = QStringLiteral("あいうえおかきくけこ").repeated(6000);
    QString saved;
    const bool converted = DesktopSession::waitFor(
        [&] {
            saved = savedText();
            if (saved.endsWith(QLatin1Char('\n')))
                saved.chop(1);
            return saved.count(QStringLiteral("日本語")) == 1
                   && QString(saved).remove(QStringLiteral("日本語")) == kana;
        },
        60000);
    EXPECT_TRUE(converted) << "the paragraph holds " << saved.size() << " characters, "
                           << saved.count(QLatin1Char('\n')) << " line breaks, and begins \""
                           << saved.left(20).toStdString() << "\"";
    EXPECT_LT(queryOfDeathLogSize(), 4096) << "Mozc refused the editor's requests";
}

TEST_F(Mozc, ItsSuggestionsGoWithTheSaver)
{
    // Mozc suggests words while the user composes.
    keys(kNihongo);
    ASSERT_TRUE(DesktopSession::waitFor([this] { return candidateWindowShown(); }, 30000))
        << "Mozc showed no suggestions; the windows are:\n"
        << m_session->run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")})
               .out.toStdString();

    ASSERT_TRUE(waitForMovingSaver());
    EXPECT_FALSE(candidateWindowShown()) << "Mozc's suggestions float above the saver";
    // The composition stays in the document.
    keys({QStringLiteral("ctrl+s")});
    const QString kana = QStringLiteral("あいうえおかきくけこ").repeated(6000);
    EXPECT_TRUE(DesktopSession::waitFor(
        [&] {
            const QString saved = savedText().trimmed();
            return saved.count(QStringLiteral("にほんご")) == 1
                   && QString(saved).remove(QStringLiteral("にほんご")) == kana;
        },
        60000))
        << "the saved paragraph begins \"" << savedText().left(20).toStdString() << "\"";
}

} // namespace
