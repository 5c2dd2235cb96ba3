#include "platform/text/blocktable.h"

#include "platform/text/heightestimate.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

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

int countDirty(const std::vector<BlockEntry> &entries, std::size_t from, std::size_t to)
{
    int count = 0;
    for (std::size_t i = from; i < to; ++i)
        count += (entries[i].flags & BlockEntry::Dirty) ? 1 : 0;
    return count;
}

} // namespace

bool BlockTable::anyPieces() const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [](const BlockEntry &entry) { return entry.pieces != nullptr; });
}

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

qreal BlockTable::rounded(qreal height)
{
    return pixels(units(height));
}

void BlockTable::assign(std::vector<BlockEntry> entries, const std::vector<qreal> &heights)
{
    m_entries = std::move(entries);
    m_heights.assign(inUnits(heights));
    m_dirtyCount = countDirty(m_entries, 0, m_entries.size());
}

void BlockTable::replace(int index, int count, std::vector<BlockEntry> entries, const std::vector<qreal> &heights)
{
    m_dirtyCount -= countDirty(m_entries, index, index + count);
    m_dirtyCount += countDirty(entries, 0, entries.size());
    m_entries.erase(m_entries.begin() + index, m_entries.begin() + index + count);
    m_entries.insert(m_entries.begin() + index, std::make_move_iterator(entries.begin()),
                     std::make_move_iterator(entries.end()));
    m_heights.replace(index, count, inUnits(heights));
}

void BlockTable::reestimate(const HeightEstimate &estimate)
{
    std::vector<qint64> heights(m_entries.size());
    bool changed = false;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const BlockEntry &entry = m_entries[i];
        heights[i] = m_heights.height(int(i));
        if ((entry.flags & BlockEntry::Estimated) && !entry.pieces && heights[i] != 0) {
            const qint64 estimated = units(estimate.height(entry.length));
            changed = changed || estimated != heights[i];
            heights[i] = estimated;
        }
    }
    if (changed)
        m_heights.assign(std::move(heights));
}

void BlockTable::markDirty(int index)
{
    BlockEntry &entry = m_entries[index];
    if (!(entry.flags & BlockEntry::Dirty)) {
        entry.flags |= BlockEntry::Dirty;
        ++m_dirtyCount;
    }
}

void BlockTable::markLaidOut(int index, quint8 alsoClear)
{
    BlockEntry &entry = m_entries[index];
    if (entry.flags & BlockEntry::Dirty)
        --m_dirtyCount;
    entry.flags &= ~(BlockEntry::Dirty | alsoClear);
}
