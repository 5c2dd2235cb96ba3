#pragma once

#include "platform/text/blocktable.h"
#include "platform/text/heightestimate.h"
#include "platform/text/layoutcache.h"
#include "platform/text/layoutscheduler.h"
#include "platform/text/paragraphpieces.h"
#include "platform/text/tablecells.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QTextLayout>
#include <QTextOption>

class QTextBlockFormat;

// The editor's document layout: the blocks of the root frame one below the other.
// The paragraphs of a table's row lie side by side in their cells (see CellPlace); pictures
// are inline objects drawn by PictureObject.
//
// Qt's own layout keeps absolute block positions and lays a document out from its start: a
// format change over a whole document, or a key in a paragraph whose height changes, re-lays
// everything after it at once, and its fixed-point page arithmetic loops for ever once the text
// passes 2^23 pixels. This one keeps each block's height in a BlockTable, so a block's place and
// a change of its height cost O(log n). Blocks not laid out yet count with their last or an
// estimated height (HeightEstimate); what is on the screen is laid out first and the rest in
// short steps from a timer (LayoutScheduler), so the event loop stays free. While blocks above
// the view change height, anchorMoved() gives the new place of what is shown, so that the view
// can keep still.
//
// A paragraph of more than PieceThreshold characters is laid out in pieces of a few thousand
// characters (ParagraphPieces), each in a QTextLayout of its own, the recently used of which are
// kept (LayoutCache); the pieces are a matter of the view only, the document keeps its one
// block. QTextCursor and QTextEdit look up lines in the block's own layout, which stays empty
// for such a paragraph (see textinternals::keepUnlaid); the editor asks lineAt(), caretRect()
// and the cursor moves of this class instead (PieceNavigation).
//
// This class ties those parts together: it follows the document's changes into the table, lays
// out blocks and pieces, and draws and hit-tests them.
class TextFlowLayout final : public QAbstractTextDocumentLayout, private LayoutScheduler::Work {
    Q_OBJECT
public:
    static constexpr int PieceThreshold = ParagraphPieces::Threshold; // a longer paragraph is laid out in pieces
    static constexpr int PieceLength = ParagraphPieces::Length;       // their usual length

    explicit TextFlowLayout(QTextDocument *document);
    ~TextFlowLayout() override;

    void draw(QPainter *painter, const PaintContext &context) override;
    int hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame *frame) const override;
    QRectF blockBoundingRect(const QTextBlock &block) const override;

    // True when every block is laid out; settled() is emitted when that comes about.
    bool isSettled() const { return m_blocks.dirtyCount() == 0; }
    // Lays out everything that is left, at once.
    void layoutAll();

    // The part of the document the view shows (document coordinates): laid out first after a
    // change, and the place kept still while blocks above it get their heights.
    void setViewport(const QRectF &rect) { m_scheduler.setViewport(rect); }

    bool isPieced(const QTextBlock &block) const;
    bool hasPieces() const;
    // Sends the size and repaint signals now that are otherwise sent from the event loop.
    void flushNow() { flush(); }
    struct Line {
        QRectF rect;   // document coordinates
        int start = 0; // document position of its first character
        int end = 0;   // position after its last character, trailing blanks included
        bool lastInBlock = false;
        bool isValid() const { return !rect.isNull(); }
    };
    // The visual line holding the caret at position.
    Line lineAt(int position) const;
    // The caret at position as drawn: cursor width wide, as high as its line. With a composition
    // at position, preeditCursor is where in it the caret stands.
    QRectF caretRect(int position, int preeditCursor = 0) const;
    // Cursor moves within and across blocks by the laid-out text, as QTextLayout's.
    int nextCursorPosition(int position, QTextLayout::CursorMode mode) const;
    int previousCursorPosition(int position, QTextLayout::CursorMode mode) const;

signals:
    void anchorMoved(const QPointF &topLeft);
    void settled();

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    using Piece = ParagraphPieces::Piece;
    struct Params {
        qreal width = 0;
        qreal margin = 0;
        qreal indentWidth = 0;
        QFont font;
        QTextOption option;
        bool sameButWidth(const Params &other) const;
        bool operator==(const Params &other) const;
    };
    struct BlockGeometry {
        QPointF origin;      // top left of its text area
        qreal available = 0; // width of its text area
        qreal indent = 0;    // first-line indent
        qreal topMargin = 0;
        qreal bottomMargin = 0;
        Qt::LayoutDirection direction = Qt::LeftToRight;
    };

    TextFlowLayout *self() const { return const_cast<TextFlowLayout *>(this); }
    Params currentParams() const;
    void setParams(const Params &params);
    bool wrapping() const;
    bool stale() const;

    // Following the document's changes.
    void rebuildAll();
    void relayoutRequest(bool widthOnly);
    void changed(int from, int removed, int added);
    void updateBlocks(QTextBlock block, int first, int last, int from, int removed, int added);
    void replaceBlocks(QTextBlock block, int first, int last, int oldLast, int from, int added);
    BlockEntry freshEntry(const QTextBlock &block);
    qreal freshHeight(const BlockEntry &entry, const QTextBlock &block) const;
    void setPieces(BlockEntry &entry, const QTextBlock &block);
    void updatePieces(BlockEntry &entry, const QTextBlock &block, int localFrom, int removed, int added);
    void markDirty(int index, const QTextBlock &block);
    void setHeight(int index, qreal height);

    QTextOption optionFor(const QTextBlock &block, const QTextBlockFormat &format) const;
    BlockGeometry geometry(int index, const QTextBlock &block) const;
    qreal blockTop(int index) const;

    // Tables: the place of a block in a table's cell, the first block of the row that holds
    // index (index itself outside tables), and the row's height set from its cells' paragraphs.
    CellPlace cellOf(const QTextBlock &block) const;
    int rowStart(int index) const;
    void settleRow(const CellPlace &cell);
    void drawCellBorder(QPainter *painter, const CellPlace &cell);
    int hitRow(int index, const QPointF &point);

    // Laying out.
    void ensureLaidOut(int index, const QTextBlock &block);
    void layoutBlock(int index, const QTextBlock &block);
    void layoutPiece(BlockEntry &entry, Piece &piece, const QTextBlock &block, const BlockGeometry &geometry,
                     bool first);
    void finishPieces(int index, const QTextBlock &block);
    void layoutRect(const QRectF &rect);
    QTextLayout *pieceLayout(int index, Piece &piece, const QTextBlock &block);

    // What the scheduler asks for.
    int blockCount() const override { return m_blocks.size(); }
    int dirtyCount() const override;
    bool isDirty(int index) const override;
    int nextDirty(int index) const override { return m_blocks.nextDirty(index); }
    int blockAt(qreal y) const override;
    LayoutScheduler::Anchor anchorAt(const QPointF &point) const override;
    QPointF anchorPlace(const LayoutScheduler::Anchor &anchor) const override;
    void prepareStep() override;
    bool layOut(int index, const QDeadlineTimer &deadline) override;
    bool updateDue() const override { return !m_pendingUpdate.isNull(); }
    void noteUpdate(const QRectF &rect) override;
    void flush() override;
    void queueFlush();

    // Drawing and finding places.
    void drawBlock(QPainter *painter, const PaintContext &context, int index, const QTextBlock &block);
    void drawPieces(QPainter *painter, const PaintContext &context, int index, const QTextBlock &block,
                    const QPointF &origin);
    int cursorWidth() const;
    int hitBlock(int index, const QTextBlock &block, const QPointF &point, Qt::HitTestAccuracy accuracy);
    struct Located {
        QTextLayout *layout = nullptr;
        QPointF origin; // where the layout's (0, 0) lies in the document
        int offset = 0; // document position of the layout's first character
        bool lastPiece = true;
    };
    Located locate(int position);

    BlockTable m_blocks;
    HeightEstimate m_estimate;
    LayoutCache m_cache;
    LayoutScheduler m_scheduler;
    Params m_params;
    qreal m_maxWidth = 0;
    QRectF m_pendingUpdate;
    bool m_flushQueued = false;
    QSizeF m_reportedSize;
    bool m_tables = false; // the document holds a table
    bool m_settlingRow = false;
};
