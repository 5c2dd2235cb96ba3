/*
 * Keeps running sums of chunked heights on two levels: an offset is the sum of the chunks before
 * plus a prefix inside one chunk. Edits that replace chunks go through follow(), which builds
 * trees for the new chunks and the whole upper tree again, while set() adds one difference on both
 * levels. Lookups rely on m_trees running parallel to the chunks of m_heights.
 */
#include "platform/text/heightindex.h"

#include <bit>

namespace {

// The largest count of items whose sum is <= y, in a 1-based Fenwick tree of nonnegative items.
int countUpTo(const std::vector<qint64> &tree, int topBit, qint64 y)
{
    const int n = int(tree.size()) - 1;
    int position = 0;
    // Node next covers the items from position + 1 to next, so taking it passes them together and
    // leaves in y what remains to fill. For heights 3, 0, 5 and y = 3, step 2 takes the sum 3,
    // then step 1 meets 5 with nothing left: the answer is 2, the item of height 0 included.
    for (int step = topBit; step > 0; step /= 2) {
        const int next = position + step;
        if (next <= n && tree[next] <= y) {
            position = next;
            y -= tree[next];
        }
    }
    return position;
}

qint64 prefix(const std::vector<qint64> &tree, int count)
{
    qint64 sum = 0;
    // Taking off the lowest set bit leads to the node that ends just before this one's range: a
    // count of 6 reads nodes 6 and 4.
    for (int i = count; i > 0; i -= i & -i)
        sum += tree[i];
    return sum;
}

void add(std::vector<qint64> &tree, int index, qint64 delta)
{
    const int n = int(tree.size()) - 1;
    // The index is 0-based and the nodes 1-based. With 8 items, index 4 changes nodes 5, 6 and 8,
    // the ones whose ranges hold it.
    for (int i = index + 1; i <= n; i += i & -i)
        tree[i] += delta;
}

template <typename Value> void build(std::vector<qint64> &tree, int n, Value value)
{
    tree.assign(n + 1, 0);
    for (int i = 0; i < n; ++i) {
        tree[i + 1] += value(i);
        // A node is complete when the loop gets to it, as what feeds it has lower numbers. Handing
        // its sum to one parent therefore builds the tree in a single pass.
        const int parent = (i + 1) + ((i + 1) & -(i + 1));
        if (parent <= n)
            tree[parent] += tree[i + 1];
    }
}

int topBit(int n)
{
    // For 6 this is 4; for an empty tree it is 0, so that countUpTo() takes no step.
    return n > 0 ? int(std::bit_floor(unsigned(n))) : 0;
}

} // namespace

HeightIndex::Tree HeightIndex::treeOf(const std::vector<qint64> &heights)
{
    Tree tree;
    build(tree.nodes, int(heights.size()), [&heights](int i) { return heights[i]; });
    for (const qint64 height : heights)
        tree.sum += height;
    return tree;
}

void HeightIndex::assign(std::vector<qint64> heights)
{
    follow(m_heights.assign(std::move(heights)));
}

void HeightIndex::assignChunks(std::vector<std::vector<qint64>> heights)
{
    follow(m_heights.assignChunks(std::move(heights)));
}

void HeightIndex::replace(int index, int count, std::vector<qint64> heights)
{
    follow(m_heights.replace(index, count, std::move(heights)));
}

// The chunks' trees after chunks were replaced, and the tree over their sums anew.
void HeightIndex::follow(const Heights::Changed &changed)
{
    // m_heights has its new chunks already. The old trees go out and the new ones in at the same
    // place, so that tree c belongs to chunk c again.
    m_trees.erase(m_trees.begin() + changed.first, m_trees.begin() + changed.first + changed.removed);
    std::vector<Tree> fresh;
    fresh.reserve(changed.added);
    for (int c = changed.first; c < changed.first + changed.added; ++c)
        fresh.push_back(treeOf(m_heights.chunk(c)));
    m_trees.insert(m_trees.begin() + changed.first, std::make_move_iterator(fresh.begin()),
                   std::make_move_iterator(fresh.end()));
    const int chunks = int(m_trees.size());
    build(m_sums, chunks, [this](int c) { return m_trees[c].sum; });
    m_sumsTopBit = topBit(chunks);
    m_total = prefix(m_sums, chunks);
}

void HeightIndex::set(int index, qint64 height)
{
    int local = 0;
    const int c = m_heights.chunkOf(index, &local);
    qint64 &slot = m_heights.chunk(c)[local];
    // Taken before the write below, since slot refers to the stored height itself.
    const qint64 delta = height - slot;
    if (delta == 0)
        return;
    slot = height;
    add(m_trees[c].nodes, local, delta);
    m_trees[c].sum += delta;
    add(m_sums, c, delta);
    m_total += delta;
}

qint64 HeightIndex::chunksBefore(int chunk) const
{
    return prefix(m_sums, chunk);
}

qint64 HeightIndex::offset(int index) const
{
    // The end is a valid position but no item, so no chunk is looked up for it.
    if (index >= size())
        return m_total;
    int local = 0;
    const int c = m_heights.chunkOf(index, &local);
    return chunksBefore(c) + prefix(m_trees[c].nodes, local);
}

int HeightIndex::indexAt(qint64 y) const
{
    const int n = size();
    if (n == 0)
        return -1;
    if (y < 0)
        y = 0;
    // The largest position whose prefix sum is <= y: the items before it end at or above y.
    const int c = countUpTo(m_sums, m_sumsTopBit, y);
    int index = n;
    // When y reaches the total, c is the number of chunks and index stays n, which leaves the
    // answer to the backward search. Otherwise the chunk is searched with what y has left after
    // the chunks before it.
    if (c < int(m_trees.size())) {
        const std::vector<qint64> &nodes = m_trees[c].nodes;
        index = m_heights.chunkStart(c) + countUpTo(nodes, topBit(int(nodes.size()) - 1), y - chunksBefore(c));
    }
    // The item holding y is the next one with a height, skipping chunks of none.
    while (index < n) {
        int local = 0;
        const int k = m_heights.chunkOf(index, &local);
        if (m_trees[k].sum == 0) {
            index = m_heights.chunkStart(k) + int(m_heights.chunk(k).size());
            continue;
        }
        if (m_heights.chunk(k)[local] != 0)
            return index;
        ++index;
    }
    // Comes here for y at or past the total: back from the end to the last item with a height.
    index = n - 1;
    while (index > 0) {
        int local = 0;
        const int k = m_heights.chunkOf(index, &local);
        if (m_trees[k].sum == 0) {
            index = m_heights.chunkStart(k) - 1;
            continue;
        }
        if (m_heights.chunk(k)[local] != 0)
            return index;
        --index;
    }
    // Stepping back over a first chunk without height leaves index below 0; the answer is then
    // item 0.
    return qMax(0, index);
}
