#pragma once

#include <QtGlobal>

class QTextBlock;
class QTextTable;

// Where the paragraphs of a table's cells lie. The layout keeps every block in one column of
// heights; a table row's blocks count nothing there but the row's last block, which counts the
// row's height, so that rows stack like paragraphs while the cells of a row lie side by side and
// a cell's paragraphs one below the other from the row's top.
struct CellPlace {
    QTextTable *table = nullptr; // null: the block is not in a table
    int row = 0;
    int column = 0;
    int rowFirst = 0; // block numbers of the row's first and last paragraphs
    int rowLast = 0;
    int cellFirst = 0; // and of the cell's first one
    qreal x = 0;       // the cell's left edge and width, from the text area's left
    qreal width = 0;
    explicit operator bool() const { return table != nullptr; }
};

namespace tablecells {

// Padding inside a cell and the width of its border.
inline constexpr qreal kPadding = 3;
inline constexpr qreal kBorder = 1;

// The place of block in its table, given the width of the text area.
CellPlace place(const QTextBlock &block, qreal available);

} // namespace tablecells
