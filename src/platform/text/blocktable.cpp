#include "platform/text/blocktable.h"

#include "platform/text/heightestimate.h"

#include <cmath>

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

qreal BlockTable::rounded(qreal height)
{
    return pixels(units(height));
}

void BlockTable::assign(std::vector<BlockEntry> entries, const std::vector<qreal> &heights)
{
    Counts counts;
    for (const BlockEntry &entry : entries)
        counts.add(entry, 1);
    m_dirtyCount = counts.dirty;
    m_piecesCount = counts.pieces;
    m_entries.assign(std::move(entries));
    m_heights.assign(inUnits(heights));
}

void BlockTable::replace(int index, int count, std::vector<BlockEntry> entries, const std::vector<qreal> &heights)
{
    Counts counts;
    for (int i = index; i < index + count; ++i)
        counts.add(m_entries[i], -1);
    for (const BlockEntry &entry : entries)
        counts.add(entry, 1);
    m_dirtyCount += counts.dirty;
    m_piecesCount += counts.pieces;
    m_entries.replace(index, count, std::move(entries));
    m_heights.replace(index, count, inUnits(heights));
}

void BlockTable::reestimate(const HeightEstimate &estimate)
{
    auto estimated = [&](const BlockEntry &entry, qint64 height) {
        if ((entry.flags & BlockEntry::Estimated) && !entry.pieces && height != 0)
            return units(estimate.height(entry.length));
        return height;
    };
    // Once everything was laid out nothing is estimated: looked over without building anything.
    bool changed = false;
    forEach([&](int i, const BlockEntry &entry) {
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

void BlockTable::markLaidOut(int index, quint8 alsoClear)
{
    BlockEntry &entry = m_entries[index];
    if (entry.flags & BlockEntry::Dirty)
        --m_dirtyCount;
    entry.flags &= ~(BlockEntry::Dirty | alsoClear);
}
