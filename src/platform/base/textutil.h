#pragma once

#include <QString>

// Path and text helpers. Paths may carry Windows delimiters from stored files, so '/', '\\'
// and ':' all end a folder part.
namespace textutil {

bool isPathDelimiter(QChar c);
// The part after the last delimiter; the whole text when there is none.
QString fileNamePart(const QString &path);
// Replaces the extension (from the last '.' after the last delimiter) with ext, or appends ext.
QString replaceExtension(const QString &path, const QString &ext);
// The extension including its dot, or empty.
QString extensionOf(const QString &path);
// Lowers A-Z only; every other character, double-byte letters included, stays.
QString lowerAscii(const QString &text);

} // namespace textutil
