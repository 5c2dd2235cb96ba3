#pragma once

#include <QByteArray>

class QTextDocument;

// Rich Text Format the way a Japanese Windows editor writes it: an ANSI header with code page
// 932, a font table with Shift_JIS face names, a colour table, then paragraphs whose
// double-byte text is written as \'xx pairs. Characters Shift_JIS cannot hold are written as
// \uN so that nothing is lost; rtf::read reads back everything written here.
namespace rtf {

// Serialises the whole document.
QByteArray write(const QTextDocument &doc);

} // namespace rtf
