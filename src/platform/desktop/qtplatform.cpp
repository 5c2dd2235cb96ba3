/*
 * Start-up decisions about Qt: which platform plugin to use, whether its Japanese texts load, and
 * whether its version matches the build.
 */
#include "platform/desktop/qtplatform.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstring>

namespace qtplatform {

QByteArray choose(const QByteArray &qpaPlatform, const QByteArray &waylandDisplay, const QByteArray &display)
{
    if (!qpaPlatform.isEmpty())
        return {};
    // With "wayland-0" and ":0" the answer is "xcb"; with either one empty, Qt chooses.
    if (!waylandDisplay.isEmpty() && !display.isEmpty())
        return QByteArrayLiteral("xcb");
    return {};
}

QByteArray chooseFromEnvironment()
{
    // qgetenv gives an empty array for an unset variable, so unset and empty count alike.
    return choose(qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"));
}

bool installJapaneseTranslation(QCoreApplication &app)
{
    auto *translator = new QTranslator(&app);
    // On failure the translator is deleted at once instead of staying with its parent, app.
    if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

std::optional<QString> qtVersionMismatch(const char *running, const char *built)
{
    // The whole strings must match: a different patch number, or a null on either side, is a
    // mismatch.
    if (running && built && std::strcmp(running, built) == 0)
        return std::nullopt;
    return QStringLiteral("この Quillora は Qt %1 用にビルドされていますが、実行中の Qt は %2 です。"
                          "Qt の内部を直接使っているため、このまま起動することはできません。\n"
                          "Qt %2 で Quillora をビルドし直してください。")
        .arg(QString::fromLatin1(built), QString::fromLatin1(running));
}

} // namespace qtplatform
