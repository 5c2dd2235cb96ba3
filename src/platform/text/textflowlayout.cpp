#include "platform/text/textflowlayout.h"

#include "platform/text/textinternals.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTimerEvent>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// One background step: short enough that a key waits no longer than a frame.
constexpr qint64 StepNs = 8'000'000;
// Piece layouts kept with their glyphs; others are made again when they come into view.
constexpr int MaxPieceLayouts = 48;
// Blocks that keep their shaped glyphs between paints: what was shown last. Qt's own layout
// shapes every shown paragraph again on each paint, the caret's blink included.
constexpr int MaxCachedBlocks = 400;
// How far from its usual place a piece may end, to end at a better break.
constexpr int PieceSlack = 1024;
// Far enough down for any rectangle that means "from here to the end".
constexpr qreal Far = 1e9;

qint64 units(qreal pixels)
{
    return std::llround(pixels * 64);
}

qreal pixels(qint64 units)
{
    return units / 64.0;
}

struct LineMetrics {
    qreal advance = 0; // to the next line
    qreal bottom = 0;  // to the line's own bottom
    qreal adjust = 0;  // moves the line up within its advance
};

// Line spacing as Qt's own layout gives it: whole pixels, the block's line height rules applied.
LineMetrics lineMetrics(const QTextBlockFormat &format, const QTextLine &line)
{
    LineMetrics m;
    const qreal height = line.height();
    const qreal raw = std::ceil(line.ascent() + line.descent() + line.leading());
    m.advance = format.lineHeight(raw, 1);
    m.bottom = format.lineHeight(height, 1);
    switch (format.lineHeightType()) {
    case QTextBlockFormat::FixedHeight: m.adjust = line.ascent() + qMax(line.leading(), qreal(0)) - m.advance * 4 / 5; break;
    case QTextBlockFormat::MinimumHeight: m.adjust = height - m.advance; break;
    default: break;
    }
    return m;
}

struct Flow {
    qreal height = 0;
    qreal widest = 0;      // right end of the widest line
    qreal lastAdvance = 0;
    qreal lastEnd = 0;     // right end of the last line
    int lines = 0;
};

// Breaks the layout's text into lines `available` wide. The first line starts at firstX and,
// with a first-line indent, is that much narrower.
Flow flowLines(QTextLayout *layout, const QTextBlockFormat &format, qreal available, qreal firstX, qreal indent, bool rtl)
{
    Flow flow;
    qreal y = 0;
    qreal bottom = 0;
    layout->beginLayout();
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        const bool first = flow.lines == 0;
        const qreal lineIndent = first ? indent : 0;
        line.setLineWidth(qMax(qreal(0), available - lineIndent - (first && !rtl ? firstX : 0)));
        const LineMetrics m = lineMetrics(format, line);
        const qreal x = rtl ? 0 : (first ? firstX + lineIndent : 0);
        line.setPosition(QPointF(x, y - m.adjust));
        bottom = qMax(bottom, y + m.bottom);
        y += m.advance;
        flow.widest = qMax(flow.widest, line.x() + line.naturalTextWidth());
        flow.lastAdvance = m.advance;
        flow.lastEnd = line.x() + line.naturalTextWidth();
        ++flow.lines;
    }
    layout->endLayout();
    flow.height = qMax(y, bottom);
    return flow;
}

bool isWide(char16_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3)
           || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60)
           || (c >= 0xFFE0 && c <= 0xFFE6);
}

// How good a piece end between prev and next is: after a line separator, after the end of a
// sentence, after a blank, beside a wide character, anywhere; -1 where a character would be cut.
int breakQuality(char16_t prev, char16_t next)
{
    if (QChar::isHighSurrogate(prev) && QChar::isLowSurrogate(next))
        return -1;
    const QChar n(next);
    if (n.isMark() || next == 0x200C || next == 0x200D || (next >= 0xFE00 && next <= 0xFE0F))
        return -1;
    if (prev == QChar::LineSeparator)
        return 5;
    if (prev == u'。' || prev == u'．' || prev == u'！' || prev == u'？' || ((prev == u'.' || prev == u'!' || prev == u'?') && n.isSpace()))
        return 4;
    if (QChar(prev).isSpace())
        return 3;
    if (isWide(prev) || isWide(next))
        return 2;
    return 1;
}

bool sameOption(const QTextOption &a, const QTextOption &b)
{
    return a.wrapMode() == b.wrapMode() && a.alignment() == b.alignment() && a.flags() == b.flags()
           && a.tabStopDistance() == b.tabStopDistance() && a.tabs() == b.tabs() && a.textDirection() == b.textDirection()
           && a.useDesignMetrics() == b.useDesignMetrics();
}

bool wraps(const QTextOption &option)
{
    return option.wrapMode() != QTextOption::NoWrap && option.wrapMode() != QTextOption::ManualWrap;
}

QList<QTextLayout::FormatRange> selectionsIn(const QAbstractTextDocumentLayout::PaintContext &context, int from, int length, int reach)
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

} // namespace

bool TextFlowLayout::Params::sameButWidth(const Params &other) const
{
    return margin == other.margin && indentWidth == other.indentWidth && font == other.font && sameOption(option, other.option);
}

bool TextFlowLayout::Params::operator==(const Params &other) const
{
    return width == other.width && sameButWidth(other);
}

TextFlowLayout::TextFlowLayout(QTextDocument *document) : QAbstractTextDocumentLayout(document)
{
    m_params = currentParams();
    resetSamples();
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

bool TextFlowLayout::stale() const
{
    return int(m_entries.size()) != document()->blockCount();
}

// ---- geometry ----

qreal TextFlowLayout::blockTop(int index) const
{
    return m_params.margin + pixels(m_heights.offset(index));
}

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
    if (format.nonBreakableLines() || m_params.width < 0)
        option.setWrapMode(QTextOption::ManualWrap);
    return option;
}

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
    return g;
}

qreal TextFlowLayout::estimate(int length) const
{
    const QTextOption &option = m_params.option;
    int lines = 1;
    if (wraps(option) && m_params.width > 2 * m_params.margin) {
        qreal perLine;
        if (m_sampleLines > 0)
            perLine = m_sampleChars / m_sampleLines;
        else
            perLine = (m_params.width - 2 * m_params.margin) / m_charWidth;
        lines = qMax(1, int(std::ceil(length / qMax(qreal(1), perLine))));
    }
    // Whole pixels, as laid-out lines are: the view then follows blocks above it by whole pixels.
    return std::round(lines * m_lineHeight);
}

// Until blocks are laid out, a line is as high as the font's and holds characters about three
// quarters of a full-width one wide.
void TextFlowLayout::resetSamples()
{
    const QFontMetricsF metrics(m_params.font);
    m_sampleChars = m_sampleLines = m_sampleHeight = 0;
    m_lineHeight = std::ceil(metrics.lineSpacing());
    m_charWidth = qMax(qreal(1), metrics.horizontalAdvance(QChar(0x3042)) * 0.75);
    m_reestimated = false;
}

void TextFlowLayout::learn(int characters, int lines, qreal height)
{
    if (lines <= 0)
        return;
    m_sampleChars += characters;
    m_sampleLines += lines;
    m_sampleHeight += height;
    m_lineHeight = m_sampleHeight / m_sampleLines;
}

// ---- entries ----

TextFlowLayout::Entry TextFlowLayout::freshEntry(const QTextBlock &block)
{
    Entry entry;
    entry.length = block.length();
    if (block.length() - 1 > PieceThreshold)
        setPieces(entry, block);
    return entry;
}

void TextFlowLayout::setPieces(Entry &entry, const QTextBlock &block)
{
    entry.pieces = std::make_unique<Pieces>();
    chunk(*entry.pieces, block, 0, block.length() - 1);
    place(*entry.pieces, block.blockFormat().textIndent());
    entry.pieces->text = textinternals::text(document(), block.position(), block.position() + block.length() - 1);
    // The block's own layout must never be laid out or itemized now.
    QTextBlock(block).clearLayout();
    textinternals::keepUnlaid(block, entry.pieces->text);
}

// Splits [from, to) of the block into new dirty pieces of about PieceLength characters.
void TextFlowLayout::chunk(Pieces &out, const QTextBlock &block, int from, int to)
{
    const QTextDocument *doc = document();
    const int base = block.position();
    int start = from;
    while (to - start > PieceLength * 3 / 2) {
        const int target = start + PieceLength;
        const int lo = qMax(start + PieceLength / 2, target - PieceSlack);
        const int hi = qMin(to - PieceLength / 2, target + PieceSlack);
        const QString text = textinternals::text(doc, base + lo - 1, base + hi + 1);
        int best = target;
        int bestQuality = -2;
        int bestDistance = 0;
        for (int i = 1; i + 1 < text.size(); ++i) {
            const int quality = breakQuality(text.at(i - 1).unicode(), text.at(i).unicode());
            const int position = lo - 1 + i;
            const int distance = qAbs(position - target);
            if (quality > bestQuality || (quality == bestQuality && distance < bestDistance)) {
                best = position;
                bestQuality = quality;
                bestDistance = distance;
            }
        }
        Piece piece;
        piece.start = start;
        piece.length = best - start;
        out.push_back(std::move(piece));
        start = best;
    }
    Piece piece;
    piece.start = start;
    piece.length = to - start;
    out.push_back(std::move(piece));
    for (Piece &p : out) {
        if (p.dirty && p.height == 0) {
            p.height = wraps(m_params.option) ? estimate(p.length) : std::round(m_lineHeight);
            p.lastAdvance = m_lineHeight;
            p.width = p.lastEnd = p.length * m_charWidth;
        }
        p.endsRow = p.length > 0 && doc->characterAt(base + p.start + p.length - 1) == QChar::LineSeparator;
    }
}

// Places the pieces one after another: below each other with word wrap; without it, each goes
// on along the last line of the one before unless that ended with a line separator.
void TextFlowLayout::place(Pieces &pieces, qreal indent)
{
    const bool wrap = wraps(m_params.option);
    qreal y = 0;
    qreal x = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        Piece &p = pieces[i];
        const qreal firstX = wrap ? (i == 0 ? indent : 0) : x;
        if (p.layout && !p.dirty && p.layout->lineCount() > 0 && !qFuzzyCompare(firstX + 1, p.firstX + 1)) {
            // Only the first line follows the piece before; move it along.
            QTextLine line = p.layout->lineAt(0);
            line.setPosition(QPointF(line.x() + firstX - p.firstX, line.y()));
            p.width = 0;
            for (int n = 0; n < p.layout->lineCount(); ++n) {
                const QTextLine l = p.layout->lineAt(n);
                p.width = qMax(p.width, l.x() + l.naturalTextWidth());
                p.lastEnd = l.x() + l.naturalTextWidth();
            }
        } else if (!p.layout || p.dirty) {
            p.lastEnd += firstX - p.firstX;
            p.width += firstX - p.firstX;
        }
        p.firstX = firstX;
        p.y = y;
        if (wrap) {
            y += p.height;
        } else if (p.endsRow) {
            y += p.height;
            x = 0;
        } else {
            y += p.height - p.lastAdvance;
            x = p.lastEnd;
        }
    }
}

void TextFlowLayout::markDirty(int index, const QTextBlock &block)
{
    Entry &entry = m_entries[index];
    if (!(entry.flags & Dirty)) {
        entry.flags |= Dirty;
        ++m_dirtyCount;
    }
    if (entry.pieces) {
        for (Piece &p : *entry.pieces)
            p.dirty = true;
    } else {
        // Lines of a block that is due to be laid out again make QTextCursor ask for them.
        QTextBlock(block).clearLayout();
    }
}

// A block's new height; what changed on the screen is noted here, except for a block in pieces,
// whose pieces note their own (a paragraph of megabytes is far taller than the screen).
void TextFlowLayout::setHeight(int index, qreal height)
{
    const qint64 before = m_heights.height(index);
    const qint64 after = units(height);
    const qreal top = blockTop(index);
    const bool pieces = m_entries[index].pieces != nullptr;
    if (m_stepping) {
        // A background step repaints once at its end, and only what the view shows.
        if (before != after)
            m_shiftFrom = qMin(m_shiftFrom, top);
        if (top <= m_viewport.bottom() && top + pixels(qMax(before, after)) >= m_viewport.top())
            m_stepTouchedView = true;
        m_heights.set(index, after);
        return;
    }
    if (before == after) {
        if (!pieces)
            noteUpdate(QRectF(0, top, Far, pixels(after)));
        return;
    }
    m_heights.set(index, after);
    noteUpdate(QRectF(0, pieces ? top + pixels(qMin(before, after)) : top, Far, Far));
}

void TextFlowLayout::rebuildAll()
{
    QTextDocument *doc = document();
    const int count = doc->blockCount();
    m_entries.clear();
    m_entries.reserve(count);
    std::vector<qint64> heights;
    heights.reserve(count);
    resetSamples();
    m_maxWidth = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        Entry entry = freshEntry(block);
        qreal height = 0;
        if (entry.pieces) {
            const Piece &last = entry.pieces->back();
            height = last.y + last.height;
        } else {
            height = estimate(block.length());
        }
        if (!block.isVisible()) {
            height = 0;
            entry.flags = 0;
        }
        heights.push_back(units(height));
        m_entries.push_back(std::move(entry));
    }
    m_heights.assign(std::move(heights));
    m_dirtyCount = 0;
    for (const Entry &entry : m_entries)
        m_dirtyCount += (entry.flags & Dirty) ? 1 : 0;
    m_scan = 0;
    noteUpdate(QRectF(0, 0, Far, Far));
}

void TextFlowLayout::relayoutRequest(bool widthOnly)
{
    QTextDocument *doc = document();
    if (!widthOnly || wraps(m_params.option))
        resetSamples();
    int index = 0;
    m_maxWidth = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next(), ++index) {
        Entry &entry = m_entries[index];
        const bool dependent = !widthOnly || (entry.flags & WidthDependent) || entry.pieces;
        if (dependent)
            markDirty(index, block);
        else
            m_maxWidth = qMax(m_maxWidth, entry.width);
    }
    reestimate();
    noteUpdate(QRectF(0, 0, Far, Far));
}

// Blocks never laid out get new estimates from what the laid-out ones have shown.
void TextFlowLayout::reestimate()
{
    std::vector<qint64> heights(m_entries.size());
    bool changed = false;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Entry &entry = m_entries[i];
        heights[i] = m_heights.height(int(i));
        if ((entry.flags & Estimated) && !entry.pieces && heights[i] != 0) {
            const qint64 estimated = units(estimate(entry.length));
            changed = changed || estimated != heights[i];
            heights[i] = estimated;
        }
    }
    if (changed)
        m_heights.assign(std::move(heights));
}

void TextFlowLayout::updatePieces(Entry &entry, const QTextBlock &block, int localFrom, int removed, int added)
{
    Pieces &pieces = *entry.pieces;
    const int base = block.position();
    const int oldLength = int(pieces.text.size());
    const int newLength = block.length() - 1;
    const QTextLayout *own = block.layout();
    const int preeditAt = own->preeditAreaText().isEmpty() ? -1 : own->preeditAreaPosition();
    // A change reported for the whole paragraph (the input method's composition is reported so)
    // is narrowed down to what really changed.
    if (localFrom == 0 && removed >= oldLength && added >= newLength) {
        const QString now = textinternals::text(document(), base, base + newLength);
        int prefix = 0;
        const int shorter = qMin(oldLength, newLength);
        while (prefix < shorter && pieces.text.at(prefix) == now.at(prefix))
            ++prefix;
        int suffix = 0;
        while (suffix < shorter - prefix && pieces.text.at(oldLength - 1 - suffix) == now.at(newLength - 1 - suffix))
            ++suffix;
        if (prefix == oldLength && oldLength == newLength && (preeditAt != -1 || pieces.preeditAt != -1)) {
            // The same text, a composition changed: only the pieces where it was and is.
            for (const int at : {preeditAt, pieces.preeditAt}) {
                if (at >= 0)
                    pieces[pieceAt(pieces, at)].dirty = true;
            }
            pieces.preeditAt = preeditAt;
            return;
        }
        pieces.preeditAt = preeditAt;
        if (prefix == oldLength && oldLength == newLength) {
            for (Piece &p : pieces)
                p.dirty = true; // formats over the whole paragraph
            return;
        }
        updatePieces(entry, block, prefix, oldLength - prefix - suffix, newLength - prefix - suffix);
        return;
    }
    pieces.preeditAt = preeditAt;
    removed = qMin(removed, oldLength - localFrom);
    added = qMin(added, newLength - localFrom);
    pieces.text.replace(localFrom, removed, textinternals::text(document(), base + localFrom, base + localFrom + added));
    if (removed == added) {
        // Formats changed, or text of the same length: the pieces keep their places.
        for (Piece &p : pieces) {
            if (p.start < localFrom + qMax(added, 1) && p.start + p.length >= localFrom)
                p.dirty = true;
        }
        return;
    }
    const int first = pieceAt(pieces, localFrom);
    int last = first;
    while (last + 1 < int(pieces.size()) && pieces[last + 1].start < localFrom + removed)
        ++last;
    const int delta = added - removed;
    const int start = pieces[first].start;
    int end = pieces[last].start + pieces[last].length + delta;
    qreal height = 0;
    for (int i = first; i <= last; ++i)
        height += pieces[i].height;
    int from = first;
    int to = last;
    // A piece grown small takes in a neighbour before it is cut again.
    int mergedStart = start;
    if (end - start < PieceLength / 4 && pieces.size() > 1) {
        if (to + 1 < int(pieces.size())) {
            ++to;
            end = pieces[to].start + delta + pieces[to].length;
            height += pieces[to].height;
        } else if (from > 0) {
            --from;
            mergedStart = pieces[from].start;
            height += pieces[from].height;
        }
    }
    for (int i = to + 1; i < int(pieces.size()); ++i)
        pieces[i].start += delta;
    Pieces replacement; // its text stays empty: only the pieces move over
    if (end - mergedStart <= PieceLength * 2) {
        Piece piece;
        piece.start = mergedStart;
        piece.length = end - mergedStart;
        piece.height = height;
        piece.lastAdvance = m_lineHeight;
        piece.width = piece.lastEnd = pieces[from].width;
        piece.endsRow = piece.length > 0 && document()->characterAt(block.position() + end - 1) == QChar::LineSeparator;
        replacement.push_back(std::move(piece));
    } else {
        chunk(replacement, block, mergedStart, end);
    }
    pieces.erase(pieces.begin() + from, pieces.begin() + to + 1);
    pieces.insert(pieces.begin() + from, std::make_move_iterator(replacement.begin()), std::make_move_iterator(replacement.end()));
}

void TextFlowLayout::changed(int from, int removed, int added)
{
    QTextDocument *doc = document();
    const int count = doc->blockCount();
    const int oldCount = int(m_entries.size());
    const int delta = count - oldCount;
    QTextBlock first = doc->findBlock(from);
    if (!first.isValid())
        first = doc->lastBlock();
    const int s = first.blockNumber();
    QTextBlock last = doc->findBlock(qMin(from + added, doc->characterCount() - 1));
    if (!last.isValid())
        last = doc->lastBlock();
    const int e = last.blockNumber();
    const int oldE = e - delta;
    if (oldE < s || oldE >= oldCount) {
        rebuildAll();
        return;
    }

    if (delta == 0) {
        QTextBlock block = first;
        for (int i = s; i <= e; ++i, block = block.next()) {
            Entry &entry = m_entries[i];
            const int length = block.length();
            if (entry.pieces && length - 1 > PieceThreshold / 2) {
                if (s == e)
                    updatePieces(entry, block, from - block.position(), removed, added);
                else if (length == entry.length)
                    updatePieces(entry, block, 0, length - 1, length - 1);
                else
                    setPieces(entry, block);
                place(*entry.pieces, block.blockFormat().textIndent());
                textinternals::keepUnlaid(block, entry.pieces->text);
            } else if (entry.pieces) {
                entry.pieces.reset(); // short again: an ordinary block
            } else if (length - 1 > PieceThreshold) {
                setPieces(entry, block);
            }
            entry.length = length;
            if (!(entry.flags & Dirty)) {
                entry.flags |= Dirty;
                ++m_dirtyCount;
            }
            if (!entry.pieces)
                QTextBlock(block).clearLayout();
            if (!entry.pieces)
                noteUpdate(QRectF(0, blockTop(i), Far, pixels(m_heights.height(i))));
        }
        return;
    }

    // Blocks came or went: fresh entries for [s, e] in place of the old [s, oldE]. A long
    // paragraph the change did not touch keeps its pieces (Return at its end or start).
    for (int i = s; i <= oldE; ++i) {
        if (m_entries[i].flags & Dirty)
            --m_dirtyCount;
    }
    std::vector<Entry> fresh;
    std::vector<qint64> heights;
    QTextBlock block = first;
    for (int i = s; i <= e; ++i, block = block.next()) {
        Entry entry;
        qint64 height = 0;
        const bool untouchedFirst = i == s && m_entries[s].pieces && block.length() == m_entries[s].length
                                    && from >= block.position() + block.length() - 1;
        const bool untouchedLast = i == e && !untouchedFirst && m_entries[oldE].pieces && block.length() == m_entries[oldE].length
                                   && from + added <= block.position();
        if (untouchedFirst || untouchedLast) {
            const int old = untouchedFirst ? s : oldE;
            entry = std::move(m_entries[old]);
            height = m_heights.height(old);
            textinternals::keepUnlaid(block, entry.pieces->text);
        } else {
            entry = freshEntry(block);
            if (entry.pieces) {
                const Piece &lastPiece = entry.pieces->back();
                height = units(lastPiece.y + lastPiece.height);
            } else {
                height = units(estimate(block.length()));
                QTextBlock(block).clearLayout();
                block.layout()->setCacheEnabled(false); // a block that went on from a drawn one
            }
        }
        entry.length = block.length();
        if (!block.isVisible()) {
            entry.flags &= ~(Dirty | Estimated);
            height = 0;
        } else {
            entry.flags |= Dirty;
            ++m_dirtyCount;
        }
        heights.push_back(height);
        fresh.push_back(std::move(entry));
    }
    m_entries.erase(m_entries.begin() + s, m_entries.begin() + oldE + 1);
    m_entries.insert(m_entries.begin() + s, std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
    m_heights.replace(s, oldE - s + 1, heights);
    if (m_scan > oldE)
        m_scan += delta;
    else if (m_scan > s)
        m_scan = s;
    noteUpdate(QRectF(0, blockTop(s), Far, Far));
}

void TextFlowLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    QTextDocument *doc = document();
    const Params params = currentParams();
    const bool paramsChanged = !(params == m_params);
    const bool widthOnly = paramsChanged && params.sameButWidth(m_params);
    m_params = params;

    const bool relayout = from == 0 && charsRemoved == 0 && charsAdded == doc->characterCount() && !stale() && m_entries.size() > 1;
    if (m_entries.empty()) {
        rebuildAll();
    } else if (relayout) {
        if (!paramsChanged)
            return; // QTextEdit sets the page size on every resize, mostly unchanged
        relayoutRequest(widthOnly && !wraps(m_params.option));
    } else {
        changed(from, charsRemoved, charsAdded);
        if (stale()) {
            rebuildAll();
        } else if (paramsChanged) {
            relayoutRequest(false);
        }
    }

    // What the view shows is laid out now; so is a small change, for the caret's sake.
    layoutRect(m_viewport);
    if (!relayout && !stale()) {
        QTextBlock block = doc->findBlock(from);
        for (int n = 0; block.isValid() && n < 16 && block.position() <= from + charsAdded; ++n, block = block.next()) {
            if (!m_entries[block.blockNumber()].pieces)
                ensureLaidOut(block.blockNumber(), block);
        }
    }
    flush();
    startWork();
}

// ---- laying out ----

void TextFlowLayout::ensureLaidOut(int index, const QTextBlock &block)
{
    if ((m_entries[index].flags & Dirty) && !m_entries[index].pieces)
        layoutBlock(index, block);
}

void TextFlowLayout::layoutBlock(int index, const QTextBlock &block)
{
    Entry &entry = m_entries[index];
    if (!block.isVisible()) {
        if (entry.flags & Dirty)
            --m_dirtyCount;
        entry.flags &= ~(Dirty | Estimated);
        setHeight(index, 0);
        return;
    }
    const QTextBlockFormat format = block.blockFormat();
    const BlockGeometry g = geometry(index, block);
    QTextLayout *layout = block.layout();
    const QTextOption option = optionFor(block, format);
    layout->setTextOption(option);
    const bool rtl = g.direction == Qt::RightToLeft;
    const Flow flow = flowLines(layout, format, g.available, 0, g.indent, rtl);
    if (entry.flags & Dirty)
        --m_dirtyCount;
    const bool estimated = entry.flags & Estimated;
    entry.flags &= Cached;
    if (wraps(option) || (option.alignment() & Qt::AlignHorizontal_Mask & ~Qt::AlignLeft & ~Qt::AlignAbsolute))
        entry.flags |= WidthDependent;
    entry.width = g.origin.x() + flow.widest;
    m_maxWidth = qMax(m_maxWidth, entry.width);
    if (estimated)
        learn(block.length(), flow.lines, flow.height);
    setHeight(index, g.topMargin + flow.height + g.bottomMargin);
}

void TextFlowLayout::layoutPiece(Entry &entry, Piece &piece, const QTextBlock &block, const BlockGeometry &g, bool first)
{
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
    const bool lastPiece = &piece == &entry.pieces->back();
    if (!preedit.isEmpty() && preeditAt >= 0 && (preeditAt < piece.length || (lastPiece && preeditAt == piece.length))) {
        layout->setPreeditArea(preeditAt, preedit);
        QList<QTextLayout::FormatRange> shifted;
        for (QTextLayout::FormatRange range : formats) {
            if (range.start >= preeditAt) {
                range.start += preedit.size();
            } else if (range.start + range.length > preeditAt) {
                QTextLayout::FormatRange tail = range;
                range.length = preeditAt - range.start;
                tail.start = preeditAt + preedit.size();
                tail.length -= range.length;
                shifted.append(tail);
            }
            shifted.append(range);
        }
        for (QTextLayout::FormatRange range : own->formats()) {
            range.start -= piece.start;
            shifted.append(range);
        }
        formats = shifted;
    }
    layout->setFormats(formats);

    const bool wrap = wraps(m_params.option);
    const Flow flow = flowLines(layout.get(), format, g.available, wrap ? 0 : piece.firstX, first ? g.indent : 0,
                                g.direction == Qt::RightToLeft);
    const bool estimated = entry.flags & Estimated;
    if (estimated && wrap)
        learn(piece.length, flow.lines, flow.height);
    const qreal top = g.origin.y() + piece.y;
    const bool sameHeight = qFuzzyCompare(flow.height + 1, piece.height + 1);
    if (m_stepping) {
        if (!sameHeight)
            m_shiftFrom = qMin(m_shiftFrom, top);
        if (top <= m_viewport.bottom() && top + qMax(flow.height, piece.height) >= m_viewport.top())
            m_stepTouchedView = true;
    } else {
        noteUpdate(QRectF(0, top, Far, sameHeight ? flow.height : Far));
    }
    piece.height = flow.height;
    piece.width = flow.widest;
    piece.lastAdvance = flow.lastAdvance;
    piece.lastEnd = flow.lastEnd;
    piece.lines = flow.lines;
    piece.dirty = false;
    piece.used = ++m_clock;
    if (!piece.layout)
        ++m_pieceLayouts;
    piece.layout = std::move(layout);
}

// After pieces were laid out: their places, the block's height and whether any is left to do.
void TextFlowLayout::finishPieces(int index, const QTextBlock &block)
{
    Entry &entry = m_entries[index];
    const BlockGeometry g = geometry(index, block);
    place(*entry.pieces, g.indent);
    qreal height = 0;
    qreal width = 0;
    bool dirty = false;
    for (const Piece &p : *entry.pieces) {
        height = qMax(height, p.y + p.height);
        width = qMax(width, p.width);
        dirty = dirty || p.dirty;
    }
    entry.width = g.origin.x() + width;
    m_maxWidth = qMax(m_maxWidth, entry.width);
    if (!dirty && (entry.flags & Dirty)) {
        entry.flags &= ~(Dirty | Estimated);
        --m_dirtyCount;
    }
    entry.flags |= WidthDependent;
    setHeight(index, g.topMargin + height + g.bottomMargin);
}

QTextLayout *TextFlowLayout::pieceLayout(int index, Piece &piece, const QTextBlock &block)
{
    Entry &entry = m_entries[index];
    if (!piece.layout || piece.dirty) {
        const BlockGeometry g = geometry(index, block);
        layoutPiece(entry, piece, block, g, &piece == &entry.pieces->front());
        finishPieces(index, block);
    }
    piece.used = ++m_clock;
    return piece.layout.get();
}

// Whether the piece's lines, its block's text area starting at origin, reach into rect. Without
// word wrap the pieces of a long line lie side by side, so their horizontal extent counts too.
bool TextFlowLayout::pieceMeets(const Piece &piece, const QPointF &origin, const QRectF &rect) const
{
    const qreal top = origin.y() + piece.y;
    if (top > rect.bottom() || top + piece.height < rect.top())
        return false;
    if (wraps(m_params.option))
        return true;
    const qreal left = origin.x() + (piece.lines > 1 ? 0 : piece.firstX);
    const qreal right = origin.x() + qMax(piece.width, piece.lastEnd);
    return left <= rect.right() && right >= rect.left();
}

int TextFlowLayout::pieceAt(const Pieces &pieces, int local)
{
    auto it = std::upper_bound(pieces.begin(), pieces.end(), local, [](int value, const Piece &p) { return value < p.start; });
    return it == pieces.begin() ? 0 : int(it - pieces.begin()) - 1;
}

void TextFlowLayout::evictPieceLayouts()
{
    if (m_pieceLayouts <= MaxPieceLayouts)
        return;
    std::vector<quint64> used;
    for (const Entry &entry : m_entries) {
        if (!entry.pieces)
            continue;
        for (const Piece &p : *entry.pieces) {
            if (p.layout)
                used.push_back(p.used);
        }
    }
    if (int(used.size()) <= MaxPieceLayouts) {
        m_pieceLayouts = int(used.size());
        return;
    }
    std::nth_element(used.begin(), used.end() - MaxPieceLayouts / 2, used.end());
    const quint64 keepFrom = *(used.end() - MaxPieceLayouts / 2);
    m_pieceLayouts = 0;
    for (Entry &entry : m_entries) {
        if (!entry.pieces)
            continue;
        for (Piece &p : *entry.pieces) {
            if (!p.layout)
                continue;
            if (p.used < keepFrom)
                p.layout.reset(); // its height and width stay: it comes back the same
            else
                ++m_pieceLayouts;
        }
    }
}

void TextFlowLayout::layoutRect(const QRectF &rect)
{
    if (rect.isEmpty() || m_entries.empty() || stale())
        return;
    QTextDocument *doc = document();
    int index = m_heights.indexAt(units(rect.top() - m_params.margin));
    for (QTextBlock block = doc->findBlockByNumber(index); block.isValid() && blockTop(index) <= rect.bottom();
         block = block.next(), ++index) {
        Entry &entry = m_entries[index];
        if (!entry.pieces) {
            ensureLaidOut(index, block);
            continue;
        }
        // Pieces in view, in order, placing the rest again after each one.
        for (;;) {
            const BlockGeometry g = geometry(index, block);
            Piece *todo = nullptr;
            for (Piece &p : *entry.pieces) {
                if (g.origin.y() + p.y > rect.bottom())
                    break;
                if (p.dirty && pieceMeets(p, g.origin, rect)) {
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

void TextFlowLayout::layoutAll()
{
    QTextDocument *doc = document();
    if (stale())
        return;
    int index = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next(), ++index) {
        Entry &entry = m_entries[index];
        if (!(entry.flags & Dirty))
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
        finishPieces(index, block);
    }
    evictPieceLayouts();
    flush();
    if (m_dirtyCount == 0) {
        m_timer.stop();
        emit settled();
    }
}

// ---- background work ----

void TextFlowLayout::startWork()
{
    if (m_dirtyCount > 0 && !m_timer.isActive()) {
        if (!m_entries.empty() && m_viewport.isValid())
            m_scan = qMax(0, m_heights.indexAt(units(m_viewport.top() - m_params.margin)));
        m_timer.start(0, this);
    }
}

void TextFlowLayout::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timer.timerId())
        step();
    else
        QAbstractTextDocumentLayout::timerEvent(event);
}

void TextFlowLayout::step()
{
    if (m_dirtyCount <= 0 || stale()) {
        m_timer.stop();
        return;
    }
    // Repaints still due are in places of the document as it is now; the step may move them.
    if (!m_pendingUpdate.isNull())
        flush();
    QTextDocument *doc = document();
    QElapsedTimer clock;
    clock.start();

    // What the view shows now, as a block and a place in it (a piece, for a long paragraph:
    // without word wrap its pieces lie side by side, so the piece at the view's left edge).
    int anchor = -1;
    int anchorPiece = -1;
    QPointF anchorOffset;
    auto anchorPlace = [&] {
        QPointF place(m_viewport.left(), blockTop(anchor));
        if (anchorPiece >= 0) {
            const QTextBlock block = doc->findBlockByNumber(anchor);
            const Piece &piece = (*m_entries[anchor].pieces)[anchorPiece];
            place.ry() += block.blockFormat().topMargin() + piece.y;
            if (!wraps(m_params.option))
                place.rx() = geometry(anchor, block).origin.x() + piece.firstX;
        }
        return place;
    };
    if (m_viewport.isValid() && !m_entries.empty()) {
        anchor = m_heights.indexAt(units(m_viewport.top() - m_params.margin));
        if (const Pieces *pieces = m_entries[anchor].pieces.get()) {
            const QTextBlock block = doc->findBlockByNumber(anchor);
            const QPointF origin = geometry(anchor, block).origin;
            const qreal inBlock = m_viewport.top() - origin.y();
            anchorPiece = 0;
            while (anchorPiece + 1 < int(pieces->size()) && (*pieces)[anchorPiece + 1].y <= inBlock)
                ++anchorPiece;
            while (!wraps(m_params.option) && anchorPiece > 0 && (*pieces)[anchorPiece].lines == 1
                   && (*pieces)[anchorPiece].firstX > m_viewport.left() - origin.x())
                --anchorPiece;
        }
        anchorOffset = m_viewport.topLeft() - anchorPlace();
    }
    if (!m_reestimated && m_sampleLines >= 200) {
        m_reestimated = true;
        reestimate();
        noteUpdate(QRectF(0, 0, Far, Far));
    }

    const int count = int(m_entries.size());
    int visited = 0;
    const QRectF viewBefore = m_viewport;
    const qreal anchorBefore = anchor >= 0 ? anchorPlace().y() : 0;
    m_stepping = true;
    m_stepTouchedView = false;
    m_shiftFrom = Far;
    while (m_dirtyCount > 0 && clock.nsecsElapsed() < StepNs && visited <= count) {
        if (m_scan >= count)
            m_scan = 0;
        Entry &entry = m_entries[m_scan];
        if (!(entry.flags & Dirty)) {
            ++m_scan;
            ++visited;
            continue;
        }
        const QTextBlock block = doc->findBlockByNumber(m_scan);
        if (!entry.pieces) {
            layoutBlock(m_scan, block);
            continue;
        }
        // One piece at a time: a paragraph of megabytes takes many steps.
        const BlockGeometry g = geometry(m_scan, block);
        bool any = false;
        for (Piece &p : *entry.pieces) {
            if (p.dirty) {
                layoutPiece(entry, p, block, g, &p == &entry.pieces->front());
                any = true;
                if (clock.nsecsElapsed() >= StepNs)
                    break;
            }
        }
        finishPieces(m_scan, block);
        if (!any)
            ++m_scan;
        evictPieceLayouts();
    }

    m_stepping = false;
    QPointF moved;
    if (anchor >= 0) {
        moved = anchorPlace() + anchorOffset - m_viewport.topLeft();
        if (qAbs(moved.x()) < 0.5)
            moved.setX(0);
        if (qAbs(moved.y()) < 0.5)
            moved.setY(0);
    }
    // The view is moved with what it showed: the scroll range grows first, or shrinks last.
    if (moved.x() > 0 || moved.y() > 0)
        flush();
    if (!moved.isNull()) {
        m_viewport.translate(moved);
        emit anchorMoved(m_viewport.topLeft());
    }
    // Heights that changed above what is shown moved the view with them (no repaint); below
    // it nothing shown moved; in between, or a block in view laid out, the view is repainted.
    if (m_stepTouchedView || (m_shiftFrom >= (anchor >= 0 ? anchorBefore : viewBefore.top()) && m_shiftFrom <= viewBefore.bottom()))
        noteUpdate(m_viewport.isValid() ? m_viewport.adjusted(-Far, 0, Far, 0) : QRectF(0, 0, Far, Far));
    flush();
    if (m_dirtyCount <= 0) {
        m_timer.stop();
        emit settled();
    }
}

// ---- signals ----

void TextFlowLayout::noteUpdate(const QRectF &rect)
{
    m_pendingUpdate = m_pendingUpdate.isNull() ? rect : m_pendingUpdate.united(rect);
}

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
    if (size != m_reportedSize) {
        m_reportedSize = size;
        emit documentSizeChanged(size);
    }
    if (!m_pendingUpdate.isNull()) {
        const QRectF rect = m_pendingUpdate;
        m_pendingUpdate = QRectF();
        emit update(rect);
    }
}

void TextFlowLayout::setViewport(const QRectF &rect)
{
    m_viewport = rect;
}

// ---- QAbstractTextDocumentLayout ----

QSizeF TextFlowLayout::documentSize() const
{
    const qreal height = 2 * m_params.margin + pixels(m_heights.total());
    const qreal width = qMax(m_params.width, m_maxWidth + m_params.margin);
    return QSizeF(width, height);
}

QRectF TextFlowLayout::frameBoundingRect(QTextFrame *frame) const
{
    if (frame == document()->rootFrame())
        return QRectF(QPointF(0, 0), documentSize());
    return QRectF();
}

QRectF TextFlowLayout::blockBoundingRect(const QTextBlock &block) const
{
    if (!block.isValid() || stale())
        return QRectF();
    const int index = block.blockNumber();
    TextFlowLayout *self = this->self();
    const Entry &entry = m_entries[index];
    if (entry.pieces)
        textinternals::keepUnlaid(block, entry.pieces->text);
    else
        self->ensureLaidOut(index, block);
    if (!m_pendingUpdate.isNull())
        self->queueFlush();
    const BlockGeometry g = geometry(index, block);
    const qreal height = pixels(m_heights.height(index)) - g.topMargin - g.bottomMargin;
    return QRectF(g.origin, QSizeF(qMax(g.available, entry.width - g.origin.x()), qMax(qreal(0), height)));
}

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
    Entry &entry = m_entries[index];
    if (!entry.pieces) {
        ensureLaidOut(index, block);
        where.layout = block.layout();
        where.origin = geometry(index, block).origin;
        where.offset = block.position();
        return where;
    }
    const int k = pieceAt(*entry.pieces, position - block.position());
    Piece &piece = (*entry.pieces)[k];
    where.layout = pieceLayout(index, piece, block);
    where.origin = geometry(index, block).origin + QPointF(0, piece.y);
    where.offset = block.position() + piece.start;
    where.lastPiece = k + 1 == int(entry.pieces->size());
    return where;
}

bool TextFlowLayout::isPieced(const QTextBlock &block) const
{
    return block.isValid() && block.document() == document() && !stale() && m_entries[block.blockNumber()].pieces != nullptr;
}

bool TextFlowLayout::hasPieces() const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [](const Entry &entry) { return entry.pieces != nullptr; });
}

TextFlowLayout::Line TextFlowLayout::lineAt(int position) const
{
    Line out;
    const Located where = self()->locate(position);
    if (!where.layout)
        return out;
    int local = position - where.offset;
    if (!where.layout->preeditAreaText().isEmpty() && local > where.layout->preeditAreaPosition())
        local += where.layout->preeditAreaText().size();
    const QTextLine line = where.layout->lineForTextPosition(local);
    if (!line.isValid())
        return out;
    out.rect = QRectF(line.x(), line.y(), qMax(line.width(), line.naturalTextWidth()), line.height()).translated(where.origin);
    out.start = where.offset + line.textStart();
    out.end = where.offset + line.textStart() + line.textLength();
    out.lastInBlock = where.lastPiece && line.lineNumber() == where.layout->lineCount() - 1;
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
        if (local == where.layout->preeditAreaPosition())
            local += preeditCursor;
        else if (local > where.layout->preeditAreaPosition())
            local += where.layout->preeditAreaText().size();
    }
    const QTextLine line = where.layout->lineForTextPosition(local);
    self()->queueFlush();
    if (!line.isValid())
        return QRectF(where.origin, QSizeF(1, 10));
    bool ok = false;
    int width = property("cursorWidth").toInt(&ok);
    if (!ok)
        width = 1;
    return QRectF(where.origin.x() + line.cursorToX(local), where.origin.y() + line.y(), width, line.height());
}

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

void TextFlowLayout::draw(QPainter *painter, const PaintContext &context)
{
    if (m_entries.empty() || stale())
        return;
    QTextDocument *doc = document();
    const QRectF clip = context.clip.isValid() ? context.clip : QRectF(QPointF(0, 0), documentSize());
    layoutRect(clip);
    int index = m_heights.indexAt(units(clip.top() - m_params.margin));
    for (QTextBlock block = doc->findBlockByNumber(index); block.isValid() && blockTop(index) <= clip.bottom();
         block = block.next(), ++index) {
        if (block.isVisible())
            drawBlock(painter, context, index, block);
    }
    evictPieceLayouts();
    dropOldGlyphs();
    if (!m_pendingUpdate.isNull() || documentSize() != m_reportedSize)
        queueFlush();
}

void TextFlowLayout::dropOldGlyphs()
{
    if (m_cachedBlocks <= MaxCachedBlocks * 2)
        return;
    std::vector<quint32> drawn;
    for (const Entry &entry : m_entries) {
        if (entry.flags & Cached)
            drawn.push_back(entry.drawn);
    }
    m_cachedBlocks = int(drawn.size());
    if (m_cachedBlocks <= MaxCachedBlocks)
        return;
    std::nth_element(drawn.begin(), drawn.end() - MaxCachedBlocks, drawn.end());
    const quint32 keepFrom = *(drawn.end() - MaxCachedBlocks);
    QTextDocument *doc = document();
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        Entry &entry = m_entries[i];
        if (!(entry.flags & Cached) || entry.drawn >= keepFrom)
            continue;
        entry.flags &= ~Cached;
        --m_cachedBlocks;
        const QTextBlock block = doc->findBlockByNumber(int(i));
        if (!entry.pieces) {
            block.layout()->setCacheEnabled(false);
            textinternals::dropGlyphs(block);
        }
    }
}

void TextFlowLayout::drawBlock(QPainter *painter, const PaintContext &context, int index, const QTextBlock &block)
{
    const QRectF clip = context.clip.isValid() ? context.clip : QRectF(QPointF(0, 0), documentSize());
    const QTextBlockFormat format = block.blockFormat();
    const BlockGeometry g = geometry(index, block);
    const qreal top = blockTop(index);
    const qreal height = pixels(m_heights.height(index));
    const QBrush background = format.background();
    if (background.style() != Qt::NoBrush)
        painter->fillRect(QRectF(g.origin.x(), top, qMax(g.available, m_entries[index].width - g.origin.x()), height), background);

    bool ok = false;
    int cursorWidth = property("cursorWidth").toInt(&ok);
    if (!ok)
        cursorWidth = 1;
    const int position = block.position();
    const int length = block.length();
    const QPen oldPen = painter->pen();
    painter->setPen(context.palette.color(QPalette::Text));

    Entry &entry = m_entries[index];
    if (!entry.pieces) {
        QTextLayout *layout = block.layout();
        entry.drawn = ++m_drawClock;
        if (!(entry.flags & Cached)) {
            layout->setCacheEnabled(true);
            entry.flags |= Cached;
            ++m_cachedBlocks;
        }
        QList<QTextLayout::FormatRange> selections = selectionsIn(context, position, length, length);
        for (const QAbstractTextDocumentLayout::Selection &selection : context.selections) {
            // A whole-line mark at a position, such as the current line.
            if (!selection.cursor.hasSelection() && selection.format.hasProperty(QTextFormat::FullWidthSelection)
                && block.contains(selection.cursor.position())) {
                const QTextLine line = layout->lineForTextPosition(selection.cursor.position() - position);
                if (line.isValid()) {
                    QTextLayout::FormatRange range;
                    range.start = line.textStart();
                    range.length = line.textLength() + (line.textStart() + line.textLength() == length - 1 ? 1 : 0);
                    range.format = selection.format;
                    selections.append(range);
                }
            }
        }
        layout->draw(painter, g.origin, selections, clip);
        int caret = context.cursorPosition;
        if (caret < -1 && !layout->preeditAreaText().isEmpty())
            layout->drawCursor(painter, g.origin, layout->preeditAreaPosition() - (caret + 2), cursorWidth);
        else if (caret >= position && caret < position + length)
            layout->drawCursor(painter, g.origin, caret - position, cursorWidth);
        painter->setPen(oldPen);
        return;
    }

    const QTextLayout *own = block.layout();
    const bool composing = !own->preeditAreaText().isEmpty();
    const int caretPiece = context.cursorPosition >= position && context.cursorPosition < position + length
                               ? pieceAt(*entry.pieces, context.cursorPosition - position)
                               : (context.cursorPosition < -1 && composing ? pieceAt(*entry.pieces, own->preeditAreaPosition()) : -1);
    for (int k = 0; k < int(entry.pieces->size()); ++k) {
        Piece &piece = (*entry.pieces)[k];
        if (g.origin.y() + piece.y > clip.bottom())
            break;
        if (!pieceMeets(piece, g.origin, clip))
            continue;
        QTextLayout *layout = pieceLayout(index, piece, block);
        const QPointF origin = g.origin + QPointF(0, piece.y);
        const bool last = k + 1 == int(entry.pieces->size());
        const QList<QTextLayout::FormatRange> selections
            = selectionsIn(context, position + piece.start, piece.length + (last ? 1 : 0), piece.length + (last ? 1 : 0));
        layout->draw(painter, origin, selections, clip);
        if (k == caretPiece) {
            if (context.cursorPosition < -1)
                layout->drawCursor(painter, origin, layout->preeditAreaPosition() - (context.cursorPosition + 2), cursorWidth);
            else
                layout->drawCursor(painter, origin, context.cursorPosition - position - piece.start, cursorWidth);
        }
    }
    painter->setPen(oldPen);
}

int TextFlowLayout::hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const
{
    if (m_entries.empty() || stale())
        return -1;
    TextFlowLayout *self = this->self();
    const QTextDocument *doc = document();
    const int index = m_heights.indexAt(units(point.y() - m_params.margin));
    const QTextBlock block = doc->findBlockByNumber(index);
    const int position = self->hitBlock(index, block, point, accuracy);
    self->queueFlush();
    return position;
}

int TextFlowLayout::hitBlock(int index, const QTextBlock &block, const QPointF &point, Qt::HitTestAccuracy accuracy)
{
    if (!block.isValid())
        return -1;
    Entry &entry = m_entries[index];
    const BlockGeometry g = geometry(index, block);
    QTextLayout *layout = nullptr;
    QPointF origin = g.origin;
    int offset = block.position();
    if (!entry.pieces) {
        ensureLaidOut(index, block);
        layout = block.layout();
    } else {
        // The piece whose lines span the point: the last one starting above it, or without word
        // wrap, one whose first line goes on the row of the one before.
        const qreal y = point.y() - g.origin.y();
        Pieces &pieces = *entry.pieces;
        int k = 0;
        while (k + 1 < int(pieces.size()) && pieces[k + 1].y <= y)
            ++k;
        while (k + 1 < int(pieces.size()) && !wraps(m_params.option) && pieces[k + 1].y <= y + 0.5
               && point.x() - g.origin.x() >= pieces[k + 1].firstX)
            ++k;
        while (k > 0 && !wraps(m_params.option) && pieces[k].y + pieces[k].height > y && point.x() - g.origin.x() < pieces[k].firstX
               && pieces[k - 1].y + pieces[k - 1].height > y)
            --k;
        layout = pieceLayout(index, pieces[k], block);
        origin += QPointF(0, pieces[k].y);
        offset += pieces[k].start;
    }
    const QPointF local = point - origin;
    const int lines = layout->lineCount();
    if (lines == 0)
        return offset;
    int n = 0;
    while (n + 1 < lines && layout->lineAt(n).rect().bottom() <= local.y())
        ++n;
    const QTextLine line = layout->lineAt(n);
    if (accuracy == Qt::ExactHit) {
        const QRectF rect = line.naturalTextRect();
        if (!rect.contains(local))
            return -1;
    }
    int hit = line.xToCursor(local.x());
    if (!layout->preeditAreaText().isEmpty() && hit > layout->preeditAreaPosition())
        hit = qMax(layout->preeditAreaPosition(), hit - int(layout->preeditAreaText().size()));
    return offset + hit;
}
