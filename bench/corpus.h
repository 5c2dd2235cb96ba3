#pragma once

#include <QByteArray>
#include <QString>

// Generated documents for the benchmarks: Japanese Rich Text Format as a Japanese Windows editor
// writes it (Shift_JIS \'xx escapes, a change of face, size, style or colour every few words),
// Shift_JIS plain text, and documents made of one huge paragraph.
namespace corpus {

// About bytes of RTF; a paragraph ends every 60 words unless paragraphs is false.
QByteArray japaneseRtf(qsizetype bytes, bool paragraphs = true, unsigned seed = 42);
// About bytes of Shift_JIS text in CR LF lines of 20 words.
QByteArray japaneseText(qsizetype bytes, unsigned seed = 43);
// An ordinary header and then `ABCDEFGHIJ` repeated until about bytes: one paragraph without
// blanks, the shape of a pasted base64 blob or a minified file.
QByteArray asciiBlobRtf(qsizetype bytes);
// lines lines of Japanese text, CR LF ended, as Shift_JIS.
QByteArray japaneseLines(int lines);

// lines lines of width ASCII letters each, LF ended (width 0: line feeds only).
QByteArray asciiLines(qsizetype lines, int width);
// An ordinary header and then count empty paragraphs (\par).
QByteArray emptyParagraphsRtf(qsizetype count);

// Writes bytes to path; false when it cannot.
bool writeFile(const QString &path, const QByteArray &bytes);

} // namespace corpus
