/*
 * Works out where a key takes the caret when some paragraphs are laid out in pieces. A key event
 * becomes a Key through keyFor, takes decides whether the move is made here, and target gives the
 * new position; after a move up or down, arrived records where the caret landed so that the next
 * one keeps its column. Positions go in and out: no cursor is moved and no text is removed here.
 * Only takes checks that there is a layout, so it must have agreed before target is called.
 */
#include "platform/text/piecenavigation.h"

#include "platform/text/textflowlayout.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QTextBlock>
#include <QTextDocument>

namespace {

using Move = PieceNavigation::Move;

struct Binding {
    QKeySequence::StandardKey key;
    PieceNavigation::Key action;
};

constexpr QTextCursor::MoveMode Go = QTextCursor::MoveAnchor;
constexpr QTextCursor::MoveMode Select = QTextCursor::KeepAnchor;

// Searched from the top, so if a key matches two entries the earlier one wins. Deletions use
// Select because they need the span between the caret and the target.
const Binding bindings[] = {
    // Deletions remove up to where the matching move goes.
    {QKeySequence::Delete, {Move::NextChar, Select, true}},
    {QKeySequence::DeleteEndOfWord, {Move::NextWord, Select, true}},
    {QKeySequence::DeleteStartOfWord, {Move::PrevWord, Select, true}},
    {QKeySequence::MoveToNextChar, {Move::NextChar, Go}},
    {QKeySequence::MoveToPreviousChar, {Move::PrevChar, Go}},
    {QKeySequence::SelectNextChar, {Move::NextChar, Select}},
    {QKeySequence::SelectPreviousChar, {Move::PrevChar, Select}},
    {QKeySequence::MoveToNextWord, {Move::NextWord, Go}},
    {QKeySequence::MoveToPreviousWord, {Move::PrevWord, Go}},
    {QKeySequence::SelectNextWord, {Move::NextWord, Select}},
    {QKeySequence::SelectPreviousWord, {Move::PrevWord, Select}},
    {QKeySequence::MoveToStartOfLine, {Move::LineStart, Go}},
    {QKeySequence::MoveToEndOfLine, {Move::LineEnd, Go}},
    {QKeySequence::SelectStartOfLine, {Move::LineStart, Select}},
    {QKeySequence::SelectEndOfLine, {Move::LineEnd, Select}},
    {QKeySequence::MoveToPreviousLine, {Move::LineUp, Go}},
    {QKeySequence::MoveToNextLine, {Move::LineDown, Go}},
    {QKeySequence::SelectPreviousLine, {Move::LineUp, Select}},
    {QKeySequence::SelectNextLine, {Move::LineDown, Select}},
    {QKeySequence::MoveToPreviousPage, {Move::PageUp, Go}},
    {QKeySequence::MoveToNextPage, {Move::PageDown, Go}},
    {QKeySequence::SelectPreviousPage, {Move::PageUp, Select}},
    {QKeySequence::SelectNextPage, {Move::PageDown, Select}},
};

} // namespace

PieceNavigation::PieceNavigation(TextFlowLayout *layout) : m_layout(layout) {}

void PieceNavigation::setLayout(TextFlowLayout *layout)
{
    m_layout = layout;
}

PieceNavigation::Key PieceNavigation::keyFor(const QKeyEvent *event)
{
    for (const Binding &binding : bindings) {
        if (event->matches(binding.key))
            return binding.action;
    }
    // The default Key has Move::None, which takes turns down.
    return {};
}

bool PieceNavigation::inPieces(int position) const
{
    return m_layout->isPieced(m_layout->document()->findBlock(position));
}

bool PieceNavigation::takes(const Key &key, const QTextCursor &cursor) const
{
    if (!m_layout || key.move == Move::None)
        return false;
    if (inPieces(cursor.position()))
        return true;
    // From here on the cursor is in an ordinary paragraph, where deletions and moves by character,
    // word or to a line's end stay with QTextCursor.
    if (key.deletes)
        return false;
    if (key.move == Move::LineUp || key.move == Move::LineDown)
        return atEdgeTowardsPieces(key.move, cursor);
    // A page can pass over several paragraphs, so having pieces anywhere in the document is
    // enough.
    return key.isPage() && m_layout->hasPieces();
}

// On the first line of an ordinary paragraph below one in pieces going up, or on the last line
// of one above it going down.
bool PieceNavigation::atEdgeTowardsPieces(Move move, const QTextCursor &cursor) const
{
    const QTextBlock block = cursor.block();
    // The layout counts from the start of its block: document position 120 in a block starting at
    // 100 is 20 here. If no line is found, the move is left to QTextCursor.
    const QTextLine line = block.layout()->lineForTextPosition(cursor.position() - block.position());
    if (!line.isValid())
        return false;
    if (move == Move::LineUp)
        return line.lineNumber() == 0 && m_layout->isPieced(block.previous());
    // Line numbers start at 0, so the last of three lines is number 2.
    return line.lineNumber() == block.layout()->lineCount() - 1 && m_layout->isPieced(block.next());
}

// Only the two character moves heed a selection: with 5 to 9 selected, NextChar without Shift goes
// to 9 wherever the caret is. A deleting key has KeepAnchor, so it gets the position one step from
// the caret even when there is a selection.
int PieceNavigation::target(const Key &key, const QTextCursor &cursor, qreal page)
{
    const int position = cursor.position();
    // A move without Shift from a selection goes to the selection's edge on its side.
    const bool leavesSelection = key.mode == QTextCursor::MoveAnchor && cursor.hasSelection();
    switch (key.move) {
    case Move::NextChar:
        return leavesSelection ? cursor.selectionEnd()
                               : m_layout->nextCursorPosition(position, QTextLayout::SkipCharacters);
    case Move::PrevChar:
        return leavesSelection ? cursor.selectionStart()
                               : m_layout->previousCursorPosition(position, QTextLayout::SkipCharacters);
    case Move::NextWord: return m_layout->nextCursorPosition(position, QTextLayout::SkipWords);
    case Move::PrevWord: return m_layout->previousCursorPosition(position, QTextLayout::SkipWords);
    case Move::LineStart: return lineStart(position);
    case Move::LineEnd: return lineEnd(position);
    case Move::LineUp:
    case Move::LineDown:
    case Move::PageUp:
    case Move::PageDown: return vertical(key, position, page);
    case Move::None: break;
    }
    return position;
}

int PieceNavigation::lineStart(int position) const
{
    const TextFlowLayout::Line line = m_layout->lineAt(position);
    return line.isValid() ? line.start : position;
}

// A wrapped line over [10, 16) with a blank at 15 gives 15, since 16 is already the start of the
// next line. The paragraph's last line keeps its full end, so blanks typed there can be passed.
int PieceNavigation::lineEnd(int position) const
{
    const TextFlowLayout::Line line = m_layout->lineAt(position);
    if (!line.isValid())
        return position;
    // A wrapped line ends before the blank it broke at, as QTextCursor has it.
    if (!line.lastInBlock && line.end > line.start && m_layout->document()->characterAt(line.end - 1).isSpace())
        return line.end - 1;
    return line.end;
}

// The place in the goal column a line above or below, or a page away. Past the document's top
// or bottom the caret stays, unless it selects or pages: then it goes to the start or end.
int PieceNavigation::vertical(const Key &key, int position, qreal page)
{
    const QRectF caret = m_layout->caretRect(position);
    // A caret that is not where the last vertical move left it starts a new run and sets a new
    // column. Otherwise the old one stays: from x = 300 through a short line ending at 80, the
    // next line is again probed at 300. The initial -1 matches no position, so the first move sets
    // the column.
    if (m_goalPosition != position)
        m_goalX = caret.left();
    qreal y = 0;
    switch (key.move) {
    // One unit beyond the caret's edge is enough to probe the neighbouring line. Page moves start
    // from the caret's middle: 1000 with a page of 600 probes 400 going up.
    case Move::LineUp: y = caret.top() - 1; break;
    case Move::LineDown: y = caret.bottom() + 1; break;
    case Move::PageUp: y = caret.center().y() - page; break;
    // Only PageDown gets here, as target calls this for vertical moves alone.
    default: y = caret.center().y() + page; break;
    }
    const QTextDocument *document = m_layout->document();
    const bool selecting = key.mode == QTextCursor::KeepAnchor;
    if (y < document->documentMargin())
        return selecting || key.move == Move::PageUp ? 0 : position;
    // characterCount includes the final paragraph separator, so the last caret position is one
    // less: a document holding "abc" counts 4 and ends at 3.
    if (y >= m_layout->documentSize().height() - document->documentMargin())
        return selecting || key.move == Move::PageDown ? document->characterCount() - 1 : position;
    // FuzzyHit asks for the nearest position, so a column beyond the end of a short line still
    // finds a place on it.
    return m_layout->hitTest(QPointF(m_goalX, y), Qt::FuzzyHit);
}
