#pragma once

#include <QByteArray>
#include <QList>

#include <string>
#include <string_view>

class QTextBlock;
class QTextCursor;
class QTextDocument;
class QTextTable;

// Tables in RTF: rows of \trowd ... \cellx, cells ended by \cell, rows by \row, paragraphs in a
// table marked \intbl. Read into a QTextTable; each row's definition is kept as read, so that a
// save writes the same widths, borders and paddings back.
namespace rtf {

// Builds the table while the reader goes through it. The reader calls in() before any text or
// paragraph of a table and out() before any other; the cursor is moved into and out of cells.
class TableReader {
public:
    // Every control word, for the row definition: its name and where it starts and ends.
    void word(std::string_view word, int param, const char *start, const char *end);

    bool active() const { return m_table != nullptr; }
    // A cell or row has ended: text that follows goes to the next.
    bool pending() const { return m_rowEnded || m_cellEnded; }
    // Inside a row that has not ended: what follows belongs to it until \row.
    bool inRow() const { return m_table && !m_rowEnded; }
    // Before text in a table: starts the table, or a new row after \row.
    void in(QTextCursor &cursor);
    // \cell: the cell has ended.
    void cell(QTextCursor &cursor);
    // \row: the row has ended; nothing without a table.
    void row(QTextCursor &cursor);
    // The table has ended: the cursor goes to the paragraph after it.
    void out(QTextCursor &cursor);

private:
    void applyWidths();

    QTextTable *m_table = nullptr;
    int m_row = 0;
    int m_column = 0;
    bool m_rowEnded = false;
    bool m_cellEnded = false;
    bool m_capturing = false;
    QByteArray m_definition; // the last \trowd ... as read
    QList<int> m_cellx;      // its right cell edges, twips
    QList<QByteArray> m_rows;
    QList<int> m_widths; // the first row's cell widths, twips
};

// Writes tables as rows of \trowd\cellx ... \cell ... \row around the document's paragraphs.
class TableWriter {
public:
    explicit TableWriter(const QTextDocument &doc);
    // An empty paragraph Qt keeps before a table that starts the document: not written.
    bool skips(const QTextBlock &block) const;
    // What goes before a paragraph in a table: its row's definition at a row's start, then
    // \pard\intbl (true is returned: the paragraph's properties start afresh); after a table a
    // \pard. Empty (false) for a paragraph outside tables.
    bool before(const QTextBlock &block, std::string &out);
    // What ends a paragraph in a table (\par, \cell, or \cell\row); false outside tables.
    bool end(const QTextBlock &block, std::string &out);

private:
    QTextTable *tableOf(const QTextBlock &block) const;

    const QTextDocument &m_doc;
    bool m_any = false;
    bool m_inTable = false;
};

} // namespace rtf
