#pragma once

#include <QString>

// The user's startup defaults, read once per process from the registry store.
struct StartupSettings {
    QString IniBackColor;
    QString IniFontColor;
    QString IniFontSize;
    QString IniFontName;

    static StartupSettings defaults()
    {
        return {QStringLiteral("16777215"), QString::number(16711935), QStringLiteral("10"),
                QStringLiteral("ＭＳ ゴシック")};
    }
};
