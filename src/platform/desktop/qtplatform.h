#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QCoreApplication;

namespace qtplatform {

// The Qt platform plugin to run on, or empty to leave the choice to Qt. A user's own
// QT_QPA_PLATFORM is always kept. In a Wayland session with an X display beside it (XWayland)
// the editor runs on X11: only there can it place its window, keep it off the taskbar and read
// its frame. With Wayland alone it runs on Wayland with what that allows.
QByteArray choose(const QByteArray &qpaPlatform, const QByteArray &waylandDisplay, const QByteArray &display);

// The same, from this process's environment.
QByteArray chooseFromEnvironment();

// Loads Qt's own Japanese texts (file, colour and font dialogs, standard buttons) whatever the
// locale; the rest of the interface is Japanese anyway. False when the translation is not
// installed (Debian package qt6-translations-l10n).
bool installJapaneseTranslation(QCoreApplication &app);

// The text layout reaches into Qt's private classes, whose layout and behaviour may change with
// any release, so the editor runs only on the exact Qt it was built with (`running` is what
// qVersion() says, `built` QT_VERSION_STR). Returns the message that tells the user so, naming
// both versions, or nothing when they are the same.
std::optional<QString> qtVersionMismatch(const char *running, const char *built);

} // namespace qtplatform
