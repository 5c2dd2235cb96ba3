/*
 * Sets up process-wide state before a test and gives the environment variable and current folder
 * back after it. createWindow builds the window from services that lead into m_dir or to the
 * fixture's own members, so a test scripts dialogs and time through these.
 */
#include "mainwindowfixture.h"

#include "app/tquillora.h"
#include "platform/desktop/appwindow.h"
#include "platform/desktop/process.h"

#include <QCoreApplication>
#include <QDir>

void MainWindowFixture::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    m_oldConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
    m_oldCurrent = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    ApplicationWindow::instance().setTitle(QStringLiteral("ぱるもん\u3000Quillora"));
}

void MainWindowFixture::TearDown()
{
    // The window goes first, while the folder and variable it ran with still hold.
    m_window.reset();
    QDir::setCurrent(m_oldCurrent);
    // Null means the variable was unset, which is not the same as set but empty.
    if (m_oldConfigHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_oldConfigHome);
}

QString MainWindowFixture::registryPath() const
{
    return m_dir.filePath(QStringLiteral("config/pimko/registry.reg"));
}

TQuillora &MainWindowFixture::createWindow(const QStringList &arguments)
{
    // The old window is gone before the new one is built, so references from earlier calls are
    // dead.
    m_window.reset();
    QuilloraServices services;
    services.dialogs = &m_dialogs;
    services.clock = &m_clock;
    services.registryPath = registryPath();
    services.executablePath = m_executablePath.isEmpty() ? QCoreApplication::applicationFilePath() : m_executablePath;
    services.arguments = arguments;
    services.stateFolder = m_dir.filePath(QStringLiteral("state/quillora"));
    services.startInstance = [this](const QString &program, const QStringList &arguments) {
        m_started << (QStringList{program} + arguments).join(u'\n');
        if (!m_executablePath.isEmpty())
            process::startProgram(program, arguments);
    };
    m_window = std::make_unique<TQuillora>(services);
    return *m_window;
}
