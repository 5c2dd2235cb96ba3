#pragma once

#include <QPointer>
#include <QTextCursor>

class QKeyEvent;
class TextFlowLayout;

// Caret moves where paragraphs are laid out in pieces. QTextCursor moves by the lines and
// characters of a paragraph's own QTextLayout, which such a paragraph leaves empty; these moves
// ask the TextFlowLayout instead: by character and word, to the start or end of the line, up or
// down a line or a page. Up and down keep the column where a run of them began.
class PieceNavigation {
public:
    enum class Move {
        None,
        NextChar,
        PrevChar,
        NextWord,
        PrevWord,
        LineStart,
        LineEnd,
        LineUp,
        LineDown,
        PageUp,
        PageDown
    };
    struct Key {
        Move move = Move::None;
        QTextCursor::MoveMode mode = QTextCursor::MoveAnchor;
        bool deletes = false; // removes the selection, or without one what the move passes over

        bool isPage() const { return move == Move::PageUp || move == Move::PageDown; }
        bool isVertical() const { return isPage() || move == Move::LineUp || move == Move::LineDown; }
    };
    // The move a key makes; Move::None for a key that makes none.
    static Key keyFor(const QKeyEvent *event);

    explicit PieceNavigation(TextFlowLayout *layout = nullptr);
    void setLayout(TextFlowLayout *layout);

    // Whether the layout makes the key's move from the cursor rather than QTextCursor: anything
    // in a paragraph in pieces, up or down from the edge of an ordinary paragraph into one, and a
    // page move wherever pieces may be passed.
    bool takes(const Key &key, const QTextCursor &cursor) const;
    // Where the move takes the caret; page is the height a page move goes.
    int target(const Key &key, const QTextCursor &cursor, qreal page);
    // Where an up or down move left the caret: the next one from there keeps the column.
    void arrived(int position) { m_goalPosition = position; }

private:
    bool inPieces(int position) const;
    bool atEdgeTowardsPieces(Move move, const QTextCursor &cursor) const;
    int lineStart(int position) const;
    int lineEnd(int position) const;
    int vertical(const Key &key, int position, qreal page);

    QPointer<TextFlowLayout> m_layout;
    int m_goalPosition = -1; // where the last move up or down left the caret
    qreal m_goalX = 0;       // and the column it keeps
};
