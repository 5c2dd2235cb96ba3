#include "platform/text/heightindex.h"

void HeightIndex::assign(std::vector<qint64> heights)
{
    m_heights = std::move(heights);
    rebuild();
}

void HeightIndex::rebuild()
{
    const int n = size();
    m_tree.assign(n + 1, 0);
    m_total = 0;
    for (int i = 0; i < n; ++i) {
        m_total += m_heights[i];
        m_tree[i + 1] += m_heights[i];
        const int parent = (i + 1) + ((i + 1) & -(i + 1));
        if (parent <= n)
            m_tree[parent] += m_tree[i + 1];
    }
    m_topBit = 1;
    while (m_topBit * 2 <= n)
        m_topBit *= 2;
}

void HeightIndex::set(int index, qint64 height)
{
    const qint64 delta = height - m_heights[index];
    if (delta == 0)
        return;
    m_heights[index] = height;
    m_total += delta;
    for (int i = index + 1; i <= size(); i += i & -i)
        m_tree[i] += delta;
}

void HeightIndex::replace(int index, int count, const std::vector<qint64> &heights)
{
    m_heights.erase(m_heights.begin() + index, m_heights.begin() + index + count);
    m_heights.insert(m_heights.begin() + index, heights.begin(), heights.end());
    rebuild();
}

qint64 HeightIndex::offset(int index) const
{
    qint64 sum = 0;
    for (int i = index; i > 0; i -= i & -i)
        sum += m_tree[i];
    return sum;
}

int HeightIndex::indexAt(qint64 y) const
{
    const int n = size();
    if (n == 0)
        return -1;
    if (y < 0)
        y = 0;
    // The largest position whose prefix sum is <= y: the items before it end at or above y.
    int position = 0;
    qint64 rest = y;
    for (int step = m_topBit; step > 0; step /= 2) {
        const int next = position + step;
        if (next <= n && m_tree[next] <= rest) {
            position = next;
            rest -= m_tree[next];
        }
    }
    // position items lie wholly at or above y; the item holding y is the next one with a height.
    int index = position;
    while (index < n && m_heights[index] == 0)
        ++index;
    if (index >= n) {
        index = n - 1;
        while (index > 0 && m_heights[index] == 0)
            --index;
    }
    return index;
}
