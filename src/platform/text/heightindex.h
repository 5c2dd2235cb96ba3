#pragma once

#include "platform/text/chunkedvector.h"

#include <QtGlobal>

#include <vector>

// The heights of a sequence of items (the blocks of a document) with their running sums. The
// heights are kept in chunks (ChunkedVector), each with a Fenwick tree of its own, under a
// Fenwick tree over the chunks' sums: an item's offset, the item at an offset and a change of
// one height cost O(log n); putting in or taking out k items costs k, a chunk, and a pass over
// the chunks' sums (n / 512 of them), so that a Return in a document of a million paragraphs
// does not touch the heights after it. Heights are integers, in whatever unit the caller picks,
// so that sums never drift however often they change.
class HeightIndex {
public:
    int size() const { return m_heights.size(); }
    qint64 height(int index) const { return m_heights[index]; }
    qint64 total() const { return m_total; }

    void assign(std::vector<qint64> heights);
    // The same given a chunk at a time (as ChunkedVector::assignChunks).
    void assignChunks(std::vector<std::vector<qint64>> heights);
    void set(int index, qint64 height);
    // Replaces count items from index with the given heights.
    void replace(int index, int count, std::vector<qint64> heights);

    // Sum of the heights before index (0 <= index <= size()).
    qint64 offset(int index) const;
    // The item whose span [offset, offset + height) holds y; the first item for y < 0, the last
    // one for y past the end, -1 when there are none. Items of height 0 are never returned
    // unless all are.
    int indexAt(qint64 y) const;

private:
    using Heights = ChunkedVector<qint64>;
    // A chunk's own Fenwick tree (1-based) and sum.
    struct Tree {
        std::vector<qint64> nodes;
        qint64 sum = 0;
    };
    static Tree treeOf(const std::vector<qint64> &heights);
    void follow(const Heights::Changed &changed);
    qint64 chunksBefore(int chunk) const;

    Heights m_heights;
    std::vector<Tree> m_trees;
    std::vector<qint64> m_sums; // 1-based Fenwick tree over the chunks' sums
    int m_sumsTopBit = 0;
    qint64 m_total = 0;
};
