#pragma once

#include <QString>

// The three text-to-number conversions. Settings are kept as texts and each reader converts
// them with the rule it needs.
namespace numbers {

// Leading blanks, optional sign, decimal digits up to the first other character; no digits
// give 0. Values beyond the 32-bit range saturate.
int leadingNumber(const QString &text);
// The whole text must be a number (blanks around and a sign allowed; "$1F" and "0x1F" are
// hexadecimal); anything else gives 0.
int wholeNumber(const QString &text);
// As wholeNumber, but a text that is not a number raises AppError naming the text.
int strictNumber(const QString &text);

} // namespace numbers
