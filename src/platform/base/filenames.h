#pragma once

#include <QByteArray>
#include <QString>

// File names are bytes on Linux, and not always UTF-8: unzip gives the names of old Japanese
// archives in Shift_JIS. Qt turns the bytes that are not UTF-8 into replacement characters, and
// such a name then names no file. Here each such byte is kept in the text as the lone surrogate
// U+DC00 + byte (U+DC80 to U+DCFF), which no UTF-8 name can give, so the name goes back to the
// same bytes. Valid UTF-8 names are the plain texts Qt gives.
namespace filenames {

QString fromBytes(const QByteArray &bytes);
QByteArray toBytes(const QString &name);

// Whether name holds a byte that is not UTF-8.
bool hasRawBytes(const QString &name);

} // namespace filenames
