#pragma once

#include <QString>

class QLineEdit;

// Number fields typed into with an input method on: its digits arrive full-width (０–９), and the
// fields' readers, like the settings files, know only ASCII digits.
namespace numberfield {

// The text with every full-width digit replaced by its ASCII digit; nothing else changes.
QString asciiDigits(const QString &text);
// From now on the edit turns full-width digits into ASCII ones as they enter it, typed, committed
// by an input method, pasted or set by the program; every other character is kept as it is.
void acceptFullWidthDigits(QLineEdit *edit);

} // namespace numberfield
