/*
 * Limits kept layouts and glyphs with two separate sets of counts and clocks, one for pieces and
 * one for blocks. Using or drawing an entry stamps it with the next clock value. The running
 * counts decide whether a trimming method walks the table at all; the walk counts afresh and finds
 * the stamp from which entries may stay.
 */
#include "platform/text/layoutcache.h"

#include "platform/text/blocktable.h"
#include "platform/text/textinternals.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <vector>

void LayoutCache::keep(ParagraphPieces::Piece &piece, std::unique_ptr<QTextLayout> layout)
{
    used(piece);
    // A layout that takes the place of another does not raise the count.
    if (!piece.layout)
        ++m_pieceLayouts;
    piece.layout = std::move(layout);
}

void LayoutCache::drawn(BlockEntry &entry, QTextLayout *layout)
{
    entry.drawn = ++m_drawClock;
    // The first draw turns the cache on and counts the block; later ones just renew its stamp.
    if (!(entry.flags & BlockEntry::Cached)) {
        layout->setCacheEnabled(true);
        entry.flags |= BlockEntry::Cached;
        ++m_cachedBlocks;
    }
}

void LayoutCache::evictPieceLayouts(BlockTable &blocks)
{
    if (m_pieceLayouts <= MaxPieceLayouts)
        return;
    std::vector<quint64> used;
    blocks.forEach([&used](int, BlockEntry &entry) {
        if (!entry.pieces)
            return;
        for (const ParagraphPieces::Piece &p : *entry.pieces) {
            if (p.layout)
                used.push_back(p.used);
        }
    });
    if (int(used.size()) <= MaxPieceLayouts) {
        m_pieceLayouts = int(used.size());
        return;
    }
    // Puts the stamp that sorting would put there at this position, without a full sort. Of 60
    // layouts the 24 used last stay, which leaves room for 24 more before the table is walked
    // again.
    std::nth_element(used.begin(), used.end() - MaxPieceLayouts / 2, used.end());
    const quint64 keepFrom = *(used.end() - MaxPieceLayouts / 2);
    m_pieceLayouts = 0;
    blocks.forEach([&](int, BlockEntry &entry) {
        if (!entry.pieces)
            return;
        for (ParagraphPieces::Piece &p : *entry.pieces) {
            if (!p.layout)
                continue;
            if (p.used < keepFrom)
                p.layout.reset(); // its height and width stay: it comes back the same
            else
                ++m_pieceLayouts;
        }
    });
}

void LayoutCache::dropOldGlyphs(BlockTable &blocks, const QTextDocument *document)
{
    // Trimming waits for more than 800 blocks and goes down to about 400, so that the walk over
    // the blocks is not repeated for each newly drawn one.
    if (m_cachedBlocks <= MaxCachedBlocks * 2)
        return;
    std::vector<quint32> drawn;
    blocks.forEach([&drawn](int, const BlockEntry &entry) {
        if (entry.flags & BlockEntry::Cached)
            drawn.push_back(entry.drawn);
    });
    m_cachedBlocks = int(drawn.size());
    if (m_cachedBlocks <= MaxCachedBlocks)
        return;
    std::nth_element(drawn.begin(), drawn.end() - MaxCachedBlocks, drawn.end());
    const quint32 keepFrom = *(drawn.end() - MaxCachedBlocks);
    blocks.forEach([&](int i, BlockEntry &entry) {
        if (!(entry.flags & BlockEntry::Cached) || entry.drawn >= keepFrom)
            return;
        entry.flags &= ~BlockEntry::Cached;
        --m_cachedBlocks;
        // A block in pieces just loses its flag and its place in the count; its own layout is left
        // alone.
        if (!entry.pieces) {
            const QTextBlock block = document->findBlockByNumber(i);
            block.layout()->setCacheEnabled(false);
            textinternals::dropGlyphs(block);
        }
    });
}
