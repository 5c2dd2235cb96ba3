/*
 * Moves the four startup texts between the settings struct and one registry key, unchecked and
 * unconverted; reading and writing must keep using the same value names.
 */
#include "settings/startupstore.h"

#include "platform/storage/registry.h"

void loadStartupSettings(const RegistryStore &store, StartupSettings &settings)
{
    // The defaults replace the whole struct, not single values: a present key that holds only
    // "Font" gives three empty texts.
    if (!store.keyExists(kStartupKey)) {
        settings = StartupSettings::defaults();
        return;
    }
    settings.IniBackColor = store.readString(kStartupKey, QStringLiteral("BackColor"));
    settings.IniFontSize = store.readString(kStartupKey, QStringLiteral("FontSize"));
    settings.IniFontColor = store.readString(kStartupKey, QStringLiteral("FontColor"));
    settings.IniFontName = store.readString(kStartupKey, QStringLiteral("Font"));
}

StartupSettings loadStartupSettings(const RegistryStore &store)
{
    // If reading raises an error, the local struct is lost with it and the caller gets no
    // half-read settings.
    StartupSettings settings;
    loadStartupSettings(store, settings);
    return settings;
}

void storeStartupSettings(RegistryStore &store, const StartupSettings &settings)
{
    store.writeStrings(kStartupKey, {{QStringLiteral("BackColor"), settings.IniBackColor},
                                     {QStringLiteral("FontSize"), settings.IniFontSize},
                                     {QStringLiteral("FontColor"), settings.IniFontColor},
                                     {QStringLiteral("Font"), settings.IniFontName}});
}
