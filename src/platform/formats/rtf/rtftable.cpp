/*
 * Carries tables between RTF row words and a QTextTable, in both directions. While reading, word()
 * collects a row's definition and cell edges, and in() creates the table from them or moves the
 * cursor on to the next cell or row. cell() and row() leave flags that the next in() acts on, so a
 * closing \cell or \row adds nothing empty at the end. row() also stores the definitions in the
 * table's format, where before() finds them on saving; before() and end() then wrap each paragraph
 * of a table in its row and cell words.
 */
#include "platform/formats/rtf/rtftable.h"

#include "platform/text/textproperties.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <charconv>

namespace rtf {
namespace {

// A table larger than this grows no further: further cells' text joins the last cell.
constexpr int kMaxColumns = 63; // Word's own limit
constexpr int kMaxRows = 32767;

// Words of a row definition: row and cell properties and their borders.
bool isRowWord(std::string_view w)
{
    return w.starts_with("tr") || w.starts_with("cl") || w.starts_with("brdr") || w == "cellx" || w == "ltrrow"
           || w == "rtlrow" || w.starts_with("tbl") || w.starts_with("tap") || w == "trowd" || w == "lastrow"
           || w == "irow" || w == "irowband" || w == "ts" || w == "brsp" || w == "brdrcf";
}

// An inch is 1440 twips or 96 pixels, hence 15 twips to a pixel. The minimum of 1 keeps a column
// of no width visible.
int twipsToPixels(int twips)
{
    return qMax(1, twips / 15); // 96 dots per inch
}

} // namespace

// ---- reading ----

void TableReader::word(std::string_view word, int param, const char *start, const char *end)
{
    // A new \trowd replaces the previous definition. A row that comes without one is stored with
    // the last definition read, as m_definition is not cleared at \row.
    if (word == "trowd") {
        m_capturing = true;
        m_definition = QByteArray(start, end - start);
        m_cellx.clear();
        return;
    }
    if (!m_capturing)
        return;
    // The first word that is not about rows ends the definition, so the words of the cell's own
    // text stay out of it.
    if (!isRowWord(word)) {
        m_capturing = false;
        return;
    }
    m_definition.append(start, end - start);
    if (word == "cellx" && m_cellx.size() < kMaxColumns)
        m_cellx.append(param);
}

void TableReader::in(QTextCursor &cursor)
{
    m_capturing = false;
    if (!m_table) {
        // The first row's edges set the column count, at least one. Later rows with more cells
        // widen the table below.
        const int columns = qBound(1, int(m_cellx.size()), kMaxColumns);
        m_table = cursor.insertTable(1, columns);
        m_row = 0;
        m_column = 0;
        m_rowEnded = false;
        m_cellEnded = false;
        m_rows.clear();
        m_widths.clear();
        int left = 0;
        for (const int x : std::as_const(m_cellx)) {
            // Edges are measured from the left margin, so a width is the distance to the edge
            // before: 2000, 5000, 5000 gives 2000, 3000, 0. An edge that runs backwards counts as
            // 0.
            m_widths.append(qMax(0, x - left));
            left = x;
        }
        applyWidths();
        cursor = m_table->cellAt(0, 0).firstCursorPosition();
        return;
    }
    // The new row is added only now that something follows \row, so the last row of a table leaves
    // no empty one behind it.
    if (m_rowEnded) {
        if (m_table->rows() < kMaxRows) {
            m_table->appendRows(1);
            ++m_row;
        }
        m_column = 0;
        m_rowEnded = false;
        m_cellEnded = false;
        cursor = m_table->cellAt(m_row, 0).firstCursorPosition();
        return;
    }
    if (m_cellEnded) {
        m_cellEnded = false;
        if (m_column + 1 >= m_table->columns()) {
            if (m_table->columns() >= kMaxColumns)
                return; // the text goes on in the last cell
            m_table->appendColumns(1);
        }
        ++m_column;
        cursor = m_table->cellAt(m_row, m_column).firstCursorPosition();
    }
}

void TableReader::cell(QTextCursor &cursor)
{
    // Acting on the previous \cell first lets empty cells count: in \cell\cell the second call
    // moves to the next column before marking it as ended.
    in(cursor);
    m_cellEnded = true;
}

void TableReader::row(QTextCursor &cursor)
{
    if (!m_table || m_rowEnded)
        return;
    m_capturing = false;
    while (m_rows.size() < m_row)
        m_rows.append(QByteArray());
    m_rows.append(m_definition);
    m_rowEnded = true;
    m_cellEnded = false;
    // The whole list is set again after each row, so the definitions are on the table even if the
    // input stops before out() is called.
    QTextTableFormat format = m_table->format();
    QVariantList rows;
    for (const QByteArray &r : std::as_const(m_rows))
        rows.append(r);
    format.setProperty(textobject::TableRows, rows);
    m_table->setFormat(format);
    cursor = m_table->cellAt(m_row, m_table->columns() - 1).lastCursorPosition();
}

void TableReader::out(QTextCursor &cursor)
{
    if (!m_table)
        return;
    // From the last position inside the table, the next block is the paragraph that follows the
    // table.
    cursor = m_table->lastCursorPosition();
    cursor.movePosition(QTextCursor::NextBlock);
    m_table = nullptr;
    m_capturing = false;
}

// Sets the column widths from the first row, along with a plain border and padding for display. It
// changes a copy of the format, so nothing takes effect before setFormat().
void TableReader::applyWidths()
{
    QTextTableFormat format = m_table->format();
    QList<QTextLength> widths;
    for (const int w : std::as_const(m_widths))
        widths.append(QTextLength(QTextLength::FixedLength, twipsToPixels(w)));
    format.setColumnWidthConstraints(widths);
    format.setCellPadding(2);
    format.setCellSpacing(0);
    format.setBorder(1);
    m_table->setFormat(format);
}

// ---- writing ----

namespace {

void appendNumber(std::string &out, const char *word, int n)
{
    out.append(word);
    // The longest int, -2147483648, takes 11 characters. to_chars writes no terminator, so the
    // length comes from the end pointer.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, static_cast<size_t>(end - digits));
}

int cellxCount(const QByteArray &definition)
{
    int count = 0;
    for (qsizetype at = definition.indexOf("\\cellx"); at >= 0; at = definition.indexOf("\\cellx", at + 1))
        ++count;
    return count;
}

} // namespace

TableWriter::TableWriter(const QTextDocument &doc) : m_doc(doc)
{
    // Looked up once, so that a document without frames skips the search for a table at each
    // paragraph. The document must therefore be complete when the writer is made.
    m_any = !doc.rootFrame()->childFrames().isEmpty();
}

QTextTable *TableWriter::tableOf(const QTextBlock &block) const
{
    if (!m_any)
        return nullptr;
    // Null outside tables, because the root frame is not a QTextTable and the cast fails.
    return qobject_cast<QTextTable *>(m_doc.frameAt(block.position()));
}

bool TableWriter::skips(const QTextBlock &block) const
{
    // A length of 1 is a paragraph holding only its separator. If the user has typed into it, it
    // is written like any other.
    return m_any && block == m_doc.begin() && block.length() == 1 && !tableOf(block) && tableOf(block.next());
}

bool TableWriter::before(const QTextBlock &block, std::string &out)
{
    QTextTable *table = tableOf(block);
    if (!table) {
        // Only the first paragraph after a table gets this \pard, which ends the \intbl state.
        if (m_inTable) {
            m_inTable = false;
            out.append("\\pard");
            return true;
        }
        return false;
    }
    m_inTable = true;
    const QTextTableCell cell = table->cellAt(block.position());
    // True once per row, at the first paragraph of its first cell. Further paragraphs in that cell
    // must not repeat the definition.
    if (cell.column() == 0 && block.position() == cell.firstPosition()) {
        const QVariantList rows = table->format().property(textobject::TableRows).toList();
        // A row past the end of the stored list, such as one added while editing, takes the last
        // row's definition.
        const QByteArray definition = rows.value(cell.row(), rows.isEmpty() ? QVariant() : rows.last()).toByteArray();
        // The stored definition is used only while its number of cells matches the table. After a
        // column is added or removed, one is built from the current widths instead.
        if (!definition.isEmpty() && cellxCount(definition) == table->columns()) {
            out.append(definition.constData(), static_cast<size_t>(definition.size()));
        } else {
            out.append("\\trowd\\trgaph108");
            const QList<QTextLength> widths = table->format().columnWidthConstraints();
            int right = 0;
            for (int c = 0; c < table->columns(); ++c) {
                // Columns without a fixed width share 9000 twips: with three columns each gets 600
                // / 3 = 200 pixels, so the edges fall at 3000, 6000 and 9000.
                const int pixels = c < widths.size() && widths[c].type() == QTextLength::FixedLength
                                       ? int(widths[c].rawValue())
                                       : 9000 / 15 / table->columns();
                right += pixels * 15;
                out.append("\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs"
                           "\\brdrw10");
                appendNumber(out, "\\cellx", right);
            }
        }
        out.append("\r\n");
    }
    out.append("\\pard\\intbl");
    return true;
}

bool TableWriter::end(const QTextBlock &block, std::string &out)
{
    QTextTable *table = tableOf(block);
    if (!table)
        return false;
    const QTextTableCell cell = table->cellAt(block.position());
    // The left side is the position of the paragraph's separator, which equals the cell's last
    // position only in its final paragraph. In a cell from 10 to 14 holding "ab" and "c", the
    // first gives 12 and gets \par, the second gives 14 and gets \cell.
    if (block.position() + block.length() - 1 < cell.lastPosition()) {
        out.append("\\par\r\n");
        return true;
    }
    out.append("\\cell");
    // The span is added so that a merged cell reaching the right edge also ends the row.
    if (cell.column() + cell.columnSpan() >= table->columns())
        out.append("\\row");
    out.append("\r\n");
    return true;
}

} // namespace rtf
