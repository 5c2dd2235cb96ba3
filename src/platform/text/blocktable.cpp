/*
 * Keeps the entries and the heights of a document's blocks in step: both sequences hold one item
 * per block under the same index, so a change of the block list goes to both. Heights turn into
 * whole 64ths on the way in and back into pixels on the way out. The Dirty entries are counted
 * twice, in total and per chunk; the per-chunk counts follow the record of replaced chunks that an
 * edit of the entries returns.
 */
#include "platform/text/blocktable.h"

#include "platform/text/heightestimate.h"

#include <cmath>
#include <iterator>

namespace {

// Rounds to the nearest 64th, halves away from zero: 10.01 pixels are 640.64 units, kept as 641
// and read back as 10.015625.
qint64 units(qreal pixels)
{
    return std::llround(pixels * 64);
}

qreal pixels(qint64 units)
{
    return units / 64.0;
}

std::vector<qint64> inUnits(const std::vector<qreal> &heights)
{
    std::vector<qint64> out;
    out.reserve(heights.size());
    for (const qreal height : heights)
        out.push_back(units(height));
    return out;
}

// A tally of entries coming (sign 1) and going (sign -1), so that an edit can change the totals by
// the difference instead of counting the whole table.
struct Counts {
    int dirty = 0;
    int pieces = 0;
    void add(const BlockEntry &entry, int sign)
    {
        dirty += sign * ((entry.flags & BlockEntry::Dirty) ? 1 : 0);
        pieces += sign * (entry.pieces ? 1 : 0);
    }
};

} // namespace

qreal BlockTable::top(int index) const
{
    return pixels(m_heights.offset(index));
}

qreal BlockTable::height(int index) const
{
    return pixels(m_heights.height(index));
}

qreal BlockTable::totalHeight() const
{
    return pixels(m_heights.total());
}

int BlockTable::indexAt(qreal y) const
{
    return m_heights.indexAt(units(y));
}

void BlockTable::setHeight(int index, qreal height)
{
    m_heights.set(index, units(height));
}

// Lets a new height be compared with a kept one without the rounding showing up as a change.
qreal BlockTable::rounded(qreal height)
{
    return pixels(units(height));
}

void BlockTable::assign(std::vector<BlockEntry> entries, const std::vector<qreal> &heights)
{
    // Counted before the entries are moved away below.
    Counts counts;
    for (const BlockEntry &entry : entries)
        counts.add(entry, 1);
    m_dirtyCount = counts.dirty;
    m_piecesCount = counts.pieces;
    followChunks(m_entries.assign(std::move(entries)));
    m_heights.assign(inUnits(heights));
}

void BlockTable::assign(std::vector<std::vector<BlockEntry>> entries, const std::vector<std::vector<qreal>> &heights)
{
    Counts counts;
    for (const std::vector<BlockEntry> &chunk : entries) {
        for (const BlockEntry &entry : chunk)
            counts.add(entry, 1);
    }
    m_dirtyCount = counts.dirty;
    m_piecesCount = counts.pieces;
    std::vector<std::vector<qint64>> units;
    units.reserve(heights.size());
    for (const std::vector<qreal> &chunk : heights)
        units.push_back(inUnits(chunk));
    // A short last chunk joins the one before, as an edit would make it.
    if (entries.size() > 1 && entries.back().size() < ChunkSize / 4) {
        // With a ChunkSize of 512 this happens below 128 entries: 512 and 100 become one chunk of
        // 612, well under the limit of twice ChunkSize. The heights are joined alike, so both
        // lists keep the same chunks.
        std::vector<BlockEntry> &before = entries[entries.size() - 2];
        std::move(entries.back().begin(), entries.back().end(), std::back_inserter(before));
        entries.pop_back();
        units[units.size() - 2].insert(units[units.size() - 2].end(), units.back().begin(), units.back().end());
        units.pop_back();
    }
    // assignChunks() takes no empty chunks.
    std::erase_if(entries, [](const std::vector<BlockEntry> &chunk) { return chunk.empty(); });
    std::erase_if(units, [](const std::vector<qint64> &chunk) { return chunk.empty(); });
    followChunks(m_entries.assignChunks(std::move(entries)));
    m_heights.assignChunks(std::move(units));
}

void BlockTable::replace(int index, int count, std::vector<BlockEntry> entries, const std::vector<qreal> &heights)
{
    // The entries going are counted while they are still in the table, so index + count must not
    // pass size(). Two Dirty ones replaced by three entries with one Dirty change the total by -1.
    Counts counts;
    for (int i = index; i < index + count; ++i)
        counts.add(m_entries[i], -1);
    for (const BlockEntry &entry : entries)
        counts.add(entry, 1);
    m_dirtyCount += counts.dirty;
    m_piecesCount += counts.pieces;
    followChunks(m_entries.replace(index, count, std::move(entries)));
    m_heights.replace(index, count, inUnits(heights));
}

void BlockTable::reestimate(const HeightEstimate &estimate)
{
    // An entry with pieces or a height of 0 keeps its height even when it is flagged Estimated.
    // The result is in units, so the comparison below is exact.
    auto estimated = [&](const BlockEntry &entry, qint64 height) {
        if ((entry.flags & BlockEntry::Estimated) && !entry.pieces && height != 0)
            return units(estimate.height(entry.length));
        return height;
    };
    // Once everything was laid out nothing is estimated: looked over without building anything.
    bool changed = false;
    forEach([&](int i, const BlockEntry &entry) {
        // forEach() cannot be left early; once a difference is found the remaining entries are
        // merely passed over.
        if (!changed && (entry.flags & BlockEntry::Estimated)) {
            const qint64 height = m_heights.height(i);
            changed = estimated(entry, height) != height;
        }
    });
    if (!changed)
        return;
    std::vector<qint64> heights(m_entries.size());
    forEach([&](int i, const BlockEntry &entry) { heights[i] = estimated(entry, m_heights.height(i)); });
    m_heights.assign(std::move(heights));
}

// Counts only the step from clean to Dirty, so marking an entry twice is harmless. Setting the
// flag through operator[] would leave both counts behind, and nextDirty() could then pass over the
// entry's chunk.
void BlockTable::markDirty(int index)
{
    int local = 0;
    const int c = m_entries.chunkOf(index, &local);
    BlockEntry &entry = m_entries.chunk(c)[local];
    if (!(entry.flags & BlockEntry::Dirty)) {
        entry.flags |= BlockEntry::Dirty;
        ++m_dirtyCount;
        ++m_chunkDirty[c];
    }
}

int BlockTable::nextDirty(int index) const
{
    // chunkOf() needs an index inside the table, so the end is answered first, which also covers
    // an empty table.
    if (index >= size())
        return size();
    int local = 0;
    // The offset within the chunk holds for the first chunk only and is 0 from then on: with
    // chunks of 512, index 600 starts at entry 88 of chunk 1.
    for (int c = m_entries.chunkOf(index, &local); c < m_entries.chunkCount(); ++c, local = 0) {
        if (m_chunkDirty[c] == 0)
            continue;
        const std::vector<BlockEntry> &chunk = m_entries.chunk(c);
        for (int i = local; i < int(chunk.size()); ++i) {
            if (chunk[i].flags & BlockEntry::Dirty)
                return m_entries.chunkStart(c) + i;
        }
    }
    return size();
}

// Must run right after the entries changed, while m_chunkDirty still has the old chunks. The new
// chunks are counted afresh because entries may have moved between neighbours.
void BlockTable::followChunks(const ChunkedVector<BlockEntry>::Changed &changed)
{
    std::vector<int> fresh;
    for (int c = changed.first; c < changed.first + changed.added; ++c) {
        int dirty = 0;
        for (const BlockEntry &entry : m_entries.chunk(c))
            dirty += (entry.flags & BlockEntry::Dirty) ? 1 : 0;
        fresh.push_back(dirty);
    }
    // With four chunks and a change of first 1, removed 2, added 1, the counts at 1 and 2 go, the
    // new one takes place 1, and the last chunk's count moves from 3 to 2.
    m_chunkDirty.erase(m_chunkDirty.begin() + changed.first, m_chunkDirty.begin() + changed.first + changed.removed);
    m_chunkDirty.insert(m_chunkDirty.begin() + changed.first, fresh.begin(), fresh.end());
}

void BlockTable::markLaidOut(int index, quint8 alsoClear)
{
    int local = 0;
    const int c = m_entries.chunkOf(index, &local);
    BlockEntry &entry = m_entries.chunk(c)[local];
    // The counts fall only when the flag was set, so an entry that is already clean can still have
    // other flags cleared.
    if (entry.flags & BlockEntry::Dirty) {
        --m_dirtyCount;
        --m_chunkDirty[c];
    }
    // Flags of 3 (Dirty and Estimated) become 0 when alsoClear is Estimated, and 2 when it is 0.
    entry.flags &= ~(BlockEntry::Dirty | alsoClear);
}
