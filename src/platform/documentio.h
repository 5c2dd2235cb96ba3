#pragma once

#include <QString>

class QTextDocument;

// The editor's document files: Rich Text Format, or plain text when a file is not RTF.
// Plain text is read as UTF-8 (byte-order mark, or valid UTF-8 with non-ASCII bytes) or else
// Shift_JIS, and written as Shift_JIS with CR LF unless that would lose characters.
namespace documentio {

// Reads path into doc: RTF when it is RTF, otherwise plain text. CR LF, CR and LF all end a line.
// Raises AppError naming the file and the system's reason when it cannot be read; doc is then
// untouched.
enum class Format { Rtf, PlainText };
// Returns which of the two the file was read as.
Format load(const QString &path, QTextDocument &doc);

// Writes doc to path as RTF or, when plainText, as plain text (Shift_JIS with CR LF, or UTF-8
// with a byte-order mark when Shift_JIS cannot hold the text). The old file survives a failed
// save. Raises AppError on failure.
void save(const QString &path, const QTextDocument &doc, bool plainText);

// The document's text as a plain-text file holds it: lines (paragraphs and line breaks inside
// them) ended by CR LF except the last, no-break spaces as blanks, embedded objects left out.
QString plainTextFrom(const QTextDocument &doc);

// Replaces doc's content with text, each CR LF, CR or LF starting a new paragraph.
void setPlainText(QTextDocument &doc, const QString &text);

} // namespace documentio
