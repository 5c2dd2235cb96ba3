#pragma once

#include <QByteArray>

class QTextDocument;

// Rich Text Format as Japanese Windows editors and word processors write it, read into a
// QTextDocument: per run the face, size, bold, italic, underline, strikeout and colour, per
// paragraph the alignment; pictures as object characters that keep the group they were read
// from (rtfpicture.h), tables as QTextTables (rtftable.h). Objects and style sheets are skipped;
// footnotes, fields, bookmarks, headers and footers, document information and breaks are kept
// unshown (keptgroups.h).
namespace rtf {

// True when data looks like RTF ("{\rtf" after optional blanks/BOM).
bool looksLikeRtf(const QByteArray &data);

// Replaces doc's content with the parsed document; returns false (doc untouched) when data is not RTF.
// Sizes are kept as the file gives them, in half points (10.5 stays 10.5), so that opening and
// saving a document never changes it; the editor reports whole points through wholePoints().
bool read(const QByteArray &data, QTextDocument &doc);

// A point size as whole points the way the editor shows it: halves round up (10.5 -> 11).
int wholePoints(qreal pointSize);

} // namespace rtf
