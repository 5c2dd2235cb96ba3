/*
 * Turns a table's column constraints into pixel edges and uses them to say where a paragraph's
 * cell lies. place() finds the table, the cell and the block numbers that bound the row, then
 * reads the cell's left edge and width from the edges that columnEdges() computes afresh on each
 * call. Nothing is kept between calls, so a changed width or format shows in the next one.
 */
#include "platform/text/tablecells.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>

#include <vector>

namespace tablecells {
namespace {

// Column edges: fixed widths as given (shrunk together when they pass the text area),
// percentages of the text area, and what is left shared by the others.
std::vector<qreal> columnEdges(const QTextTable *table, qreal available)
{
    const int columns = table->columns();
    const QList<QTextLength> constraints = table->format().columnWidthConstraints();
    // A width of -1 marks a column that has no width yet; it stays so for a column without a fixed
    // or percentage constraint.
    std::vector<qreal> widths(static_cast<size_t>(columns), -1);
    qreal fixed = 0;
    int loose = 0;
    for (int c = 0; c < columns; ++c) {
        const QTextLength length = c < constraints.size() ? constraints[c] : QTextLength();
        if (length.type() == QTextLength::FixedLength)
            widths[c] = qMax<qreal>(8, length.rawValue());
        else if (length.type() == QTextLength::PercentageLength)
            widths[c] = qMax<qreal>(8, available * length.rawValue() / 100);
        if (widths[c] < 0)
            ++loose;
        else
            fixed += widths[c];
    }
    // With 400 available, one column fixed at 100, one at 25% and two loose ones, 200 is left and
    // each loose column gets 100.
    const qreal room = available - fixed;
    const qreal share = loose > 0 ? qMax<qreal>(24, room / loose) : 0;
    qreal total = 0;
    for (qreal &w : widths) {
        if (w < 0)
            w = share;
        total += w;
    }
    // The minimum widths can push the total past the text area: two columns fixed at 300 in 400
    // are scaled by 2/3 to 200 each.
    const qreal scale = total > available && available > 0 ? available / total : 1;
    std::vector<qreal> edges{0};
    for (const qreal w : widths)
        edges.push_back(edges.back() + w * scale);
    return edges;
}

} // namespace

CellPlace place(const QTextBlock &block, qreal available)
{
    CellPlace out;
    const QTextDocument *doc = block.document();
    auto *table = qobject_cast<QTextTable *>(doc->frameAt(block.position()));
    if (!table)
        return out;
    const QTextTableCell cell = table->cellAt(block.position());
    if (!cell.isValid())
        return out;
    out.table = table;
    out.row = cell.row();
    out.column = cell.column();
    out.cellFirst = doc->findBlock(cell.firstPosition()).blockNumber();
    out.rowFirst = doc->findBlock(table->cellAt(out.row, 0).firstPosition()).blockNumber();
    // The row's last cell: the last one that starts in this row.
    const QTextTableCell last = table->cellAt(out.row, table->columns() - 1);
    out.rowLast = doc->findBlock(last.lastPosition()).blockNumber();
    const std::vector<qreal> edges = columnEdges(table, available);
    const int span = qMax(1, cell.columnSpan());
    // A merged cell ends at the edge after its last column.
    const int end = qMin(table->columns(), out.column + span);
    out.x = edges[static_cast<size_t>(out.column)];
    out.width = edges[static_cast<size_t>(end)] - out.x;
    return out;
}

} // namespace tablecells
