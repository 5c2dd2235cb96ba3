#pragma once

#include "platform/text/chunkedvector.h"
#include "platform/text/heightindex.h"
#include "platform/text/paragraphpieces.h"

#include <memory>
#include <vector>

class HeightEstimate;

// What the layout knows of one block of the document.
struct BlockEntry {
    enum Flag : quint8 {
        Dirty = 1,          // to be laid out (again)
        Estimated = 2,      // never laid out: its height is an estimate
        WidthDependent = 4, // its lines change with any change of the page width
        Cached = 8,         // its layout keeps its shaped glyphs
        Dropped = 16,       // laid out, but its QTextLayout was let go: laid out again when asked
    };
    int length = 0;    // block length when last seen
    quint32 drawn = 0; // when it was last drawn, for keeping the glyphs of what is shown
    quint8 flags = Dirty | Estimated;
    float fitsFrom = 0; // the narrowest page that holds its lines as they are, unless WidthDependent
    qreal width = 0;    // right end of its widest line, from the page's left edge
    qreal own = 0;      // in a table cell: its own height; the row's last block counts the row's
    std::unique_ptr<ParagraphPieces> pieces;
};

// The layout's entries for the blocks of a document, in order, with their heights. A block's
// place is the sum of the heights above it; heights are kept in whole 1/64 pixels, so that the
// sums never drift however often they change. The entries due to be laid out are counted here,
// where their flags change, and so are the entries with pieces (an entry given or relieved of
// its pieces in place tells piecesChanged()). Entries are kept in chunks, so that blocks coming
// or going move one chunk of entries, not all after them.
class BlockTable {
public:
    int size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    BlockEntry &operator[](int index) { return m_entries[index]; }
    const BlockEntry &operator[](int index) const { return m_entries[index]; }
    bool anyPieces() const { return m_piecesCount > 0; }
    void piecesChanged(bool had, bool has) { m_piecesCount += int(has) - int(had); }
    // Calls f(index, entry) for every entry, in order.
    template <typename F> void forEach(F f)
    {
        for (int c = 0; c < m_entries.chunkCount(); ++c) {
            int index = m_entries.chunkStart(c);
            for (BlockEntry &entry : m_entries.chunk(c))
                f(index++, entry);
        }
    }

    // Offsets from the top of the first block, in pixels.
    qreal top(int index) const;
    qreal height(int index) const;
    qreal totalHeight() const;
    // The block at y; the first one above the first block, the last one below the last.
    int indexAt(qreal y) const;
    void setHeight(int index, qreal height);
    // A height as it is kept.
    static qreal rounded(qreal height);

    // Starts anew with these entries and heights.
    void assign(std::vector<BlockEntry> entries, const std::vector<qreal> &heights);
    // The same a chunk at a time (at most ChunkSize entries each, heights alike), for a whole
    // document: its entries are never held twice.
    static constexpr int ChunkSize = ChunkedVector<BlockEntry>::ChunkSize;
    void assign(std::vector<std::vector<BlockEntry>> entries, const std::vector<std::vector<qreal>> &heights);
    // Replaces count entries from index with others (which may be moved out of these).
    void replace(int index, int count, std::vector<BlockEntry> entries, const std::vector<qreal> &heights);
    // Blocks never laid out get heights from the estimate as it is now.
    void reestimate(const HeightEstimate &estimate);

    int dirtyCount() const { return m_dirtyCount; }
    // The first entry from index on that is Dirty, size() when none; chunks without one are
    // passed whole.
    int nextDirty(int index) const;
    void markDirty(int index);
    // Clears the Dirty flag, and the flags in alsoClear.
    void markLaidOut(int index, quint8 alsoClear);

private:
    ChunkedVector<BlockEntry> m_entries;
    HeightIndex m_heights;
    int m_dirtyCount = 0;
    std::vector<int> m_chunkDirty; // the Dirty entries of each chunk of m_entries
    void followChunks(const ChunkedVector<BlockEntry>::Changed &changed);
    int m_piecesCount = 0;
};
