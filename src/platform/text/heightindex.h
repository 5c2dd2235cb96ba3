#pragma once

#include <QtGlobal>

#include <vector>

// The heights of a sequence of items (the blocks of a document) with their running sums, so that
// an item's offset, the item at an offset and a change of one height each cost O(log n)
// (a Fenwick tree). Heights are integers, in whatever unit the caller picks, so that sums never
// drift however often they change.
class HeightIndex {
public:
    int size() const { return int(m_heights.size()); }
    qint64 height(int index) const { return m_heights[index]; }
    qint64 total() const { return m_total; }

    void assign(std::vector<qint64> heights);
    void set(int index, qint64 height);
    // Replaces count items from index with the given heights (a rebuild, O(n)).
    void replace(int index, int count, const std::vector<qint64> &heights);

    // Sum of the heights before index (0 <= index <= size()).
    qint64 offset(int index) const;
    // The item whose span [offset, offset + height) holds y; the first item for y < 0, the last
    // one for y past the end, -1 when there are none. Items of height 0 are never returned
    // unless all are.
    int indexAt(qint64 y) const;

private:
    void rebuild();

    std::vector<qint64> m_heights;
    std::vector<qint64> m_tree; // 1-based Fenwick tree over m_heights
    qint64 m_total = 0;
    int m_topBit = 0;
};
