#pragma once

#include <QTextFormat>

// Character properties that QTextCharFormat has no place for, kept on the runs so that a document
// read and written again keeps them. Shared by the editing control and the document readers and
// writers; this header includes nothing else of ours so that those may use it.
namespace textproperty {

// The RTF character set (\fcharsetN: 128 is Shift_JIS, 0 ANSI) of a run's font.
inline constexpr int Charset = QTextFormat::UserProperty + 0x7274;

// A kept object: one character (U+FFFC) standing for a part of a file the editor does not show
// as text (a footnote, a field's instruction, a bookmark, a page break), carried so that a save
// writes it back at its place. KeptBytes holds the file's bytes; KeptRole says whether they are
// whole or open a group that a later kept object closes (a field around its shown result);
// KeptMark is the small sign drawn for it and KeptRuby a reading drawn above that sign;
// KeptTables the fonts and colours its bytes name by number in the file they came from.
inline constexpr int KeptObject = QTextFormat::UserObject + 0x72;
inline constexpr int KeptBytes = QTextFormat::UserProperty + 0x7275;
inline constexpr int KeptRole = QTextFormat::UserProperty + 0x7276;
inline constexpr int KeptMark = QTextFormat::UserProperty + 0x7277;
inline constexpr int KeptRuby = QTextFormat::UserProperty + 0x7278;
inline constexpr int KeptTables = QTextFormat::UserProperty + 0x7279;
// Set when KeptMark is text the file shows there (an object's result), drawn as text is.
inline constexpr int KeptMarkIsText = QTextFormat::UserProperty + 0x727c;
enum KeptRoleValue : int { KeptWhole = 0, KeptOpens = 1, KeptCloses = 2 };
// On the root frame: what a file holds for the whole document (its information, page setup,
// headers and footers, data parts), as a map written back by the RTF writer.
inline constexpr int KeptDocument = QTextFormat::UserProperty + 0x727a;
// On a block: the paragraph's style and list words (\s1\ls2\ilvl0…) as the file had them, which
// name entries of the kept style sheet and list tables.
inline constexpr int KeptParagraph = QTextFormat::UserProperty + 0x727b;
// The pitch a run's font asks for (absent: the default pitch).
inline constexpr int Pitch = QTextFormat::UserProperty + 2;

} // namespace textproperty

// Pictures and tables read from RTF. A picture is one object character whose format holds the
// group it was read from, byte for byte, so that a save writes it back unchanged.
namespace textobject {

// The object type of a picture character.
inline constexpr int Picture = QTextFormat::UserObject + 0x70;
// The picture's group as the file held it ({\pict ...} or {\*\shppict ...}{\nonshppict ...}).
inline constexpr int PictureSource = QTextFormat::UserProperty + 0x7001;
// Its size as shown, in points (qreal).
inline constexpr int PictureWidth = QTextFormat::UserProperty + 0x7002;
inline constexpr int PictureHeight = QTextFormat::UserProperty + 0x7003;
// A number of its own, under which the decoded picture is cached while the program runs.
inline constexpr int PictureId = QTextFormat::UserProperty + 0x7004;
// A table's row definitions as read (\trowd ... \cellx), one QByteArray per row (QVariantList).
inline constexpr int TableRows = QTextFormat::UserProperty + 0x7010;

} // namespace textobject
