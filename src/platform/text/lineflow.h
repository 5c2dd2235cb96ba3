#pragma once

#include <QtGlobal>

class QTextBlockFormat;
class QTextLayout;

// Lines spaced as Qt's own document layout spaces them, so that a document looks the same in
// either: whole pixels from line to line, the block's line height rules applied.
namespace lineflow {

struct Flow {
    qreal height = 0;
    qreal widest = 0; // right end of the widest line
    qreal lastAdvance = 0;
    qreal lastEnd = 0; // right end of the last line
    int lines = 0;
};

// Breaks the layout's text into lines `available` wide, one below the other from 0. The first
// line starts at firstX and, with a first-line indent, is that much narrower.
Flow flowLines(QTextLayout *layout, const QTextBlockFormat &format, qreal available, qreal firstX, qreal indent,
               bool rtl);

} // namespace lineflow
