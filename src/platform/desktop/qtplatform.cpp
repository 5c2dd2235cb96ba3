#include "platform/desktop/qtplatform.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace qtplatform {

QByteArray choose(const QByteArray &qpaPlatform, const QByteArray &waylandDisplay, const QByteArray &display)
{
    if (!qpaPlatform.isEmpty())
        return {};
    if (!waylandDisplay.isEmpty() && !display.isEmpty())
        return QByteArrayLiteral("xcb");
    return {};
}

QByteArray chooseFromEnvironment()
{
    return choose(qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"));
}

bool installJapaneseTranslation(QCoreApplication &app)
{
    auto *translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace qtplatform
