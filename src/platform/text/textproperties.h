#pragma once

#include <QTextFormat>

// Character properties that QTextCharFormat has no place for, kept on the runs so that a document
// read and written again keeps them. Shared by the editing control and the document readers and
// writers; this header includes nothing else of ours so that those may use it.
namespace textproperty {

// The RTF character set (\fcharsetN: 128 is Shift_JIS, 0 ANSI) of a run's font.
inline constexpr int Charset = QTextFormat::UserProperty + 0x7274;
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
