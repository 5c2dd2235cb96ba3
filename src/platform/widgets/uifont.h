#pragma once

#include <QFont>
#include <QString>

// Forms give their fonts in pixels (a 12-pixel "ＭＳ Ｐゴシック"), which a .ui file cannot say.
inline QFont pixelFont(const QString &family, int pixels, bool bold = false, bool italic = false)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}
