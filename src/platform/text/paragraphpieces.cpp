#include "platform/text/paragraphpieces.h"

#include "platform/text/heightestimate.h"

#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <iterator>

namespace {

// How far from its usual place a piece may end, to end at a better break.
constexpr int PieceSlack = 1024;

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
    if (prev == u'。' || prev == u'．' || prev == u'！' || prev == u'？'
        || ((prev == u'.' || prev == u'!' || prev == u'?') && n.isSpace()))
        return 4;
    if (QChar(prev).isSpace())
        return 3;
    if (isWide(prev) || isWide(next))
        return 2;
    return 1;
}

// The best piece end in text, which starts at paragraph position first: the best break,
// and of equal ones the nearest to target. The ends of text are never taken.
int bestBreak(QStringView text, int first, int target)
{
    int best = target;
    int bestQuality = -2;
    int bestDistance = 0;
    for (int i = 1; i + 1 < text.size(); ++i) {
        const int quality = breakQuality(text.at(i - 1).unicode(), text.at(i).unicode());
        const int position = first + i;
        const int distance = qAbs(position - target);
        if (quality > bestQuality || (quality == bestQuality && distance < bestDistance)) {
            best = position;
            bestQuality = quality;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace

bool ParagraphPieces::Piece::meets(const QPointF &origin, const QRectF &rect, bool wrap) const
{
    const qreal top = origin.y() + y;
    if (top > rect.bottom() || top + height < rect.top())
        return false;
    if (wrap)
        return true;
    const qreal left = origin.x() + (lines > 1 ? 0 : firstX);
    const qreal right = origin.x() + qMax(width, lastEnd);
    return left <= rect.right() && right >= rect.left();
}

ParagraphPieces::ParagraphPieces(QString text, const HeightEstimate &estimate) : m_text(std::move(text))
{
    m_pieces = chunk(0, int(m_text.size()), estimate);
}

ParagraphPieces::~ParagraphPieces() = default;

// New dirty pieces over [from, to) of the text, of about Length characters each.
std::vector<ParagraphPieces::Piece> ParagraphPieces::chunk(int from, int to, const HeightEstimate &estimate) const
{
    std::vector<Piece> out;
    int start = from;
    while (to - start > Length * 3 / 2) {
        const int target = start + Length;
        const int lo = qMax(start + Length / 2, target - PieceSlack);
        const int hi = qMin(to - Length / 2, target + PieceSlack);
        const int best = bestBreak(QStringView(m_text).mid(lo - 1, hi - lo + 2), lo - 1, target);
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
        p.height = estimate.height(p.length);
        p.lastAdvance = estimate.lineHeight();
        p.width = p.lastEnd = p.length * estimate.charWidth();
        p.endsRow = endsRow(p.start, p.end());
    }
    return out;
}

bool ParagraphPieces::endsRow(int start, int end) const
{
    return end > start && m_text.at(end - 1) == QChar::LineSeparator;
}

void ParagraphPieces::update(const Paragraph &now, int from, int removed, int added, const HeightEstimate &estimate)
{
    const int oldLength = int(m_text.size());
    if (from == 0 && removed >= oldLength && added >= now.length) {
        // A change reported for the whole paragraph (the input method's composition is reported
        // so) is narrowed down to what really changed.
        const QString text = now.text(0, now.length);
        int prefix = 0;
        const int shorter = qMin(oldLength, now.length);
        while (prefix < shorter && m_text.at(prefix) == text.at(prefix))
            ++prefix;
        int suffix = 0;
        while (suffix < shorter - prefix && m_text.at(oldLength - 1 - suffix) == text.at(now.length - 1 - suffix))
            ++suffix;
        const bool sameText = prefix == oldLength && oldLength == now.length;
        if (sameText && (now.preeditAt != -1 || m_preeditAt != -1)) {
            // The same text, a composition changed: only the pieces where it was and is.
            for (const int at : {now.preeditAt, m_preeditAt}) {
                if (at >= 0)
                    m_pieces[pieceAt(at)].dirty = true;
            }
            m_preeditAt = now.preeditAt;
            return;
        }
        m_preeditAt = now.preeditAt;
        if (sameText) {
            markAllDirty(); // formats over the whole paragraph
            return;
        }
        from = prefix;
        removed = oldLength - prefix - suffix;
        added = now.length - prefix - suffix;
    }
    m_preeditAt = now.preeditAt;
    removed = qMin(removed, oldLength - from);
    added = qMin(added, now.length - from);
    m_text.replace(from, removed, now.text(from, from + added));
    if (removed == added) {
        // Formats changed, or text of the same length: the pieces keep their places.
        for (Piece &p : m_pieces) {
            if (p.start < from + qMax(added, 1) && p.end() >= from)
                p.dirty = true;
        }
        return;
    }
    recut(from, removed, added, estimate);
}

// The pieces over [from, from + removed), now added characters long, are cut anew; a piece
// grown small takes in a neighbour first. The pieces after them move.
void ParagraphPieces::recut(int from, int removed, int added, const HeightEstimate &estimate)
{
    const int delta = added - removed;
    int first = pieceAt(from);
    int last = first;
    while (last + 1 < size() && m_pieces[last + 1].start < from + removed)
        ++last;
    int start = m_pieces[first].start;
    int end = m_pieces[last].end() + delta;
    qreal height = 0;
    for (int i = first; i <= last; ++i)
        height += m_pieces[i].height;
    if (end - start < Length / 4 && size() > 1) {
        if (last + 1 < size()) {
            ++last;
            end = m_pieces[last].end() + delta;
            height += m_pieces[last].height;
        } else if (first > 0) {
            --first;
            start = m_pieces[first].start;
            height += m_pieces[first].height;
        }
    }
    for (int i = last + 1; i < size(); ++i)
        m_pieces[i].start += delta;
    std::vector<Piece> replacement;
    if (end - start <= Length * 2) {
        // Short enough for one piece: it keeps the height of those it replaces until laid out.
        Piece piece;
        piece.start = start;
        piece.length = end - start;
        piece.height = height;
        piece.lastAdvance = estimate.lineHeight();
        piece.width = piece.lastEnd = m_pieces[first].width;
        piece.endsRow = endsRow(start, end);
        replacement.push_back(std::move(piece));
    } else {
        replacement = chunk(start, end, estimate);
    }
    m_pieces.erase(m_pieces.begin() + first, m_pieces.begin() + last + 1);
    m_pieces.insert(m_pieces.begin() + first, std::make_move_iterator(replacement.begin()),
                    std::make_move_iterator(replacement.end()));
}

// With word wrap the pieces go below each other; without it, each goes on along the last line of
// the one before unless that ended with a line separator.
void ParagraphPieces::place(qreal indent, bool wrap)
{
    qreal y = 0;
    qreal x = 0;
    for (int i = 0; i < size(); ++i) {
        Piece &p = m_pieces[i];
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

void ParagraphPieces::markAllDirty()
{
    for (Piece &p : m_pieces)
        p.dirty = true;
}

int ParagraphPieces::pieceAt(int local) const
{
    auto it = std::upper_bound(m_pieces.begin(), m_pieces.end(), local,
                               [](int value, const Piece &p) { return value < p.start; });
    return it == m_pieces.begin() ? 0 : int(it - m_pieces.begin()) - 1;
}

int ParagraphPieces::pieceAt(const QPointF &point, bool wrap) const
{
    const auto &p = m_pieces;
    int k = 0;
    while (k + 1 < size() && p[k + 1].y <= point.y())
        ++k;
    while (k + 1 < size() && !wrap && p[k + 1].y <= point.y() + 0.5 && point.x() >= p[k + 1].firstX)
        ++k;
    while (k > 0 && !wrap && p[k].y + p[k].height > point.y() && point.x() < p[k].firstX
           && p[k - 1].y + p[k - 1].height > point.y())
        --k;
    return k;
}

int ParagraphPieces::pieceAtTopLeft(const QPointF &point, bool wrap) const
{
    int k = 0;
    while (k + 1 < size() && m_pieces[k + 1].y <= point.y())
        ++k;
    while (!wrap && k > 0 && m_pieces[k].lines == 1 && m_pieces[k].firstX > point.x())
        --k;
    return k;
}
