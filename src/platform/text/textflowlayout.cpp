/*
 * Lays out a document as one column of block heights, with estimated heights standing in until a
 * block's lines are made. documentChanged() fits the block table to the document, marks what
 * changed as dirty, lays out what the view shows and leaves the rest to background steps, for
 * which prepareStep() and layOut() do the work. Painting and position queries first lay out what
 * they touch, const ones through self(). Long paragraphs are split into pieces with layouts of
 * their own. Repaint areas gather in noteUpdate() until flush() emits them together with a changed
 * document size.
 */
#include "platform/text/textflowlayout.h"

#include "platform/text/lineflow.h"
#include "platform/text/pictureobject.h"
#include "platform/text/textinternals.h"

#include <QDeadlineTimer>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QtMath>

#include <memory>
#include <vector>

namespace {

// Far enough down for any rectangle that means "from here to the end".
constexpr qreal Far = 1e9;

// QTextOption has no equality operator, so the settings that matter to the layout are compared one
// by one.
bool sameOption(const QTextOption &a, const QTextOption &b)
{
    return a.wrapMode() == b.wrapMode() && a.alignment() == b.alignment() && a.flags() == b.flags()
           && a.tabStopDistance() == b.tabStopDistance() && a.tabs() == b.tabs()
           && a.textDirection() == b.textDirection() && a.useDesignMetrics() == b.useDesignMetrics();
}

// NoWrap and ManualWrap break lines just at explicit separators, so the page width does not decide
// where their lines end.
bool wraps(const QTextOption &option)
{
    return option.wrapMode() != QTextOption::NoWrap && option.wrapMode() != QTextOption::ManualWrap;
}

// Turns the selections of a paint into ranges relative to the text that starts at document
// position `from`. A selection that misses the text or is empty is left out, the others are cut to
// it: with from 100 and length and reach 50, a selection of 120 to 180 gives start 20 and length
// 30.
QList<QTextLayout::FormatRange> selectionsIn(const QAbstractTextDocumentLayout::PaintContext &context, int from,
                                             int length, int reach)
{
    QList<QTextLayout::FormatRange> out;
    for (const QAbstractTextDocumentLayout::Selection &selection : context.selections) {
        const int start = selection.cursor.selectionStart() - from;
        const int end = selection.cursor.selectionEnd() - from;
        if (start < length && end > 0 && end > start) {
            QTextLayout::FormatRange range;
            range.start = qMax(0, start);
            range.length = qMin(end, reach) - range.start;
            range.format = selection.format;
            out.append(range);
        }
    }
    return out;
}

// The formats of a piece's layout with a composition at preeditAt: the document's formats moved
// out of its way, and the input method's own formats over it.
QList<QTextLayout::FormatRange> formatsAroundPreedit(const QList<QTextLayout::FormatRange> &formats, int preeditAt,
                                                     int preeditLength, const QTextLayout *own, int pieceStart)
{
    QList<QTextLayout::FormatRange> shifted;
    for (QTextLayout::FormatRange range : formats) {
        if (range.start >= preeditAt) {
            range.start += preeditLength;
        } else if (range.start + range.length > preeditAt) {
            // A format that spans the composition is split in two. With a format over 0 to 10 and
            // 3 composed characters at 4, the head keeps 0 to 4 and the tail starts at 7 with
            // length 6.
            QTextLayout::FormatRange tail = range;
            range.length = preeditAt - range.start;
            tail.start = preeditAt + preeditLength;
            tail.length -= range.length;
            shifted.append(tail);
        }
        shifted.append(range);
    }
    for (QTextLayout::FormatRange range : own->formats()) {
        // These formats count from the paragraph's start, while the piece's layout counts from its
        // own.
        range.start -= pieceStart;
        shifted.append(range);
    }
    return shifted;
}

} // namespace

// Tells a mere change of page width apart from other changes, since after it many blocks can keep
// their lines.
bool TextFlowLayout::Params::sameButWidth(const Params &other) const
{
    return margin == other.margin && indentWidth == other.indentWidth && font == other.font
           && sameOption(option, other.option);
}

bool TextFlowLayout::Params::operator==(const Params &other) const
{
    return width == other.width && sameButWidth(other);
}

// The parameters are set before the estimates are reset, because the reset needs the font they
// hold. The scheduler's signals are passed on as the layout's own.
TextFlowLayout::TextFlowLayout(QTextDocument *document) : QAbstractTextDocumentLayout(document), m_scheduler(*this)
{
    connect(&m_scheduler, &LayoutScheduler::anchorMoved, this, &TextFlowLayout::anchorMoved);
    connect(&m_scheduler, &LayoutScheduler::settled, this, &TextFlowLayout::settled);
    setParams(currentParams());
    m_estimate.reset(m_params.font);
    PictureObject::install(this);
}

TextFlowLayout::~TextFlowLayout() = default;

TextFlowLayout::Params TextFlowLayout::currentParams() const
{
    const QTextDocument *doc = document();
    Params p;
    p.width = doc->pageSize().width();
    p.margin = doc->documentMargin();
    p.indentWidth = doc->indentWidth();
    p.font = doc->defaultFont();
    p.option = doc->defaultTextOption();
    return p;
}

void TextFlowLayout::setParams(const Params &params)
{
    // Stored first, because wrapping() below reads m_params. A wrap width of 0 stands for text
    // that does not wrap, or for a page too narrow to hold text between its margins.
    m_params = params;
    const qreal textWidth = m_params.width - 2 * m_params.margin;
    m_estimate.setWrapWidth(wrapping() && textWidth > 0 ? textWidth : 0);
}

bool TextFlowLayout::wrapping() const
{
    return wraps(m_params.option);
}

// True while the block table and the document disagree on the number of blocks, as between an edit
// and the documentChanged() that reports it. Block numbers cannot index m_blocks then, so the
// queries check this first and answer with an empty result.
bool TextFlowLayout::stale() const
{
    return m_blocks.size() != document()->blockCount();
}

// ---- geometry ----

qreal TextFlowLayout::blockTop(int index) const
{
    return m_params.margin + m_blocks.top(index);
}

// The control's option with the paragraph's own direction, tabs and alignment put over it. The
// alignment is taken from the block format when it is set there, and is then turned into a visual
// one, so that leading text of a right-to-left paragraph sits on the right.
QTextOption TextFlowLayout::optionFor(const QTextBlock &block, const QTextBlockFormat &format) const
{
    QTextOption option = m_params.option;
    const Qt::LayoutDirection direction = block.textDirection();
    option.setTextDirection(direction);
    option.setTabs(format.tabPositions());
    Qt::Alignment alignment = option.alignment();
    if (format.hasProperty(QTextFormat::BlockAlignment))
        alignment = format.alignment();
    option.setAlignment(QStyle::visualAlignment(direction, alignment));
    // A negative page width gives no edge to wrap at, so lines break just where the text says so.
    if (format.nonBreakableLines() || m_params.width < 0)
        option.setWrapMode(QTextOption::ManualWrap);
    return option;
}

// Where the paragraph's lines start and how wide they may be. With page width 400, margin 4, a
// left margin of 10 and one indent of 40, left-to-right text starts at 54 and has 400 - 54 - 4 =
// 342 available. For right-to-left text the indent is taken from the right side instead.
TextFlowLayout::BlockGeometry TextFlowLayout::geometry(int index, const QTextBlock &block) const
{
    const QTextBlockFormat format = block.blockFormat();
    BlockGeometry g;
    g.direction = block.textDirection();
    const qreal indent = format.indent() * m_params.indentWidth;
    const bool rtl = g.direction == Qt::RightToLeft;
    const qreal left = m_params.margin + format.leftMargin() + (rtl ? 0 : indent);
    const qreal right = m_params.margin + format.rightMargin() + (rtl ? indent : 0);
    g.available = qMax(qreal(0), m_params.width - left - right);
    g.topMargin = format.topMargin();
    g.bottomMargin = format.bottomMargin();
    g.origin = QPointF(left, blockTop(index) + g.topMargin);
    g.indent = format.textIndent();
    if (const CellPlace cell = cellOf(block)) {
        const qreal inset = tablecells::kPadding + tablecells::kBorder;
        g.available = qMax(qreal(0), cell.width - 2 * inset - format.leftMargin() - format.rightMargin() - indent);
        // The row's top is the top of its first block, since the row's height is carried by its
        // last block. The cell's earlier paragraphs are stacked above this one by their own
        // heights, so those must have been laid out for y to be right.
        qreal y = blockTop(cell.rowFirst) + inset;
        for (int i = cell.cellFirst; i < index; ++i)
            y += m_blocks[i].own;
        g.origin = QPointF(m_params.margin + cell.x + inset + format.leftMargin() + (rtl ? 0 : indent),
                           y + g.topMargin);
    }
    return g;
}

// ---- tables ----

CellPlace TextFlowLayout::cellOf(const QTextBlock &block) const
{
    // Spares documents without tables a frame lookup for each block.
    if (!m_tables)
        return CellPlace();
    return tablecells::place(block, qMax(qreal(0), m_params.width - 2 * m_params.margin));
}

// Because a row's height sits on its last block, a search by height can land past the row's other
// cells. Walks that lay out or draw an area start from here so that they meet the whole row.
int TextFlowLayout::rowStart(int index) const
{
    if (!m_tables || index < 0 || index >= m_blocks.size())
        return index;
    const CellPlace cell = cellOf(document()->findBlockByNumber(index));
    return cell ? cell.rowFirst : index;
}

// Lays out what is left of the row, then gives its height to its last block and none to the rest.
void TextFlowLayout::settleRow(const CellPlace &cell)
{
    // While this is set, layoutBlock() records a cell paragraph's own height and does not call
    // back here, which would otherwise recurse for each dirty paragraph of the row.
    const QScopedValueRollback settling(m_settlingRow, true);
    QTextDocument *doc = document();
    // The row's end is kept inside the block table, which the loops below index.
    const int last = qMin(cell.rowLast, m_blocks.size() - 1);
    QTextBlock block = doc->findBlockByNumber(cell.rowFirst);
    qreal tallest = 0;
    qreal inCell = 0;
    int cellFirst = -1;
    for (int i = cell.rowFirst; i <= last && block.isValid(); ++i, block = block.next()) {
        if (m_blocks[i].flags & BlockEntry::Dirty)
            layoutBlock(i, block);
        const CellPlace place = cellOf(block);
        // A new cell starts a new sum. With paragraphs of 20 and 20 in one cell and 30 in the
        // next, the sums are 40 and 30, so the tallest is 40 and the row becomes 40 + 2 * (3 + 1)
        // = 48 high.
        if (place.cellFirst != cellFirst) {
            cellFirst = place.cellFirst;
            inCell = 0;
        }
        inCell += m_blocks[i].own;
        tallest = qMax(tallest, inCell);
    }
    const qreal height = tallest + 2 * (tablecells::kPadding + tablecells::kBorder);
    for (int i = cell.rowFirst; i < last; ++i)
        setHeight(i, 0);
    setHeight(last, height);
}

// Draws the frame over the full height of the row, taken from its last block, so that short cells
// are framed as high as the tallest one.
void TextFlowLayout::drawCellBorder(QPainter *painter, const CellPlace &cell)
{
    const qreal top = blockTop(cell.rowFirst);
    const qreal height = m_blocks.height(qMin(cell.rowLast, m_blocks.size() - 1));
    painter->save();
    painter->setPen(QPen(QColor(0x80, 0x80, 0x80), tablecells::kBorder));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRectF(m_params.margin + cell.x, top, cell.width, height));
    painter->restore();
}

// The paragraph of a table row under point: the cell by its columns, then its paragraph by its top.
int TextFlowLayout::hitRow(int index, const QPointF &point)
{
    const QTextDocument *doc = document();
    const CellPlace cell = cellOf(doc->findBlockByNumber(index));
    if (!cell)
        return index;
    int hit = -1;
    QTextBlock block = doc->findBlockByNumber(cell.rowFirst);
    for (int i = cell.rowFirst; i <= cell.rowLast && block.isValid(); ++i, block = block.next()) {
        const CellPlace place = cellOf(block);
        const qreal left = m_params.margin + place.x;
        // A point left of the table counts for the first column and one right of it for the last,
        // so a click beside a row still finds a cell.
        const bool inColumn = point.x() >= left && point.x() < left + place.width;
        const bool lastColumn = place.column + 1 >= place.table->columns() && point.x() >= left;
        const bool firstColumn = place.column == 0 && point.x() < left;
        if (!inColumn && !lastColumn && !firstColumn)
            continue;
        // Within the cell the last paragraph whose top, its margin included, is at or above the
        // point wins. The cell's first paragraph is taken without that test, which covers points
        // above its text.
        if (hit < 0 || geometry(i, block).origin.y() - block.blockFormat().topMargin() <= point.y())
            hit = i;
    }
    return hit < 0 ? index : hit;
}

// ---- entries ----

BlockEntry TextFlowLayout::freshEntry(const QTextBlock &block)
{
    // A new table entry for the block. Its length includes the paragraph separator, which is why
    // the threshold is compared with one less. Paragraphs in table cells are not split, as
    // settleRow() and the cell geometry work with whole blocks.
    BlockEntry entry;
    entry.length = block.length();
    if (block.length() - 1 > PieceThreshold && !cellOf(block))
        setPieces(entry, block);
    return entry;
}

// The height a fresh entry counts with until it is laid out.
qreal TextFlowLayout::freshHeight(const BlockEntry &entry, const QTextBlock &block) const
{
    // Pieces have estimated heights and places already, so the bottom of the last one is the
    // height of the whole paragraph.
    if (!entry.pieces)
        return m_estimate.height(block.length());
    const Piece &last = entry.pieces->back();
    return last.y + last.height;
}

// Splits the paragraph anew and forgets earlier pieces with their layouts. The pieces are placed
// at once, so that freshHeight() and the searches by position find usable coordinates before a
// line is made.
void TextFlowLayout::setPieces(BlockEntry &entry, const QTextBlock &block)
{
    const int position = block.position();
    entry.pieces = std::make_unique<ParagraphPieces>(
        textinternals::text(document(), position, position + block.length() - 1), m_estimate);
    entry.pieces->place(block.blockFormat().textIndent(), wrapping());
    // The block's own layout must never be laid out or itemized now.
    QTextBlock(block).clearLayout();
    textinternals::keepUnlaid(block, entry.pieces->text());
}

// Hands an edit on to the pieces, with localFrom counted from the paragraph's start. The text is
// passed as a function over a range, so that a small edit in a huge paragraph need not copy all of
// it. A preeditAt of -1 means that no composition is under way.
void TextFlowLayout::updatePieces(BlockEntry &entry, const QTextBlock &block, int localFrom, int removed, int added)
{
    const QTextDocument *doc = document();
    const int base = block.position();
    const QTextLayout *own = block.layout();
    ParagraphPieces::Paragraph now;
    now.length = block.length() - 1;
    now.preeditAt = own->preeditAreaText().isEmpty() ? -1 : own->preeditAreaPosition();
    now.text = [doc, base](int from, int to) { return textinternals::text(doc, base + from, base + to); };
    entry.pieces->update(now, localFrom, removed, added, m_estimate);
}

// Marks the block as due for layout; its old height keeps counting until then, so the blocks below
// do not jump.
void TextFlowLayout::markDirty(int index, const QTextBlock &block)
{
    m_blocks.markDirty(index);
    BlockEntry &entry = m_blocks[index];
    if (entry.pieces) {
        entry.pieces->markAllDirty();
    } else {
        // Lines of a block that is due to be laid out again make QTextCursor ask for them.
        QTextBlock(block).clearLayout();
    }
}

// A block's new height; what changed on the screen is noted here, except for a block in pieces,
// whose pieces note their own (a paragraph of megabytes is far taller than the screen).
void TextFlowLayout::setHeight(int index, qreal height)
{
    const qreal before = m_blocks.height(index);
    // Rounded as the table stores it, so that the comparison below does not see a change where the
    // stored value would be the same.
    const qreal after = BlockTable::rounded(height);
    const qreal top = blockTop(index);
    const bool pieces = m_blocks[index].pieces != nullptr;
    // In a background step the scheduler is told of the change instead, with the taller of both
    // heights as the area it concerns.
    if (m_scheduler.isStepping()) {
        m_scheduler.laidOut(top, qMax(before, after), before != after);
        m_blocks.setHeight(index, after);
        return;
    }
    if (before == after) {
        if (!pieces)
            noteUpdate(QRectF(0, top, Far, after));
        return;
    }
    m_blocks.setHeight(index, after);
    // A changed height moves what lies below, so the area runs to the end of the document. For a
    // paragraph in pieces that grows from 100 to 120 it starts 100 below its top, as the pieces
    // have noted the part above.
    noteUpdate(QRectF(0, pieces ? top + qMin(before, after) : top, Far, Far));
}

// Throws the table away and builds it from the document, with estimated heights for the blocks.
// This is the way out whenever a change cannot be mapped onto the old entries.
void TextFlowLayout::rebuildAll()
{
    QTextDocument *doc = document();
    // Built a chunk at a time: for millions of paragraphs one more copy of all entries would
    // cost more than the table itself.
    std::vector<std::vector<BlockEntry>> entries;
    std::vector<std::vector<qreal>> heights;
    m_estimate.reset(m_params.font);
    m_maxWidth = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        BlockEntry entry = freshEntry(block);
        qreal height = freshHeight(entry, block);
        // A hidden block takes no room and has no flags, so it does not count as waiting for
        // layout.
        if (!block.isVisible()) {
            height = 0;
            entry.flags = 0;
        }
        if (entries.empty() || int(entries.back().size()) == BlockTable::ChunkSize) {
            entries.emplace_back().reserve(BlockTable::ChunkSize);
            heights.emplace_back().reserve(BlockTable::ChunkSize);
        }
        heights.back().push_back(height);
        entries.back().push_back(std::move(entry));
    }
    m_blocks.assign(std::move(entries), heights);
    // Block numbers known to the scheduler belong to the old table.
    m_scheduler.rewind();
    noteUpdate(QRectF(0, 0, Far, Far));
}

// A new page width alone leaves the lines of a block that neither wrapped nor is wider than the
// new text area as they are, and what was learnt for the estimates stands.
void TextFlowLayout::relayoutRequest(bool widthOnly)
{
    if (!widthOnly)
        m_estimate.reset(m_params.font);
    // The widest line is found again: entries that keep their lines add their width below, the
    // others when they are laid out.
    m_maxWidth = 0;
    const qreal width = m_params.width;
    const bool wrap = wrapping();
    // Only a block that may still have lines needs its QTextBlock (to clear them); one laid out
    // and let go has none. Once the layout has settled that is all but the few near the view,
    // so the document's blocks are not walked one by one.
    const QTextDocument *doc = document();
    QTextBlock block;
    int blockIndex = -1;
    // Block numbers mostly rise from call to call, so a short gap is walked with next(). A gap of
    // more than 64 blocks, or a step back, is looked up by number.
    auto blockAt = [&](int index) {
        if (blockIndex < 0 || index < blockIndex || index - blockIndex > 64) {
            block = doc->findBlockByNumber(index);
        } else {
            while (blockIndex < index)
                block = block.next(), ++blockIndex;
        }
        blockIndex = index;
        return block;
    };
    bool estimated = false;
    m_blocks.forEach([&](int index, BlockEntry &entry) {
        // Remembers whether a height in the table is still a guess, as just then new estimates are
        // worth making.
        estimated = estimated || (entry.flags & BlockEntry::Estimated);
        // fitsFrom is the narrowest page on which a block's single line still fits, as
        // layoutBlock() worked it out. A page below it makes the line wrap, so such a block is
        // laid out again although its lines did not depend on the width before.
        const bool dependent = !widthOnly || (entry.flags & BlockEntry::WidthDependent) || entry.pieces
                               || (wrap && width < entry.fitsFrom);
        if (!dependent)
            m_maxWidth = qMax(m_maxWidth, entry.width);
        else if (entry.pieces || !(entry.flags & BlockEntry::Dropped))
            markDirty(index, blockAt(index));
        else
            m_blocks.markDirty(index);
    });
    if (estimated)
        m_blocks.reestimate(m_estimate);
    noteUpdate(QRectF(0, 0, Far, Far));
}

// Maps the changed characters onto old and new blocks. Return in block 5 gives delta 1 and new
// blocks 5 to 6, so oldE is 5 and one entry is replaced by two. Joining blocks 5 and 6 gives delta
// -1, the new block 5 and oldE 6, so two entries become one.
void TextFlowLayout::changed(int from, int removed, int added)
{
    QTextDocument *doc = document();
    const int delta = doc->blockCount() - m_blocks.size();
    QTextBlock first = doc->findBlock(from);
    if (!first.isValid())
        first = doc->lastBlock();
    const int s = first.blockNumber();
    // The end is clamped to the last position in the document, as the reported range can reach
    // past it.
    QTextBlock last = doc->findBlock(qMin(from + added, doc->characterCount() - 1));
    if (!last.isValid())
        last = doc->lastBlock();
    const int e = last.blockNumber();
    const int oldE = e - delta;
    // The reported range does not fit the old table, so single entries cannot be matched.
    if (oldE < s || oldE >= m_blocks.size())
        rebuildAll();
    else if (delta == 0)
        updateBlocks(first, s, e, from, removed, added);
    else
        replaceBlocks(first, s, e, oldE, from, added);
}

// The blocks [first, last] changed and none came or went: each is laid out again, and a long
// paragraph's pieces follow the change.
void TextFlowLayout::updateBlocks(QTextBlock block, int first, int last, int from, int removed, int added)
{
    for (int i = first; i <= last; ++i, block = block.next()) {
        BlockEntry &entry = m_blocks[i];
        const int length = block.length();
        const bool hadPieces = entry.pieces != nullptr;
        // Pieces are made above the threshold but given up at half of it, so that typing and
        // deleting around the threshold does not switch the paragraph back and forth.
        if (entry.pieces && length - 1 > PieceThreshold / 2) {
            // In a change to one block the edit's place in it is known, and the pieces follow
            // exactly that. Across several blocks an unchanged length is passed on as the whole
            // text replaced by as much, and a changed length splits the paragraph anew.
            if (first == last)
                updatePieces(entry, block, from - block.position(), removed, added);
            else if (length == entry.length)
                updatePieces(entry, block, 0, length - 1, length - 1);
            else
                setPieces(entry, block);
            entry.pieces->place(block.blockFormat().textIndent(), wrapping());
            textinternals::keepUnlaid(block, entry.pieces->text());
        } else if (entry.pieces) {
            entry.pieces.reset(); // short again: an ordinary block
        } else if (length - 1 > PieceThreshold && !cellOf(block)) {
            setPieces(entry, block);
        }
        // Keeps the table's count of paragraphs in pieces right, from which hasPieces() answers.
        m_blocks.piecesChanged(hadPieces, entry.pieces != nullptr);
        entry.length = length;
        m_blocks.markDirty(i);
        if (!entry.pieces) {
            QTextBlock(block).clearLayout();
            noteUpdate(QRectF(0, blockTop(i), Far, m_blocks.height(i)));
        }
    }
}

// Blocks came or went: fresh entries for [first, last] in place of the old [first, oldLast]. A
// long paragraph the change did not touch keeps its pieces (Return at its end or start).
void TextFlowLayout::replaceBlocks(QTextBlock block, int first, int last, int oldLast, int from, int added)
{
    std::vector<BlockEntry> fresh;
    std::vector<qreal> heights;
    for (int i = first; i <= last; ++i, block = block.next()) {
        BlockEntry entry;
        qreal height = 0;
        // The change began at or after this paragraph's separator and its length is the same, so
        // its text is as before. The last block is tested the other way round: the change must end
        // at or before its start.
        const bool untouchedFirst = i == first && m_blocks[first].pieces && block.length() == m_blocks[first].length
                                    && from >= block.position() + block.length() - 1;
        const bool untouchedLast = i == last && !untouchedFirst && m_blocks[oldLast].pieces
                                   && block.length() == m_blocks[oldLast].length && from + added <= block.position();
        if (untouchedFirst || untouchedLast) {
            const int old = untouchedFirst ? first : oldLast;
            // Moves the pieces out of the old entry, which replace() below discards. The height
            // known so far goes along.
            entry = std::move(m_blocks[old]);
            m_blocks.piecesChanged(true, false); // counted again as a fresh entry
            height = m_blocks.height(old);
            textinternals::keepUnlaid(block, entry.pieces->text());
        } else {
            entry = freshEntry(block);
            height = freshHeight(entry, block);
            if (!entry.pieces && textinternals::hasLayout(block)) {
                QTextBlock(block).clearLayout();
                block.layout()->setCacheEnabled(false); // a block that went on from a drawn one
            }
        }
        entry.length = block.length();
        if (!block.isVisible()) {
            entry.flags &= ~(BlockEntry::Dirty | BlockEntry::Estimated);
            height = 0;
        } else {
            // An entry that kept its pieces is marked too, but this costs little: layOut() and
            // layoutAll() lay out just the pieces that are dirty themselves.
            entry.flags |= BlockEntry::Dirty;
        }
        heights.push_back(height);
        fresh.push_back(std::move(entry));
    }
    m_blocks.replace(first, oldLast - first + 1, std::move(fresh), heights);
    // Lets the scheduler move the block numbers it holds; the last argument is how many blocks
    // came, or went if negative.
    m_scheduler.blocksReplaced(first, oldLast, last - oldLast);
    noteUpdate(QRectF(0, blockTop(first), Far, Far));
}

// Qt's report of an edit, and also of a changed page size, font or option. The new parameters are
// set first, as the layout and the estimates below work from them.
void TextFlowLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    QTextDocument *doc = document();
    const Params params = currentParams();
    const bool paramsChanged = !(params == m_params);
    const bool widthOnly = paramsChanged && params.sameButWidth(m_params);
    setParams(params);
    m_tables = !doc->rootFrame()->childFrames().isEmpty();

    // The whole document reported as added at 0 with nothing removed, while the table still
    // matches, is a request for a new layout and not an edit. In a document of one block the
    // report is handled as an edit.
    const bool relayout = from == 0 && charsRemoved == 0 && charsAdded == doc->characterCount() && !stale()
                          && m_blocks.size() > 1;
    if (m_blocks.empty()) {
        rebuildAll();
    } else if (relayout) {
        if (!paramsChanged)
            return; // QTextEdit sets the page size on every resize, mostly unchanged
        relayoutRequest(widthOnly);
    } else {
        changed(from, charsRemoved, charsAdded);
        // If the entries still do not match the document's blocks, the table is built anew, since
        // the code below indexes it by block number.
        if (stale()) {
            rebuildAll();
        } else if (paramsChanged) {
            relayoutRequest(false);
        }
    }

    // What the view shows is laid out now; so is a small change, for the caret's sake.
    layoutRect(m_scheduler.viewport());
    // At most 16 blocks of the change are laid out here, so that pasting a large text does not
    // hold up the window. Paragraphs in pieces are left to the view and the background steps.
    if (!relayout && !stale()) {
        QTextBlock block = doc->findBlock(from);
        for (int n = 0; block.isValid() && n < 16 && block.position() <= from + charsAdded; ++n, block = block.next()) {
            if (!m_blocks[block.blockNumber()].pieces)
                ensureLaidOut(block.blockNumber(), block);
        }
    }
    // Signals go out once the table and the visible lines agree again, so a slot that asks for
    // positions gets current ones.
    flush();
    m_scheduler.start();
}

// ---- laying out ----

void TextFlowLayout::ensureLaidOut(int index, const QTextBlock &block)
{
    // A dropped block has a valid height but no lines, so it needs layout as much as a dirty one
    // when somebody asks for its lines. Paragraphs in pieces are laid out piece by piece through
    // pieceLayout() instead.
    if ((m_blocks[index].flags & (BlockEntry::Dirty | BlockEntry::Dropped)) && !m_blocks[index].pieces)
        layoutBlock(index, block);
}

// Makes the lines of a whole block and records what they tell: height, width, whether they depend
// on the page width, and a sample for the estimates. It must not be used on a paragraph in pieces,
// whose own layout has to stay without lines.
void TextFlowLayout::layoutBlock(int index, const QTextBlock &block)
{
    BlockEntry &entry = m_blocks[index];
    if (!block.isVisible()) {
        m_blocks.markLaidOut(index, BlockEntry::Estimated | BlockEntry::Dropped);
        setHeight(index, 0);
        return;
    }
    const QTextBlockFormat format = block.blockFormat();
    const BlockGeometry g = geometry(index, block);
    QTextLayout *layout = block.layout();
    const QTextOption option = optionFor(block, format);
    layout->setTextOption(option);
    const bool rtl = g.direction == Qt::RightToLeft;
    const lineflow::Flow flow = lineflow::flowLines(layout, format, g.available, 0, g.indent, rtl);
    // Read before markLaidOut() below is given this flag to clear, because just a block's first
    // layout teaches the estimates.
    const bool estimated = entry.flags & BlockEntry::Estimated;
    m_blocks.markLaidOut(index, BlockEntry::Estimated | BlockEntry::WidthDependent | BlockEntry::Dropped);
    // Lines that wrapped, or placed from the right or centre, move with the width; one line from
    // the left stays as it is on any page as wide as it needs (a pixel spare for rounding).
    if ((wraps(option) && flow.lines > 1)
        || (option.alignment() & Qt::AlignHorizontal_Mask & ~Qt::AlignLeft & ~Qt::AlignAbsolute))
        entry.flags |= BlockEntry::WidthDependent;
    // The room right of the text area, plus the left edge, the widest line and the spare pixel.
    // With page 400, left edge 54, 342 available and a line of 200, this is 4 + 54 + 200 + 1 =
    // 259: a page of 300 keeps the line, one of 250 does not.
    entry.fitsFrom = float(m_params.width - (g.origin.x() + g.available) + g.origin.x() + flow.widest + 1);
    entry.width = g.origin.x() + flow.widest;
    m_maxWidth = qMax(m_maxWidth, entry.width);
    if (estimated)
        m_estimate.learn(block.length(), flow.lines, flow.height);
    if (m_tables) {
        if (const CellPlace cell = cellOf(block)) {
            // In a table the block's height in the column is set by settleRow(), so the
            // paragraph's own height is kept apart. When settleRow() is already running it has
            // called this method and sums up the heights itself.
            entry.own = g.topMargin + flow.height + g.bottomMargin;
            if (!m_settlingRow)
                settleRow(cell);
            return;
        }
    }
    setHeight(index, g.topMargin + flow.height + g.bottomMargin);
}

void TextFlowLayout::layoutPiece(BlockEntry &entry, Piece &piece, const QTextBlock &block, const BlockGeometry &g,
                                 bool first)
{
    // Builds a separate QTextLayout for the piece's part of the text, with positions counted from
    // the piece's start. The lines of the old layout are replaced and the piece's measures
    // updated; placing the pieces after it is left to finishPieces().
    const QTextDocument *doc = document();
    const QTextBlockFormat format = block.blockFormat();
    const int base = block.position() + piece.start;
    QList<QTextLayout::FormatRange> formats;
    const QString text = textinternals::text(doc, base, base + piece.length, &formats);
    auto layout = std::make_unique<QTextLayout>();
    layout->setText(text);
    layout->setFont(m_params.font);
    layout->setTextOption(optionFor(block, format));
    layout->setCacheEnabled(true);

    // A composition under way in this piece: its text and the input method's formats.
    const QTextLayout *own = block.layout();
    const QString preedit = own->preeditAreaText();
    const int preeditAt = own->preeditAreaPosition() - piece.start;
    // A composition on the border of two pieces belongs to the later one, where its local position
    // is 0. At the paragraph's end there is no later piece, so the last one takes it.
    const bool lastPiece = &piece == &entry.pieces->back();
    if (!preedit.isEmpty() && preeditAt >= 0
        && (preeditAt < piece.length || (lastPiece && preeditAt == piece.length))) {
        layout->setPreeditArea(preeditAt, preedit);
        formats = formatsAroundPreedit(formats, preeditAt, int(preedit.size()), own, piece.start);
    }
    layout->setFormats(formats);

    // With word wrap a piece starts at the left edge; without it the piece goes on where the one
    // before it ended, at firstX. The text indent goes to the paragraph's first piece alone.
    const bool wrap = wrapping();
    const lineflow::Flow flow = lineflow::flowLines(layout.get(), format, g.available, wrap ? 0 : piece.firstX,
                                                    first ? g.indent : 0, g.direction == Qt::RightToLeft);
    // Without word wrap a piece can be a mere part of a line, so it is no measure for the height
    // of wrapped text.
    if ((entry.flags & BlockEntry::Estimated) && wrap)
        m_estimate.learn(piece.length, flow.lines, flow.height);
    const qreal top = g.origin.y() + piece.y;
    // One is added to both sides because qFuzzyCompare() does not work when a value is 0.
    const bool sameHeight = qFuzzyCompare(flow.height + 1, piece.height + 1);
    // An unchanged height needs the piece alone repainted; a changed one moves what follows, so
    // the area then reaches to the end.
    if (m_scheduler.isStepping())
        m_scheduler.laidOut(top, qMax(flow.height, piece.height), !sameHeight);
    else
        noteUpdate(QRectF(0, top, Far, sameHeight ? flow.height : Far));
    piece.height = flow.height;
    piece.width = flow.widest;
    piece.lastAdvance = flow.lastAdvance;
    piece.lastEnd = flow.lastEnd;
    piece.lines = flow.lines;
    piece.dirty = false;
    // The cache takes the layout over and may let it go later, while the measures above stay in
    // the piece. That is why pieceLayout() tests for a missing layout as well as for a dirty
    // piece.
    m_cache.keep(piece, std::move(layout));
}

// After pieces were laid out: their places, the block's height and whether any is left to do.
void TextFlowLayout::finishPieces(int index, const QTextBlock &block)
{
    // Must follow layoutPiece(), singly or after a group of pieces, since a new height or advance
    // moves the pieces behind it.
    BlockEntry &entry = m_blocks[index];
    const BlockGeometry g = geometry(index, block);
    entry.pieces->place(g.indent, wrapping());
    qreal height = 0;
    qreal width = 0;
    bool dirty = false;
    for (const Piece &p : *entry.pieces) {
        // The largest bottom edge is taken rather than a sum, because without word wrap the pieces
        // lie side by side.
        height = qMax(height, p.y + p.height);
        width = qMax(width, p.width);
        dirty = dirty || p.dirty;
    }
    entry.width = g.origin.x() + width;
    m_maxWidth = qMax(m_maxWidth, entry.width);
    // The block stays dirty until its last dirty piece is done, so the background steps come back
    // to it.
    if (!dirty && (entry.flags & BlockEntry::Dirty))
        m_blocks.markLaidOut(index, BlockEntry::Estimated);
    entry.flags |= BlockEntry::WidthDependent;
    setHeight(index, g.topMargin + height + g.bottomMargin);
}

// Gives the piece's layout, making it when it was evicted or is out of date. This can change
// heights and places, so callers work out the origin after the call, not before. The pointer holds
// until the cache evicts the layout.
QTextLayout *TextFlowLayout::pieceLayout(int index, Piece &piece, const QTextBlock &block)
{
    BlockEntry &entry = m_blocks[index];
    if (!piece.layout || piece.dirty) {
        const BlockGeometry g = geometry(index, block);
        layoutPiece(entry, piece, block, g, &piece == &entry.pieces->front());
        finishPieces(index, block);
    }
    m_cache.used(piece);
    return piece.layout.get();
}

void TextFlowLayout::layoutRect(const QRectF &rect)
{
    // With a stale table the block numbers would not fit, so nothing is laid out and
    // documentChanged() does it later.
    if (rect.isEmpty() || m_blocks.empty() || stale())
        return;
    QTextDocument *doc = document();
    int index = rowStart(m_blocks.indexAt(rect.top() - m_params.margin));
    // The tops are read again for each block, because laying out the ones before has replaced
    // estimates by real heights and can bring more or fewer blocks into the area.
    for (QTextBlock block = doc->findBlockByNumber(index); block.isValid() && blockTop(index) <= rect.bottom();
         block = block.next(), ++index) {
        BlockEntry &entry = m_blocks[index];
        if (!entry.pieces) {
            // Shown next: the glyphs its layout shapes serve the paint too.
            if ((entry.flags & (BlockEntry::Dirty | BlockEntry::Dropped)) && block.isVisible())
                m_cache.drawn(entry, block.layout());
            ensureLaidOut(index, block);
            continue;
        }
        // Pieces in view, in order, placing the rest again after each one.
        for (;;) {
            // The search starts over after each piece: its real height can push the next ones out
            // of the area or pull others in. It ends when no dirty piece meets the area, and each
            // pass leaves one piece fewer dirty.
            const BlockGeometry g = geometry(index, block);
            Piece *todo = nullptr;
            for (Piece &p : *entry.pieces) {
                // The pieces come in order from the top, so those after this one lie below the
                // area as well.
                if (g.origin.y() + p.y > rect.bottom())
                    break;
                if (p.dirty && p.meets(g.origin, rect, wrapping())) {
                    todo = &p;
                    break;
                }
            }
            if (!todo)
                break;
            layoutPiece(entry, *todo, block, g, todo == &entry.pieces->front());
            finishPieces(index, block);
        }
    }
}

// Lays out what is still dirty in one go, without the deadline of the background steps. Blocks of
// a table row that settleRow() has done along with an earlier one are no longer dirty when the
// loop reaches them.
void TextFlowLayout::layoutAll()
{
    QTextDocument *doc = document();
    if (stale())
        return;
    int index = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next(), ++index) {
        BlockEntry &entry = m_blocks[index];
        if (!(entry.flags & BlockEntry::Dirty))
            continue;
        if (!entry.pieces) {
            layoutBlock(index, block);
            continue;
        }
        const BlockGeometry g = geometry(index, block);
        for (Piece &p : *entry.pieces) {
            if (p.dirty)
                layoutPiece(entry, p, block, g, &p == &entry.pieces->front());
        }
        // The pieces are placed once after the whole paragraph, not after each piece as in
        // layoutRect(), since no area has to be met here.
        finishPieces(index, block);
    }
    m_cache.evictPieceLayouts(m_blocks);
    flush();
    // Nothing is left for the background steps, so they are stopped and the end is announced from
    // here.
    if (m_blocks.dirtyCount() == 0) {
        m_scheduler.stop();
        emit settled();
    }
}

// ---- background steps ----

int TextFlowLayout::dirtyCount() const
{
    // A stale table reports no work, so that no step runs on block numbers that do not fit.
    return stale() ? 0 : m_blocks.dirtyCount();
}

bool TextFlowLayout::isDirty(int index) const
{
    return m_blocks[index].flags & BlockEntry::Dirty;
}

int TextFlowLayout::blockAt(qreal y) const
{
    return m_blocks.indexAt(y - m_params.margin);
}

// The block at point, and in a paragraph in pieces the piece there (without word wrap its pieces
// lie side by side, so the piece at the view's left edge).
LayoutScheduler::Anchor TextFlowLayout::anchorAt(const QPointF &point) const
{
    // Names what stands at the view's top left by block and piece rather than by height, so that
    // it can be found again with anchorPlace() after heights above it have changed.
    LayoutScheduler::Anchor anchor;
    anchor.block = blockAt(point.y());
    if (const ParagraphPieces *pieces = m_blocks[anchor.block].pieces.get()) {
        const QPointF origin = geometry(anchor.block, document()->findBlockByNumber(anchor.block)).origin;
        anchor.piece = pieces->pieceAtTopLeft(point - origin, wrapping());
    }
    return anchor;
}

QPointF TextFlowLayout::anchorPlace(const LayoutScheduler::Anchor &anchor) const
{
    // The reverse of anchorAt(): where the anchored block or piece lies now. The view's own left
    // edge is used unless the pieces lie side by side; then the piece's start gives x as well.
    QPointF place(m_scheduler.viewport().left(), blockTop(anchor.block));
    if (anchor.piece >= 0) {
        const QTextBlock block = document()->findBlockByNumber(anchor.block);
        const Piece &piece = (*m_blocks[anchor.block].pieces)[anchor.piece];
        place.ry() += block.blockFormat().topMargin() + piece.y;
        if (!wrapping())
            place.rx() = geometry(anchor.block, block).origin.x() + piece.firstX;
    }
    return place;
}

// Blocks never laid out get new estimates once the laid-out ones have shown enough.
void TextFlowLayout::prepareStep()
{
    // New estimates change the total height and the places of blocks, so the whole document is
    // noted for repainting.
    if (m_estimate.takeRipe()) {
        m_blocks.reestimate(m_estimate);
        noteUpdate(QRectF(0, 0, Far, Far));
    }
}

// One unit of background work: a whole block, or as many pieces of a long paragraph as the
// deadline allows. Returns false when a paragraph in pieces had nothing dirty left.
bool TextFlowLayout::layOut(int index, const QDeadlineTimer &deadline)
{
    const QTextBlock block = document()->findBlockByNumber(index);
    BlockEntry &entry = m_blocks[index];
    if (!entry.pieces) {
        layoutBlock(index, block);
        // Out of view only its height is wanted: its QTextLayout, which costs more than the text of
        // a short paragraph, goes until the block is shown or a cursor comes by.
        const qreal top = blockTop(index);
        const QRectF &view = m_scheduler.viewport();
        // Near means within one view height above or below. With a view from 1000 to 1600, blocks
        // that touch 400 to 2200 keep their lines, so scrolling a little does not have to make
        // them again.
        const bool near = view.isValid() && top <= view.bottom() + view.height()
                          && top + m_blocks.height(index) >= view.top() - view.height();
        // Blocks that the cache holds as drawn keep their layout. The flag is set just when the
        // layout really went, and ensureLaidOut() makes the lines again on demand.
        if (!near && !(entry.flags & BlockEntry::Cached) && textinternals::dropLayout(block))
            entry.flags |= BlockEntry::Dropped;
        return true;
    }
    // One piece at a time: a paragraph of megabytes takes many steps.
    const BlockGeometry g = geometry(index, block);
    bool any = false;
    for (Piece &p : *entry.pieces) {
        if (p.dirty) {
            layoutPiece(entry, p, block, g, &p == &entry.pieces->front());
            any = true;
            // Tested after a piece is done, so that even a step with no time left makes progress.
            if (deadline.hasExpired())
                break;
        }
    }
    finishPieces(index, block);
    m_cache.evictPieceLayouts(m_blocks);
    return any;
}

// ---- signals ----

void TextFlowLayout::noteUpdate(const QRectF &rect)
{
    // Areas are joined into one rectangle, which can cover more than the parts did but needs a
    // single signal.
    m_pendingUpdate = m_pendingUpdate.isNull() ? rect : m_pendingUpdate.united(rect);
}

// For callers in the middle of a paint or a const query: the signals go out from the event loop,
// where a slot may ask the layout again without getting in the way. Several calls before that lead
// to one flush.
void TextFlowLayout::queueFlush()
{
    if (m_flushQueued)
        return;
    m_flushQueued = true;
    QMetaObject::invokeMethod(this, &TextFlowLayout::flush, Qt::QueuedConnection);
}

void TextFlowLayout::flush()
{
    m_flushQueued = false;
    const QSizeF size = documentSize();
    // The size goes out before the repaint area, so that a view can fit its scroll range first.
    if (size != m_reportedSize) {
        m_reportedSize = size;
        emit documentSizeChanged(size);
    }
    if (!m_pendingUpdate.isNull()) {
        // Cleared before the signal, so that an area noted by a slot is kept for the next flush
        // and not wiped afterwards.
        const QRectF rect = m_pendingUpdate;
        m_pendingUpdate = QRectF();
        emit update(rect);
    }
}

// ---- QAbstractTextDocumentLayout ----

QSizeF TextFlowLayout::documentSize() const
{
    const qreal height = 2 * m_params.margin + m_blocks.totalHeight();
    // The page width, or more when an unwrapped line is wider. The height includes estimates until
    // the layout has settled.
    const qreal width = qMax(m_params.width, m_maxWidth + m_params.margin);
    return QSizeF(width, height);
}

QRectF TextFlowLayout::frameBoundingRect(QTextFrame *frame) const
{
    // The root frame is answered even with a stale table, as its size needs no block numbers.
    // Another frame spans the text area from its first block's top to its last block's bottom.
    if (frame == document()->rootFrame())
        return QRectF(QPointF(0, 0), documentSize());
    if (stale() || !frame)
        return QRectF();
    const QTextDocument *doc = document();
    const int first = doc->findBlock(frame->firstPosition()).blockNumber();
    const int last = doc->findBlock(frame->lastPosition()).blockNumber();
    if (first < 0 || last < 0)
        return QRectF();
    const qreal top = blockTop(first);
    const qreal bottom = blockTop(last) + m_blocks.height(last);
    return QRectF(m_params.margin, top, qMax(qreal(0), m_params.width - 2 * m_params.margin), bottom - top);
}

QRectF TextFlowLayout::blockBoundingRect(const QTextBlock &block) const
{
    if (!block.isValid() || stale())
        return QRectF();
    const int index = block.blockNumber();
    TextFlowLayout *self = this->self();
    const BlockEntry &entry = m_blocks[index];
    // A paragraph in pieces is measured from its entry, and its own layout is kept without lines.
    // An ordinary block is laid out first, so that its rectangle is exact and its lines exist for
    // the caller.
    if (entry.pieces)
        textinternals::keepUnlaid(block, entry.pieces->text());
    else
        self->ensureLaidOut(index, block);
    if (!m_pendingUpdate.isNull())
        self->queueFlush();
    const BlockGeometry g = geometry(index, block);
    // A cell's paragraph takes its own height, because in the table a row's height is counted on
    // its last block.
    const qreal height = (cellOf(block) ? entry.own : m_blocks.height(index)) - g.topMargin - g.bottomMargin;
    return QRectF(g.origin, QSizeF(qMax(g.available, entry.width - g.origin.x()), qMax(qreal(0), height)));
}

// Finds the layout that holds a document position, with the place where it is drawn and the
// document position of its first character. The layout is made if needed and is null when the
// table is stale or the position is in no block.
TextFlowLayout::Located TextFlowLayout::locate(int position)
{
    Located where;
    QTextDocument *doc = document();
    if (stale())
        return where;
    const QTextBlock block = doc->findBlock(position);
    if (!block.isValid())
        return where;
    const int index = block.blockNumber();
    BlockEntry &entry = m_blocks[index];
    if (!entry.pieces) {
        ensureLaidOut(index, block);
        where.layout = block.layout();
        where.origin = geometry(index, block).origin;
        where.offset = block.position();
        return where;
    }
    const int k = entry.pieces->pieceAt(position - block.position());
    // The layout comes first: making it can move the pieces, and piece.y is read after that.
    Piece &piece = (*entry.pieces)[k];
    where.layout = pieceLayout(index, piece, block);
    where.origin = geometry(index, block).origin + QPointF(0, piece.y);
    where.offset = block.position() + piece.start;
    where.lastPiece = k + 1 == entry.pieces->size();
    return where;
}

bool TextFlowLayout::isPieced(const QTextBlock &block) const
{
    // Block numbers of another document mean nothing in this table, so the document is compared
    // before the lookup.
    return block.isValid() && block.document() == document() && !stale()
           && m_blocks[block.blockNumber()].pieces != nullptr;
}

bool TextFlowLayout::hasPieces() const
{
    return m_blocks.anyPieces();
}

TextFlowLayout::Line TextFlowLayout::lineAt(int position) const
{
    Line out;
    const Located where = self()->locate(position);
    if (!where.layout)
        return out;
    int local = position - where.offset;
    // The layout's text contains the composition, the document's does not. With 3 composed
    // characters at 4, document position 6 is layout position 9, while 4 stays.
    if (!where.layout->preeditAreaText().isEmpty() && local > where.layout->preeditAreaPosition())
        local += where.layout->preeditAreaText().size();
    const QTextLine line = where.layout->lineForTextPosition(local);
    if (!line.isValid())
        return out;
    out.rect =
        QRectF(line.x(), line.y(), qMax(line.width(), line.naturalTextWidth()), line.height()).translated(where.origin);
    out.start = where.offset + line.textStart();
    out.end = where.offset + line.textStart() + line.textLength();
    out.lastInBlock = where.lastPiece && line.lineNumber() == where.layout->lineCount() - 1;
    // locate() may have laid out text and so changed heights; this const query reports that later.
    self()->queueFlush();
    return out;
}

QRectF TextFlowLayout::caretRect(int position, int preeditCursor) const
{
    const Located where = self()->locate(position);
    if (!where.layout)
        return QRectF();
    int local = position - where.offset;
    if (!where.layout->preeditAreaText().isEmpty()) {
        // At the composition itself the caret stands preeditCursor characters into it; positions
        // behind it skip the whole composed text.
        if (local == where.layout->preeditAreaPosition())
            local += preeditCursor;
        else if (local > where.layout->preeditAreaPosition())
            local += where.layout->preeditAreaText().size();
    }
    const QTextLine line = where.layout->lineForTextPosition(local);
    self()->queueFlush();
    if (!line.isValid())
        return QRectF(where.origin, QSizeF(1, 10));
    return QRectF(where.origin.x() + line.cursorToX(local), where.origin.y() + line.y(), cursorWidth(), line.height());
}

// Steps within the layout that holds the position, so that a step does not stop inside a character
// made of several code units. The last position in the document stays where it is, and from a
// paragraph's separator the step goes to the next paragraph.
int TextFlowLayout::nextCursorPosition(int position, QTextLayout::CursorMode mode) const
{
    const QTextDocument *doc = document();
    if (position >= doc->characterCount() - 1)
        return position;
    const QTextBlock block = doc->findBlock(position);
    if (position == block.position() + block.length() - 1)
        return position + 1;
    const Located where = self()->locate(position);
    if (!where.layout)
        return position + 1;
    self()->queueFlush();
    return where.offset + where.layout->nextCursorPosition(position - where.offset, mode);
}

int TextFlowLayout::previousCursorPosition(int position, QTextLayout::CursorMode mode) const
{
    const QTextDocument *doc = document();
    if (position <= 0)
        return 0;
    const QTextBlock block = doc->findBlock(position);
    if (position == block.position())
        return position - 1;
    // At the start of a piece the characters before are in the piece before.
    const Located where = self()->locate(position - 1);
    if (!where.layout)
        return position - 1;
    self()->queueFlush();
    return where.offset + where.layout->previousCursorPosition(position - where.offset, mode);
}

// ---- drawing and hit testing ----

int TextFlowLayout::cursorWidth() const
{
    // Read from a dynamic property on the layout, with one pixel when it is unset or not a number.
    bool ok = false;
    const int width = property("cursorWidth").toInt(&ok);
    return ok ? width : 1;
}

void TextFlowLayout::draw(QPainter *painter, const PaintContext &context)
{
    if (m_blocks.empty() || stale())
        return;
    QTextDocument *doc = document();
    // Without a valid clip the whole document is drawn.
    const QRectF clip = context.clip.isValid() ? context.clip : QRectF(QPointF(0, 0), documentSize());
    // Done before the loop, so that heights no longer shift while blocks are painted one below the
    // other.
    layoutRect(clip);
    int index = rowStart(m_blocks.indexAt(clip.top() - m_params.margin));
    for (QTextBlock block = doc->findBlockByNumber(index); block.isValid() && blockTop(index) <= clip.bottom();
         block = block.next(), ++index) {
        if (!block.isVisible())
            continue;
        if (m_tables) {
            const CellPlace cell = cellOf(block);
            // Drawn along with the cell's first paragraph, so a cell of several paragraphs gets
            // its border once.
            if (cell && cell.cellFirst == index)
                drawCellBorder(painter, cell);
        }
        drawBlock(painter, context, index, block);
    }
    // Evicted after the painting, when no layout pointer from the loop is in use any more.
    m_cache.evictPieceLayouts(m_blocks);
    m_cache.dropOldGlyphs(m_blocks, doc);
    if (!m_pendingUpdate.isNull() || documentSize() != m_reportedSize)
        queueFlush();
}

void TextFlowLayout::drawBlock(QPainter *painter, const PaintContext &context, int index, const QTextBlock &block)
{
    const QRectF clip = context.clip.isValid() ? context.clip : QRectF(QPointF(0, 0), documentSize());
    const QTextBlockFormat format = block.blockFormat();
    const BlockGeometry g = geometry(index, block);
    const qreal top = blockTop(index);
    const qreal height = m_blocks.height(index);
    const QBrush background = format.background();
    if (background.style() != Qt::NoBrush)
        painter->fillRect(QRectF(g.origin.x(), top, qMax(g.available, m_blocks[index].width - g.origin.x()), height),
                          background);

    const QPen oldPen = painter->pen();
    // Text without a colour of its own takes the painter's pen, so the palette's text colour is
    // set here and the old pen put back at the end.
    painter->setPen(context.palette.color(QPalette::Text));
    BlockEntry &entry = m_blocks[index];
    if (entry.pieces) {
        drawPieces(painter, context, index, block, g.origin);
        painter->setPen(oldPen);
        return;
    }
    const int position = block.position();
    const int length = block.length();
    QTextLayout *layout = block.layout();
    m_cache.drawn(entry, layout);
    // The length includes the paragraph separator, so a selection that runs on into the next
    // paragraph is also shown past the last character.
    QList<QTextLayout::FormatRange> selections = selectionsIn(context, position, length, length);
    for (const QAbstractTextDocumentLayout::Selection &selection : context.selections) {
        // A whole-line mark at a position, such as the current line.
        if (!selection.cursor.hasSelection() && selection.format.hasProperty(QTextFormat::FullWidthSelection)
            && block.contains(selection.cursor.position())) {
            const QTextLine line = layout->lineForTextPosition(selection.cursor.position() - position);
            if (line.isValid()) {
                QTextLayout::FormatRange range;
                range.start = line.textStart();
                // The last line counts the separator as well: in a block of length 11, a last line
                // of 6 to 10 gets a range of 5.
                range.length = line.textLength() + (line.textStart() + line.textLength() == length - 1 ? 1 : 0);
                range.format = selection.format;
                selections.append(range);
            }
        }
    }
    layout->draw(painter, g.origin, selections, clip);
    const int caret = context.cursorPosition;
    // A caret below -1 encodes a place in the composition: -2 is its start and -5 is three
    // characters in, since -(-5 + 2) = 3.
    if (caret < -1 && !layout->preeditAreaText().isEmpty())
        layout->drawCursor(painter, g.origin, layout->preeditAreaPosition() - (caret + 2), cursorWidth());
    else if (caret >= position && caret < position + length)
        layout->drawCursor(painter, g.origin, caret - position, cursorWidth());
    painter->setPen(oldPen);
}

// The pieces of a paragraph that meet the clip, and the caret in the one that holds it.
void TextFlowLayout::drawPieces(QPainter *painter, const PaintContext &context, int index, const QTextBlock &block,
                                const QPointF &blockOrigin)
{
    const QRectF clip = context.clip.isValid() ? context.clip : QRectF(QPointF(0, 0), documentSize());
    ParagraphPieces &pieces = *m_blocks[index].pieces;
    const int position = block.position();
    const int length = block.length();
    const int caret = context.cursorPosition;
    const QTextLayout *own = block.layout();
    const bool composing = !own->preeditAreaText().isEmpty();
    // The caret is drawn by one piece alone. On a border between two pieces both could claim it,
    // so pieceAt() decides; -1 means that the caret is not in this paragraph.
    const int caretPiece = caret >= position && caret < position + length ? pieces.pieceAt(caret - position)
                           : caret < -1 && composing                      ? pieces.pieceAt(own->preeditAreaPosition())
                                                                          : -1;
    for (int k = 0; k < pieces.size(); ++k) {
        Piece &piece = pieces[k];
        if (blockOrigin.y() + piece.y > clip.bottom())
            break;
        if (!piece.meets(blockOrigin, clip, wrapping()))
            continue;
        // The layout may have been evicted and made again here, so the origin is worked out after
        // it.
        QTextLayout *layout = pieceLayout(index, piece, block);
        const QPointF origin = blockOrigin + QPointF(0, piece.y);
        // Just the last piece reaches over the separator, so a selection across the paragraph's
        // end is not marked at the inner borders of pieces.
        const int reach = piece.length + (k + 1 == pieces.size() ? 1 : 0);
        layout->draw(painter, origin, selectionsIn(context, position + piece.start, reach, reach), clip);
        if (k != caretPiece)
            continue;
        if (caret < -1)
            layout->drawCursor(painter, origin, layout->preeditAreaPosition() - (caret + 2), cursorWidth());
        else
            layout->drawCursor(painter, origin, caret - position - piece.start, cursorWidth());
    }
}

int TextFlowLayout::hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const
{
    if (m_blocks.empty() || stale())
        return -1;
    TextFlowLayout *self = this->self();
    const QTextDocument *doc = document();
    // The height finds the row of a table but not the cell, so in a document with tables hitRow()
    // refines the result by x.
    int index = m_blocks.indexAt(point.y() - m_params.margin);
    if (m_tables)
        index = self->hitRow(index, point);
    const QTextBlock block = doc->findBlockByNumber(index);
    const int position = self->hitBlock(index, block, point, accuracy);
    self->queueFlush();
    return position;
}

int TextFlowLayout::hitBlock(int index, const QTextBlock &block, const QPointF &point, Qt::HitTestAccuracy accuracy)
{
    if (!block.isValid())
        return -1;
    BlockEntry &entry = m_blocks[index];
    const BlockGeometry g = geometry(index, block);
    QTextLayout *layout = nullptr;
    QPointF origin = g.origin;
    int offset = block.position();
    if (!entry.pieces) {
        ensureLaidOut(index, block);
        layout = block.layout();
    } else {
        // The piece is chosen from the places known now; its y is read after pieceLayout(), which
        // can change it.
        Piece &piece = (*entry.pieces)[entry.pieces->pieceAt(point - g.origin, wrapping())];
        layout = pieceLayout(index, piece, block);
        origin += QPointF(0, piece.y);
        offset += piece.start;
    }
    const QPointF local = point - origin;
    const int lines = layout->lineCount();
    if (lines == 0)
        return offset;
    int n = 0;
    // Stops at the first line whose bottom lies below the point. A point under the text stays on
    // the last line and one above it on the first.
    while (n + 1 < lines && layout->lineAt(n).rect().bottom() <= local.y())
        ++n;
    const QTextLine line = layout->lineAt(n);
    // An exact hit must lie on the text itself; otherwise the nearest position in the line is
    // taken.
    if (accuracy == Qt::ExactHit) {
        const QRectF rect = line.naturalTextRect();
        if (!rect.contains(local))
            return -1;
    }
    int hit = line.xToCursor(local.x());
    // Takes the composed characters out again. With 3 of them at 4, a hit at 9 becomes 6, and a
    // hit inside at 6 becomes 4, the place of the composition in the document.
    if (!layout->preeditAreaText().isEmpty() && hit > layout->preeditAreaPosition())
        hit = qMax(layout->preeditAreaPosition(), hit - int(layout->preeditAreaText().size()));
    return offset + hit;
}
