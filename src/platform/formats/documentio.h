#pragma once

#include "platform/encoding/codec.h"

#include <QString>

class QTextDocument;

// The editor's document files: Rich Text Format, or plain text when a file is not RTF.
// Plain text is read in the encoding codec::decodeText finds and written back in it, each line
// with the line end it was read with (new lines take the file's most common one), unless that
// encoding cannot hold a character.
namespace documentio {

// Reads path into doc: RTF when it is RTF, otherwise plain text. CR LF, CR and LF all end a line.
// Raises AppError naming the file and the system's reason when it cannot be read; doc is then
// untouched.
enum class Format { Rtf, PlainText };
// Returns which of the two the file was read as; *encoding is set to the encoding a plain-text
// file was in (for RTF: the one of a new text file).
// The lines of a text file read in two parts that are not in the document yet: still bytes, as
// decoding them is part of what the first screen does not wait for.
struct PendingText {
    QByteArray bytes; // the file, or the part of it that is still to come
    qsizetype from = 0;
    codec::TextEncoding::Charset charset = codec::TextEncoding::Cp932;
    codec::TextEncoding::LineEnd lineEnd = codec::TextEncoding::CrLf; // the file's most common
    bool isEmpty() const { return from >= bytes.size(); }
};
// With rest given, a large plain-text file is read in two parts, so that its first screen can be
// shown before the rest is in the document: doc gets its first lines and *rest the lines after
// them, which appendPlainText adds. *rest is empty when the file is read whole.
Format load(const QString &path, QTextDocument &doc, codec::TextEncoding *encoding = nullptr,
            PendingText *rest = nullptr);

// Reads path as plain text in the charset the user chose, whatever the file holds (bytes that do
// not decode are kept). Returns the encoding it is written back in. Raises AppError.
codec::TextEncoding loadAs(const QString &path, QTextDocument &doc, codec::TextEncoding::Charset charset);

// Writes doc to path as RTF or, when plainText, as plain text with its line ends in the given encoding
// (UTF-8 with a byte-order mark when that encoding cannot hold the text). The old file survives
// a failed save. Returns the encoding written (for RTF: the one given). Raises AppError.
codec::TextEncoding save(const QString &path, const QTextDocument &doc, bool plainText,
                         codec::TextEncoding encoding = codec::kNewTextEncoding);

// The document's text as a plain-text file holds it: lines (paragraphs and line breaks inside
// them) ended by the line end each paragraph was read with, or lineEnd (the file's most common;
// CR LF for a new file), except the last; embedded objects left out, and no-break spaces as
// blanks unless keepNoBreakSpaces (CP932 has no no-break space; Unicode files keep theirs).
QString plainTextFrom(const QTextDocument &doc, bool keepNoBreakSpaces = false,
                      codec::TextEncoding::LineEnd lineEnd = codec::TextEncoding::CrLf);

// The line end most common in text (CR LF on a tie, and for text without one).
codec::TextEncoding::LineEnd commonLineEnd(QStringView text);

// Replaces doc's content with text, each CR LF, CR or LF starting a new paragraph. A paragraph
// whose line end is not lineEnd remembers its own.
void setPlainText(QTextDocument &doc, const QString &text,
                  codec::TextEncoding::LineEnd lineEnd = codec::TextEncoding::CrLf);

// Adds the rest of a file read in two parts at the end of doc, as setPlainText would have placed
// it with the first part; no undo step, and the modified flag stays as it was. The codes of
// CP932 characters with two codes found in it are added to *forms.
void appendPlainText(QTextDocument &doc, const PendingText &rest, codec::Cp932Forms *forms = nullptr);
// The same for the next whole lines of rest, at least one, and no more once they hold maxBytes
// of its bytes or maxLines lines; rest.from moves past them, and rest lets go of the bytes before
// it (now and then, and all of them once its last line is in).
void appendPlainTextPart(QTextDocument &doc, PendingText &rest, qsizetype maxBytes, qsizetype maxLines,
                         codec::Cp932Forms *forms = nullptr);

// The block property holding a paragraph's own line end (a codec::TextEncoding::LineEnd), set
// only where it differs from the file's most common one.
inline constexpr int kLineEndProperty = 0x100000 + 0x4C45; // QTextFormat::UserProperty + "LE"

} // namespace documentio
