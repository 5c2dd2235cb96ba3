#pragma once

#include "platform/text/paragraphpieces.h"

#include <memory>

class BlockTable;
struct BlockEntry;
class QTextDocument;
class QTextLayout;

// Which laid-out text keeps its shaped glyphs, shaping being the costly part of a layout. The
// pieces of huge paragraphs keep their QTextLayout while they are among the ones used last; the
// others keep only their sizes and are laid out again when they come into view. The blocks drawn
// last keep their glyphs between paints: Qt's own layout shapes every shown paragraph again on
// each paint, the caret's blink included.
class LayoutCache {
public:
    static constexpr int MaxPieceLayouts = 48;
    static constexpr int MaxCachedBlocks = 400;

    void used(ParagraphPieces::Piece &piece) { piece.used = ++m_clock; }
    // The piece was laid out anew: it keeps this layout.
    void keep(ParagraphPieces::Piece &piece, std::unique_ptr<QTextLayout> layout);
    // The block is drawn from its own layout, which keeps its glyphs from now on.
    void drawn(BlockEntry &entry, QTextLayout *layout);

    // With too many piece layouts, those used longest ago are dropped (half of the allowed stay).
    void evictPieceLayouts(BlockTable &blocks);
    // With far too many blocks keeping glyphs, those drawn longest ago drop theirs.
    void dropOldGlyphs(BlockTable &blocks, const QTextDocument *document);

private:
    quint64 m_clock = 0;
    quint32 m_drawClock = 0;
    int m_pieceLayouts = 0;
    int m_cachedBlocks = 0;
};
