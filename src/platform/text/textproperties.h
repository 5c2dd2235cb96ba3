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
