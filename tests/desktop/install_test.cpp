// The installed editor: `cmake --install` of this build into a temporary DESTDIR, the desktop's
// files checked by the desktop's own validators, and the installed executable run far from the
// source and build trees.
#include "support/desktopsession.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kAppId = QStringLiteral("io.github.pimko.Quillora");
const QString kPrefix = QStringLiteral("/usr");

struct ToolRun {
    bool finished = false;
    int exitCode = -1;
    QString output; // stdout and stderr together
};

ToolRun run(const QString &program, const QStringList &arguments,
            const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ToolRun result;
    result.finished = process.waitForFinished(120000);
    result.exitCode = process.exitCode();
    result.output = QString::fromUtf8(process.readAll());
    if (process.error() == QProcess::FailedToStart)
        result.output = program + QStringLiteral(" cannot be started (scripts/install-deps.sh installs it)");
    return result;
}

class InstalledEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_destDir.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESTDIR"), m_destDir.path());
        const ToolRun install =
            run(QStringLiteral(QUILLORA_CMAKE),
                {QStringLiteral("--install"), QStringLiteral(QUILLORA_BINARY_DIR), QStringLiteral("--prefix"), kPrefix},
                env);
        ASSERT_TRUE(install.finished && install.exitCode == 0) << install.output.toStdString();
    }
    // A path inside the installed prefix, e.g. "bin/quillora".
    QString installed(const QString &relative) const { return m_destDir.path() + kPrefix + u'/' + relative; }

    QTemporaryDir m_destDir;
};

TEST_F(InstalledEditor, InstallsEverythingUnderThePrefix)
{
    QStringList files;
    QDirIterator it(m_destDir.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(m_destDir.path()).relativeFilePath(it.next());
    files.sort();
    QStringList expected = {
        "usr/bin/quillora",
        "usr/share/applications/" + kAppId + ".desktop",
        "usr/share/doc/quillora/changelog.gz",
        "usr/share/doc/quillora/copyright",
        "usr/share/icons/hicolor/scalable/apps/" + kAppId + ".svg",
        "usr/share/man/man1/quillora.1.gz",
        "usr/share/metainfo/" + kAppId + ".metainfo.xml",
        "usr/share/quillora/Quill2.HLP",
    };
    for (const int size : {16, 32, 48, 64, 128, 256})
        expected << QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kAppId);
    expected.sort();
    EXPECT_EQ(files.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    EXPECT_TRUE(QFileInfo(installed(QStringLiteral("bin/quillora"))).isExecutable());
}

TEST_F(InstalledEditor, DesktopEntryAndMetainfoPassTheirValidators)
{
    const ToolRun desktop = run(QStringLiteral("desktop-file-validate"),
                                {installed(QStringLiteral("share/applications/%1.desktop").arg(kAppId))});
    EXPECT_TRUE(desktop.finished && desktop.exitCode == 0) << desktop.output.toStdString();
    EXPECT_FALSE(desktop.output.contains(QStringLiteral("error"))) << desktop.output.toStdString();

    const ToolRun metainfo = run(QStringLiteral("appstreamcli"),
                                 {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                  installed(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(kAppId))});
    EXPECT_TRUE(metainfo.finished && metainfo.exitCode == 0) << metainfo.output.toStdString();

    // The metainfo, the desktop entry it launches and the icon that entry names, taken together.
    const ToolRun tree = run(QStringLiteral("appstreamcli"),
                             {QStringLiteral("validate-tree"), QStringLiteral("--no-net"), m_destDir.path()});
    EXPECT_TRUE(tree.finished && tree.exitCode == 0) << tree.output.toStdString();
}

// Started from a folder of its own, the installed editor finds the help file in its data folder
// (the help viewer then takes the file's own title) and shows its built-in icon.
TEST_F(InstalledEditor, RunsFarFromTheSourceAndFindsItsHelpFile)
{
    if (DesktopSession::displayServerMissing())
        GTEST_SKIP() << "no X server can be started here (Xvfb is not installed)";
    DesktopSession session;
    ASSERT_TRUE(session.ok()) << session.why().toStdString();
    QProcess *editor = session.start(installed(QStringLiteral("bin/quillora")), {});
    const unsigned long window = session.findWindow(QStringLiteral("ぱるもん Quillora"), 60000);
    ASSERT_NE(window, 0ul) << QString::fromUtf8(editor->readAllStandardError()).toStdString();
    EXPECT_FALSE(session.property(window, QStringLiteral("_NET_WM_ICON")).isEmpty());

    // Help from the Help menu: Alt+H, and once the menu is up, Return on its first item. On a
    // loaded machine a key may reach the window before it takes it; then the menu is closed and
    // the keys are pressed again.
    const QString id = QString::number(window);
    auto xdotool = [&](const QStringList &arguments) { return session.run(QStringLiteral("xdotool"), arguments); };
    auto shownWindows = [&] { return session.shownWindows(editor->processId()); };
    unsigned long help = 0;
    for (int attempt = 0; attempt < 5 && help == 0; ++attempt) {
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id});
        const qsizetype before = shownWindows();
        xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("alt+h")});
        if (DesktopSession::waitFor([&] { return shownWindows() > before; }, 15000))
            xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Return")});
        help = session.findWindow(QStringLiteral("ぱるもん Quillora ヘルプ"), 15000);
        if (help == 0)
            xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Escape")});
    }
    EXPECT_NE(help, 0ul) << "no help viewer showing the installed help file; "
                         << QString::fromUtf8(editor->readAllStandardError()).toStdString();
    DesktopSession::stop(editor);
}

} // namespace
