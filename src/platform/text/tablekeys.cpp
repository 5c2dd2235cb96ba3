/*
 * Moves the selection from cell to cell by numbering the grid row by row: in three columns, row 1
 * column 2 is 5, and one step forward gives 6, row 2 column 0.
 */
#include "platform/text/tablekeys.h"

#include <QKeyEvent>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextTable>

bool tableTabKey(QTextEdit &edit, const QKeyEvent *event)
{
    const bool back = event->key() == Qt::Key_Backtab
                      || (event->key() == Qt::Key_Tab && (event->modifiers() & Qt::ShiftModifier));
    const bool forward = event->key() == Qt::Key_Tab
                         && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    if ((!back && !forward) || edit.isReadOnly())
        return false;
    QTextCursor cursor = edit.textCursor();
    QTextTable *table = cursor.currentTable();
    if (!table)
        return false;
    const QTextTableCell cell = table->cellAt(cursor);
    // Going forward counts from the last column a merged cell covers, so the step leaves the cell
    // instead of landing in it again.
    int index = cell.row() * table->columns() + cell.column() + cell.columnSpan() - 1;
    if (back) {
        index = cell.row() * table->columns() + cell.column() - 1;
        // The key still counts as taken, so no tab is typed into the cell.
        if (index < 0)
            return true; // the first cell: nowhere to go back to
    } else {
        ++index;
        if (index >= table->rows() * table->columns())
            table->appendRows(1);
    }
    const QTextTableCell next = table->cellAt(index / table->columns(), index % table->columns());
    QTextCursor select = next.firstCursorPosition();
    // An empty cell gets a plain caret, as both ends coincide.
    select.setPosition(next.lastPosition(), QTextCursor::KeepAnchor);
    edit.setTextCursor(select);
    edit.ensureCursorVisible();
    return true;
}
