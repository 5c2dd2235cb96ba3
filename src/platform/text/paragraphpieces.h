#pragma once

#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class HeightEstimate;
class QTextLayout;

// A paragraph too long for one QTextLayout, cut into pieces of about Length characters that
// are laid out each in a layout of their own. A piece ends at the best break near its usual
// end: after a line separator, after a sentence, at a blank, beside a wide character. With word
// wrap the pieces lie one below the other; without it, each goes on along the last line of the
// one before, unless that one ends with a line separator.
//
// The pieces keep the paragraph's text as its own QTextLayout is to hold it, kept up to date
// change by change, so that a key costs no copy of the whole paragraph. Until a piece is laid
// out, its size is estimated.
class ParagraphPieces {
public:
    static constexpr int Threshold = 16384; // a longer paragraph is laid out in pieces
    static constexpr int Length = 2048;     // their usual length

    struct Piece {
        int start = 0; // in the paragraph
        int length = 0;
        qreal y = 0;           // origin in the paragraph's text area
        qreal firstX = 0;      // start of the first line (a piece may go on the line of the last)
        qreal height = 0;      // laid out, or estimated while dirty
        qreal width = 0;       // right end of its widest line
        qreal lastAdvance = 0; // height of its last line
        qreal lastEnd = 0;     // right end of its last line
        int lines = 1;
        bool endsRow = false; // ends with a line separator
        bool dirty = true;
        std::unique_ptr<QTextLayout> layout;
        quint64 used = 0; // when its layout was last used, for keeping the recent ones

        int end() const { return start + length; }
        // Whether the piece's lines reach into rect, its paragraph's text area starting at
        // origin. Without word wrap the pieces of a long line lie side by side, so their
        // horizontal extent counts too.
        bool meets(const QPointF &origin, const QRectF &rect, bool wrap) const;
    };

    // The paragraph after a change, as the document has it.
    struct Paragraph {
        int length = 0;                                // characters, the paragraph separator not counted
        int preeditAt = -1;                            // where a composition is, -1 for none
        std::function<QString(int from, int to)> text; // its text in [from, to)
    };

    ParagraphPieces(QString text, const HeightEstimate &estimate);
    ~ParagraphPieces();

    // The paragraph's text as its own QTextLayout is to hold it.
    const QString &text() const { return m_text; }

    // After the characters [from, from + removed) became added others: the pieces over the change
    // are cut anew (a small one taking in a neighbour), those after it move, the rest stay.
    void update(const Paragraph &now, int from, int removed, int added, const HeightEstimate &estimate);
    // Places the pieces one after another; the first line of the first starts at indent.
    void place(qreal indent, bool wrap);
    void markAllDirty();

    // The piece holding the paragraph position local (the last one for the paragraph's end).
    int pieceAt(int local) const;
    // The piece whose lines span point (in the paragraph's text area): the last one starting
    // above it, or without word wrap, one whose first line goes on the row of the one before.
    int pieceAt(const QPointF &point, bool wrap) const;
    // The piece a view whose top left is at point shows there: the one its top edge crosses,
    // without word wrap the one of that row that reaches to its left edge.
    int pieceAtTopLeft(const QPointF &point, bool wrap) const;

    int size() const { return int(m_pieces.size()); }
    Piece &operator[](int index) { return m_pieces[index]; }
    const Piece &operator[](int index) const { return m_pieces[index]; }
    Piece &front() { return m_pieces.front(); }
    Piece &back() { return m_pieces.back(); }
    const Piece &back() const { return m_pieces.back(); }
    std::vector<Piece>::iterator begin() { return m_pieces.begin(); }
    std::vector<Piece>::iterator end() { return m_pieces.end(); }
    std::vector<Piece>::const_iterator begin() const { return m_pieces.begin(); }
    std::vector<Piece>::const_iterator end() const { return m_pieces.end(); }

private:
    void recut(int from, int removed, int added, const HeightEstimate &estimate);
    std::vector<Piece> chunk(int from, int to, const HeightEstimate &estimate) const;
    bool endsRow(int start, int end) const;

    std::vector<Piece> m_pieces;
    QString m_text;
    int m_preeditAt = -1; // where a composition was when last seen
};
