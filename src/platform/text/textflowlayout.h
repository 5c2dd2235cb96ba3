#pragma once

#include "platform/text/heightindex.h"

#include <QAbstractTextDocumentLayout>
#include <QBasicTimer>
#include <QFont>
#include <QTextLayout>
#include <QTextOption>

#include <memory>
#include <vector>

class QTextBlockFormat;

// The editor's document layout: the blocks of the root frame one below the other.
//
// Qt's own layout keeps absolute block positions and lays a document out from its start: a
// format change over a whole document, or a key in a paragraph whose height changes, re-lays
// everything after it at once, and its fixed-point page arithmetic loops for ever once the text
// passes 2^23 pixels. This one keeps each block's height in a HeightIndex, so a block's place
// and a change of its height cost O(log n). Blocks not laid out yet count with their last or an
// estimated height; what is on the screen is laid out first and the rest in short steps from a
// timer, so the event loop stays free. While blocks above the view change height, anchorMoved()
// gives the new place of what is shown, so that the view can keep still.
//
// A paragraph of more than PieceThreshold characters is laid out in pieces of a few thousand
// characters, each in a QTextLayout of its own; the pieces are a matter of the view only, the
// document keeps its one block. QTextCursor and QTextEdit look up lines in the block's own
// layout, which stays empty for such a paragraph (see textinternals::keepUnlaid); the editor
// asks lineAt(), caretRect() and the cursor moves of this class instead.
class TextFlowLayout final : public QAbstractTextDocumentLayout {
    Q_OBJECT
public:
    static constexpr int PieceThreshold = 16384; // a longer paragraph is laid out in pieces
    static constexpr int PieceLength = 2048;     // their usual length

    explicit TextFlowLayout(QTextDocument *document);
    ~TextFlowLayout() override;

    void draw(QPainter *painter, const PaintContext &context) override;
    int hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame *frame) const override;
    QRectF blockBoundingRect(const QTextBlock &block) const override;

    // True when every block is laid out; settled() is emitted when that comes about.
    bool isSettled() const { return m_dirtyCount == 0; }
    // Lays out everything that is left, at once.
    void layoutAll();

    // The part of the document the view shows (document coordinates): laid out first after a
    // change, and the place kept still while blocks above it get their heights.
    void setViewport(const QRectF &rect);

    bool isPieced(const QTextBlock &block) const;
    bool hasPieces() const;
    // Sends the size and repaint signals now that are otherwise sent from the event loop.
    void flushNow() { flush(); }
    struct Line {
        QRectF rect;           // document coordinates
        int start = 0;         // document position of its first character
        int end = 0;           // position after its last character, trailing blanks included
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
    void timerEvent(QTimerEvent *event) override;

private:
    struct Piece {
        int start = 0;        // in the block
        int length = 0;
        qreal y = 0;          // origin in the block's text area
        qreal firstX = 0;     // start of the first line (a piece may go on the line of the last)
        qreal height = 0;     // laid out, or estimated while dirty
        qreal width = 0;      // right end of its widest line
        qreal lastAdvance = 0; // height of its last line
        qreal lastEnd = 0;    // right end of its last line
        int lines = 1;
        bool endsRow = false; // ends with a line separator
        bool dirty = true;
        std::unique_ptr<QTextLayout> layout;
        quint64 used = 0;
    };
    // The pieces of a paragraph, and its text as the paragraph's own QTextLayout is to hold it
    // (kept up to date change by change, so that a key costs no copy of the whole paragraph).
    struct Pieces : std::vector<Piece> {
        QString text;
        int preeditAt = -1; // where a composition was when last seen
    };
    enum Flag : quint8 { Dirty = 1, Estimated = 2, WidthDependent = 4, Cached = 8 };
    struct Entry {
        int length = 0;   // block length when last seen
        quint32 drawn = 0; // when it was last drawn, for keeping the glyphs of what is shown
        quint8 flags = Dirty | Estimated;
        qreal width = 0;  // right end of its widest line, from the page's left edge
        std::unique_ptr<Pieces> pieces;
    };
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
        QPointF origin;     // top left of its text area
        qreal available = 0; // width of its text area
        qreal indent = 0;   // first-line indent
        qreal topMargin = 0;
        qreal bottomMargin = 0;
        Qt::LayoutDirection direction = Qt::LeftToRight;
    };

    TextFlowLayout *self() const { return const_cast<TextFlowLayout *>(this); }
    Params currentParams() const;
    bool stale() const;
    void rebuildAll();
    void relayoutRequest(bool widthOnly);
    void reestimate();
    void changed(int from, int removed, int added);
    Entry freshEntry(const QTextBlock &block);
    void setPieces(Entry &entry, const QTextBlock &block);
    void updatePieces(Entry &entry, const QTextBlock &block, int localFrom, int removed, int added);
    void chunk(Pieces &out, const QTextBlock &block, int from, int to);
    void place(Pieces &pieces, qreal indent);
    void markDirty(int index, const QTextBlock &block);
    void setHeight(int index, qreal height);

    QTextOption optionFor(const QTextBlock &block, const QTextBlockFormat &format) const;
    BlockGeometry geometry(int index, const QTextBlock &block) const;
    qreal blockTop(int index) const;
    qreal estimate(int length) const;
    void resetSamples();
    void learn(int characters, int lines, qreal height);

    void ensureLaidOut(int index, const QTextBlock &block);
    void layoutBlock(int index, const QTextBlock &block);
    void layoutPiece(Entry &entry, Piece &piece, const QTextBlock &block, const BlockGeometry &geometry, bool first);
    void finishPieces(int index, const QTextBlock &block);
    void layoutRect(const QRectF &rect);
    QTextLayout *pieceLayout(int index, Piece &piece, const QTextBlock &block);
    static int pieceAt(const Pieces &pieces, int local);
    bool pieceMeets(const Piece &piece, const QPointF &origin, const QRectF &rect) const;
    void evictPieceLayouts();
    void dropOldGlyphs();

    void drawBlock(QPainter *painter, const PaintContext &context, int index, const QTextBlock &block);
    int hitBlock(int index, const QTextBlock &block, const QPointF &point, Qt::HitTestAccuracy accuracy);
    struct Located {
        QTextLayout *layout = nullptr;
        QPointF origin;      // where the layout's (0, 0) lies in the document
        int offset = 0;      // document position of the layout's first character
        bool lastPiece = true;
    };
    Located locate(int position);

    void noteUpdate(const QRectF &rect);
    void queueFlush();
    void flush();
    void startWork();
    void step();

    std::vector<Entry> m_entries;
    HeightIndex m_heights; // block heights in 1/64 px
    Params m_params;
    int m_dirtyCount = 0;
    int m_scan = 0;
    qreal m_maxWidth = 0;
    QRectF m_viewport;
    QRectF m_pendingUpdate;
    bool m_flushQueued = false;
    QSizeF m_reportedSize;
    QBasicTimer m_timer;
    quint64 m_clock = 0;
    quint32 m_drawClock = 0;
    bool m_stepping = false;        // inside a background step
    bool m_stepTouchedView = false; // a block in view got laid out in this step
    qreal m_shiftFrom = 0;          // where this step's first change of height is
    int m_cachedBlocks = 0;
    int m_pieceLayouts = 0;
    // What the laid-out blocks say about the rest: line height and characters per line.
    qreal m_lineHeight = 16;
    qreal m_charWidth = 10;
    qreal m_sampleChars = 0;
    qreal m_sampleLines = 0;
    qreal m_sampleHeight = 0;
    bool m_reestimated = false;
};
