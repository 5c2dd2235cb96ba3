#include "app/commandoptions.h"
#include "app/sessionend.h"
#include "app/tquillora.h"
#include "platform/base/clock.h"
#include "platform/base/filenames.h"
#include "platform/desktop/appwindow.h"
#include "platform/desktop/dialogservice.h"
#include "platform/desktop/fonts.h"
#include "platform/desktop/process.h"
#include "platform/desktop/qtplatform.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <optional>
#include <sys/stat.h>

namespace {

bool displayAvailable()
{
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY")
           || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

// The one argument, as the bytes it came in (a name that is not UTF-8 stays the same file). It
// may arrive still in double quotes (typed so on a command line); a file whose own name has them
// is taken as it is.
QString documentArgument(int argc, char **argv)
{
    if (argc < 2)
        return {};
    const QString given = filenames::fromBytes(QByteArray(argv[1]));
    struct stat st {};
    if (given.isEmpty() || ::stat(argv[1], &st) == 0)
        return given;
    return process::stripEnclosingQuotes(given);
}

} // namespace

int main(int argc, char **argv)
{
    if (const std::optional<int> done = commandoptions::answerInformationOption(argc, argv, stdout))
        return *done;
    if (!displayAvailable()) {
        std::fprintf(stderr,
                     "quillora: no display found (DISPLAY is not set).\n"
                     "Start it on a virtual display instead:\n"
                     "  xvfb-run -a %s [document]\n",
                     argv[0]);
        return 1;
    }
    const QByteArray platform = qtplatform::chooseFromEnvironment();
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
    QApplication app(argc, argv);
    qtplatform::installJapaneseTranslation(app);
    // Built for another Qt, the text layout's use of Qt's private classes could crash or corrupt
    // a document: refuse to run, before any window or file is touched.
    if (const std::optional<QString> mismatch = qtplatform::qtVersionMismatch(qVersion(), QT_VERSION_STR)) {
        std::fprintf(stderr, "quillora: %s\n", mismatch->toLocal8Bit().constData());
        QtDialogService().message(nullptr, *mismatch, QStringLiteral("ぱるもん Quillora"), MessageButtons::Ok,
                                  MessageIcon::Error);
        return 1;
    }
    // Ties the windows to the installed desktop entry (its icon in task bars, Wayland's app id).
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.pimko.Quillora"));
    fonts::installJapaneseSubstitutions();
    ApplicationWindow::instance().setTitle(QStringLiteral("ぱるもん\u3000Quillora"));
    int exitCode = 0;
    try {
        QtDialogService dialogs;
        SystemClock clock;
        QuilloraServices services;
        services.dialogs = &dialogs;
        services.clock = &clock;
        services.executablePath = QCoreApplication::applicationFilePath();
        // argv as the application left it: the toolkit's own options taken out.
        const QString document = documentArgument(argc, argv);
        if (!document.isEmpty())
            services.arguments << document;
        TQuillora window(services);
        if (window.handedOver())
            return 0;
        new SessionEnd(window);
        window.show();
        exitCode = app.exec();
    } catch (const std::exception &error) {
        QMessageBox::critical(nullptr, ApplicationWindow::instance().title(), QString::fromLocal8Bit(error.what()));
        exitCode = 1;
    }
    return exitCode;
}
