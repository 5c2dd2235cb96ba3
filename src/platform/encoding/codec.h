#pragma once

#include <QByteArray>
#include <QString>

// Shift_JIS at the edges: the files this editor reads and writes use Windows code page 932.
// iconv's "CP932" is used both ways because it knows the Windows extensions (NEC and IBM rows,
// ～ as U+FF5E) that plain SHIFT_JIS lacks, and it reports characters it cannot hold instead
// of writing a substitute.
//
// Bytes that do not decode are kept in the text as placeholders, so that saving a file the
// user did not touch writes it back byte for byte: byte b becomes U+F700 + b, a private-use
// code point that CP932 itself never produces (its user-defined rows map to U+E000-U+E757).
// Written as CP932 a placeholder is its byte again. Anywhere else (a UTF-8 or UTF-16 file, RTF
// as \uN, the clipboard) it stays the character it is, so nothing is ever made invalid there
// and a copy keeps its byte until it is written as CP932 again.
//
// The one change a CP932 round trip can make: a character CP932 has two codes for (the
// NEC-selected IBM extension rows ED-EE, IBM duplicates of NEC row 13) comes back in the form
// Windows writes it, as Unicode cannot tell the two apart.
namespace codec {

inline constexpr char16_t kPlaceholderBase = 0xF700;

inline bool isPlaceholder(QChar c)
{
    return (c.unicode() & 0xFF00) == kPlaceholderBase;
}
inline QChar placeholderFor(unsigned char byte)
{
    return QChar(static_cast<char16_t>(kPlaceholderBase + byte));
}

enum class Undecodable {
    Placeholder, // kept, reversibly (text that may be written back)
    Replace,     // U+FFFD (text that is only shown)
};

// Encodes text as CP932. Characters CP932 cannot hold, placeholders included, become '?' and
// *ok is set false.
QByteArray toCp932(const QString &text, bool *ok = nullptr);
// Decodes CP932 bytes; undecodable bytes are never dropped silently.
QString fromCp932(const QByteArray &bytes, Undecodable undecodable = Undecodable::Placeholder);

// True when every character of text survives a round trip through CP932.
bool cp932CanHold(const QString &text);
// Length in CP932 bytes: single-byte characters (and placeholders) count 1, double-byte ones 2,
// and a character CP932 cannot hold counts 2.
int cp932Length(const QString &text);
// The longest prefix of text whose CP932 length is at most maxBytes, never splitting a character.
QString cp932Truncate(const QString &text, int maxBytes);

// The encoding a text file was read in, which it is written back in.
struct TextEncoding {
    enum Charset { Cp932, Utf8, Utf16Le, Utf16Be };
    Charset charset = Cp932;
    bool byteOrderMark = false; // with CP932: a stray UTF-8 mark before a Shift_JIS body, kept
    // UTF-16 of odd length: its last byte, which is no character, written back after the text.
    int oddByte = -1;
    bool operator==(const TextEncoding &) const = default;
};
// A new text file, and the one a file falls back to when its own cannot hold a character.
inline constexpr TextEncoding kNewTextEncoding{TextEncoding::Cp932, false, -1};
inline constexpr TextEncoding kFallbackEncoding{TextEncoding::Utf8, true, -1};

// One rule for every text file written: the wanted encoding when it can hold everything, else
// UTF-8 with a byte-order mark.
TextEncoding chooseWriteEncoding(const QString &text, TextEncoding wanted = kNewTextEncoding);
// Encodes by that rule; *used tells which encoding it took.
QByteArray encodeText(const QString &text, TextEncoding wanted, TextEncoding *used = nullptr);
// A new file: CP932, or UTF-8 with a byte-order mark.
QByteArray encodeForWrite(const QString &text);

bool hasUtf8Bom(const QByteArray &bytes);
// Well-formed UTF-8 by the Unicode standard (no overlong forms, surrogates or values beyond
// U+10FFFF).
bool isWellFormedUtf8(const QByteArray &bytes);
// Decodes a text file and tells which encoding it was in:
// - UTF-16 (little or big endian) when it starts with that byte-order mark;
// - UTF-8 when it starts with a UTF-8 byte-order mark and the rest is well-formed UTF-8;
//   after a mark, a body that is not UTF-8 is CP932 (the mark is kept for writing);
// - UTF-8 when it is well-formed UTF-8 holding non-ASCII bytes, except a short file whose
//   non-ASCII bytes all read as CP932 half-width katakana (see the definition);
// - CP932 otherwise.
QString decodeText(const QByteArray &bytes, TextEncoding *found = nullptr);
// The same in steps, for a file decoded a part at a time: the encoding decodeText finds, where
// the text starts (after a UTF-8 byte-order mark), and the text of a part of the file in that
// charset. In CP932 and UTF-8 a part may start after any line feed; UTF-16 is decoded whole,
// from the start of the file.
TextEncoding detectTextEncoding(const QByteArray &bytes);
qsizetype textStart(const TextEncoding &encoding);
QString decodePart(QByteArrayView bytes, TextEncoding::Charset charset);

} // namespace codec
