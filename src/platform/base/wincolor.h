#pragma once

#include <QColor>

// Colours are stored the Windows way: 0x00BBGGRR as a signed decimal number.
inline QColor fromWinColor(int value)
{
    const auto v = static_cast<unsigned>(value);
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

inline int toWinColor(const QColor &color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}
