#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// Shift_JIS at the edges: the files this editor reads and writes use Windows code page 932.
// iconv's "CP932" is used both ways because it knows the Windows extensions (NEC and IBM rows,
// ～ as U+FF5E) that plain SHIFT_JIS lacks, and it reports characters it cannot hold instead
// of writing a substitute.
//
// Bytes that do not decode are kept in the text as placeholders, so that saving a file the
// user did not touch writes it back byte for byte: byte b becomes U+F700 + b, a private-use
// code point that CP932 itself never produces (its user-defined rows map to U+E000-U+E757).
// Written as CP932 (EUC-JP, ISO-2022-JP) a placeholder is its byte again, and so in UTF-8 when
// the text came from such bytes (TextEncoding::keptBytes) -- unless its byte would join the bytes
// of the placeholders after it into a well-formed UTF-8 character (CP932's undecodable EF A0 80
// is U+F800): then it is written as the character it is, which reads back as the same
// placeholder. Anywhere else (UTF-16, RTF as \uN, the clipboard) it stays the character it is,
// and a copy keeps its byte until it is written as bytes again.
//
// A placeholder that is a lead byte is never written in front of a character whose first byte
// would pair with it: such a character is written in its other code (the file's own, which did
// not pair), so the next read finds the same characters and a second save the same bytes.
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

// A character CP932 has two or three codes for (ⅰ is EEEF and FA40, 纊 ED40 and FA5C, ㈱ 878A
// and FA58): the code a file used for it, where the file used one. Unicode cannot tell the
// codes apart, so a document remembers them to write each such character back in its own form;
// characters it never held take the form Windows writes.
using Cp932Forms = QHash<char16_t, quint16>;

enum class Undecodable {
    Placeholder, // kept, reversibly (text that may be written back)
    Replace,     // U+FFFD (text that is only shown)
};

// Encodes text as CP932. Characters CP932 cannot hold, placeholders included, become '?' and
// *ok is set false.
QByteArray toCp932(const QString &text, bool *ok = nullptr);
// Decodes CP932 bytes; undecodable bytes are never dropped silently.
QString fromCp932(const QByteArray &bytes, Undecodable undecodable = Undecodable::Placeholder);
// Decodes CP932 keeping undecodable bytes as placeholders, and adds the codes of characters
// with two codes to *forms (the first code the file uses where no placeholder stands before it).
QString fromCp932(QByteArrayView bytes, Cp932Forms *forms);

// True when every character of text survives a round trip through CP932.
bool cp932CanHold(const QString &text);
// Length in CP932 bytes: single-byte characters (and placeholders) count 1, double-byte ones 2,
// and a character CP932 cannot hold counts 2.
int cp932Length(const QString &text);
// The longest prefix of text whose CP932 length is at most maxBytes, never splitting a character.
QString cp932Truncate(const QString &text, int maxBytes);

// The encoding a text file was read in, which it is written back in.
struct TextEncoding {
    enum Charset { Cp932, Utf8, Utf16Le, Utf16Be, EucJpMs, EucJp, Iso2022Jp };
    Charset charset = Cp932;
    bool byteOrderMark = false; // with CP932: a stray UTF-8 mark before a Shift_JIS body, kept
    // UTF-16 of odd length: its last byte, which is no character, written back after the text.
    int oddByte = -1;
    // UTF-8: placeholders stand for bytes that did not decode (in the file, or in the encoding
    // the text was read in before the user chose UTF-8) and are written back as those bytes.
    bool keptBytes = false;
    Cp932Forms forms{}; // CP932: the file's own codes for characters with two
    // The line end most of the file's lines had (CR LF on a tie): a new line takes it. Lines
    // with another one keep theirs; the document remembers them (see documentio).
    enum LineEnd { CrLf, Lf, Cr };
    LineEnd lineEnd = CrLf;
    bool operator==(const TextEncoding &) const = default;
};
// A new text file, and the one a file moves to when the user lets Save change its encoding.
inline const TextEncoding kNewTextEncoding{TextEncoding::Cp932, false, -1, false, {}};
inline const TextEncoding kFallbackEncoding{TextEncoding::Utf8, true, -1, true, {}};

// The name the user knows an encoding by ("Shift_JIS", "UTF-8", ...).
QString encodingName(TextEncoding::Charset charset);

// True when encoding can hold every character of text (placeholders as the bytes they are).
bool canHold(const QString &text, const TextEncoding &encoding);
// The distinct characters of text that encoding cannot hold, in the order they first appear.
QString charactersNotHeld(const QString &text, const TextEncoding &encoding);
// One rule for every text file written: the wanted encoding when it can hold everything, else
// UTF-8 with a byte-order mark.
TextEncoding chooseWriteEncoding(const QString &text, const TextEncoding &wanted = kNewTextEncoding);
// Encodes by that rule; *used tells which encoding it took.
QByteArray encodeText(const QString &text, const TextEncoding &wanted, TextEncoding *used = nullptr);
// A new file: CP932, or UTF-8 with a byte-order mark.
QByteArray encodeForWrite(const QString &text);

bool hasUtf8Bom(const QByteArray &bytes);
// Well-formed UTF-8 by the Unicode standard (no overlong forms, surrogates or values beyond
// U+10FFFF).
bool isWellFormedUtf8(const QByteArray &bytes);

// Which encoding a text file is in. Validity decides first, likelihood only where two readings
// are both valid, and a file that is valid in nothing is CP932 (which keeps every byte):
//
//  1. FF FE / FE FF at the start: UTF-16 LE / BE with its mark.
//  2. EF BB BF at the start: UTF-8 when the rest is well-formed UTF-8; otherwise CP932, the
//     stray mark kept for writing.
//  3. Zero bytes, more of them at odd positions than twice those at even ones (ASCII and line
//     ends in UTF-16 LE; the reverse for BE), and no unpaired surrogate: UTF-16 without a mark.
//     Neither CP932 nor UTF-8 text holds zero bytes.
//  4. Well-formed UTF-8 holding non-ASCII bytes: UTF-8 -- except a few bytes of half-width
//     katakana: at most 8 non-ASCII bytes, all in A1-DF, none next to an ASCII letter. Such
//     bytes also pair up as UTF-8 (ﾃｽ is C3 BD, "ý"), and a short Japanese note is likelier
//     than a lone accent between blanks; accented Latin words put their accents beside letters.
//  5. Seven-bit text with an ISO-2022-JP escape into JIS (ESC $ B, ESC $ @, ESC ( J) that iconv
//     reads and writes back to the same bytes: ISO-2022-JP.
//  6. Not valid CP932, but EUC-JP that iconv (EUC-JP-MS, else EUC-JP) reads and writes back to
//     the same bytes: EUC-JP.
//  7. Valid both as CP932 and as such EUC-JP, more than 8 non-ASCII bytes, and the CP932 reading
//     has more half-width katakana than double-byte characters: EUC-JP (hiragana and kanji in
//     EUC-JP read as runs of half-width katakana; real Shift_JIS text is mostly double-byte).
//  8. Otherwise CP932.
//
//    bytes                                   found
//    FF FE 68 88                             UTF-16 LE with mark
//    EF BB BF E8 A1 A8                       UTF-8 with mark
//    EF BB BF 95 5C                          CP932 with a stray mark
//    61 00 0D 00 0A 00                       UTF-16 LE, no mark
//    72 C3 A9 73 75 6D C3 A9 ("résumé")      UTF-8 (accent beside letters)
//    C3 BD 20 4F 4B ("ﾃｽ OK")                CP932 (a few katakana)
//    1B 24 42 30 21 1B 28 42 ("亜")          ISO-2022-JP
//    C6 FC CB DC B8 EC 0A ("日本語")         EUC-JP (not valid CP932)
//    A4 A2 A4 A4 ... ("あい..." > 8 bytes)   EUC-JP (CP932 reads only katakana)
//    93 FA 96 7B 8C EA ("日本語")            CP932
//    61 80 FF                                CP932, 80 and FF kept as placeholders
//
// CP932 gives any bytes back when written (those that do not decode as placeholders); a file is
// only taken for another encoding that gives it back as it is, too.
TextEncoding detectTextEncoding(const QByteArray &bytes);
// Decodes a text file and tells which encoding it was in (by the rule above).
QString decodeText(const QByteArray &bytes, TextEncoding *found = nullptr);
// Decodes bytes in the encoding the user chose, whatever they hold: bytes that do not decode
// are kept as placeholders. *used is that encoding as the file is written back in it.
QString decodeTextAs(const QByteArray &bytes, TextEncoding::Charset charset, TextEncoding *used = nullptr);
// Which of glibc's two EUC-JP tables reads bytes: EUC-JP-MS (with the Windows extensions) unless
// only plain EUC-JP gives them back as they are.
TextEncoding::Charset eucJpFor(const QByteArray &bytes);
// The same in steps, for a file decoded a part at a time: where the text starts (after a
// UTF-8 byte-order mark), and the text of a part of the file in that charset. In CP932 and
// UTF-8 a part may start after any line feed; the other charsets are decoded whole, from the
// start of the file. With forms, the codes of characters with two codes are added to it.
qsizetype textStart(const TextEncoding &encoding);
QString decodePart(QByteArrayView bytes, TextEncoding::Charset charset, Cp932Forms *forms = nullptr);

} // namespace codec
