#pragma once

#include <QByteArray>
#include <QString>

// Shift_JIS at the edges: the files this editor reads and writes use Windows code page 932.
// iconv's "CP932" is used both ways because it knows the Windows extensions (NEC and IBM rows,
// ～ as U+FF5E) that plain SHIFT_JIS lacks, and it reports characters it cannot hold instead
// of writing a substitute.
namespace codec {

// Encodes text as CP932. Characters CP932 cannot hold become '?' and *ok is set false.
QByteArray toCp932(const QString &text, bool *ok = nullptr);
// Decodes CP932 bytes; undecodable bytes become U+FFFD, never dropped silently.
QString fromCp932(const QByteArray &bytes);

// True when every character of text survives a round trip through CP932.
bool cp932CanHold(const QString &text);
// Length in CP932 bytes: single-byte characters count 1, double-byte ones 2,
// and a character CP932 cannot hold counts 2.
int cp932Length(const QString &text);
// The longest prefix of text whose CP932 length is at most maxBytes, never splitting a character.
QString cp932Truncate(const QString &text, int maxBytes);

enum class TextEncoding { Cp932, Utf8Bom };

// One rule for every text file written: CP932 when it can hold everything, else UTF-8 with BOM.
TextEncoding chooseWriteEncoding(const QString &text);
// Encodes by that rule; the UTF-8 form starts with the byte-order mark.
QByteArray encodeForWrite(const QString &text);

bool hasUtf8Bom(const QByteArray &bytes);
// Decodes a text file: UTF-8 when it has a BOM (which is dropped) or is valid UTF-8 holding
// non-ASCII bytes, CP932 otherwise.
QString decodeText(const QByteArray &bytes);

} // namespace codec
