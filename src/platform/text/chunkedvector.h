#pragma once

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

// A sequence kept in chunks of a few hundred items, so that putting in or taking out items moves
// one or two chunks and the list of chunks, never everything after them: a Return in a document
// of millions of paragraphs costs a chunk. Looking an item up by its index is a binary search
// over the chunks' starts, skipped when it is in the chunk looked up last (walks and edits stay
// near one place).
template <typename T> class ChunkedVector {
public:
    static constexpr int ChunkSize = 512; // a chunk is split above twice this, joined below a quarter

    // Chunks [first, first + removed) were replaced by [first, first + added).
    struct Changed {
        int first = 0;
        int removed = 0;
        int added = 0;
    };

    int size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T &operator[](int index)
    {
        int local = 0;
        const int c = chunkOf(index, &local);
        return m_chunks[c][local];
    }
    const T &operator[](int index) const
    {
        int local = 0;
        const int c = chunkOf(index, &local);
        return m_chunks[c][local];
    }

    int chunkCount() const { return int(m_chunks.size()); }
    std::vector<T> &chunk(int c) { return m_chunks[c]; }
    const std::vector<T> &chunk(int c) const { return m_chunks[c]; }
    int chunkStart(int c) const { return m_starts[c]; }

    // The chunk holding index (0 <= index < size()), and the index within it.
    int chunkOf(int index, int *local) const
    {
        int c = m_hint;
        if (c >= chunkCount() || index < m_starts[c] || index >= m_starts[c] + int(m_chunks[c].size())) {
            c = int(std::upper_bound(m_starts.begin(), m_starts.end(), index) - m_starts.begin()) - 1;
            m_hint = c;
        }
        *local = index - m_starts[c];
        return c;
    }

    Changed assign(std::vector<T> items)
    {
        const int removed = chunkCount();
        m_chunks.clear();
        m_size = int(items.size());
        split(items, m_chunks);
        reindex(0);
        return {0, removed, chunkCount()};
    }

    // Starts anew with items given a chunk at a time (none empty, none over twice ChunkSize), so
    // that a sequence of millions is never held twice while it is built.
    Changed assignChunks(std::vector<std::vector<T>> chunks)
    {
        const int removed = chunkCount();
        m_chunks = std::move(chunks);
        m_size = 0;
        for (const std::vector<T> &chunk : m_chunks)
            m_size += int(chunk.size());
        reindex(0);
        return {0, removed, chunkCount()};
    }
    // Replaces count items from index with items.
    Changed replace(int index, int count, std::vector<T> items)
    {
        if (m_chunks.empty())
            return assign(std::move(items));
        int local = 0;
        int first = index < m_size ? chunkOf(index, &local) : chunkCount() - 1;
        int last = count > 0 ? chunkOf(index + count - 1, &local) : first;
        int kept = 0;
        for (int c = first; c <= last; ++c)
            kept += int(m_chunks[c].size());
        kept -= count;
        // A chunk left small takes in a neighbour.
        if (kept + int(items.size()) < ChunkSize / 4) {
            if (last + 1 < chunkCount())
                kept += int(m_chunks[++last].size());
            else if (first > 0)
                kept += int(m_chunks[--first].size());
        }
        std::vector<T> merged;
        merged.reserve(std::size_t(kept) + items.size());
        for (int c = first, g = m_starts[first]; c <= last; ++c) {
            for (T &item : m_chunks[c]) {
                if (g == index)
                    std::move(items.begin(), items.end(), std::back_inserter(merged));
                if (g < index || g >= index + count)
                    merged.push_back(std::move(item));
                ++g;
            }
        }
        if (index >= m_starts[last] + int(m_chunks[last].size()))
            std::move(items.begin(), items.end(), std::back_inserter(merged));
        std::vector<std::vector<T>> fresh;
        split(merged, fresh);
        const Changed changed{first, last - first + 1, int(fresh.size())};
        m_chunks.erase(m_chunks.begin() + first, m_chunks.begin() + last + 1);
        m_chunks.insert(m_chunks.begin() + first, std::make_move_iterator(fresh.begin()),
                        std::make_move_iterator(fresh.end()));
        m_size += int(items.size()) - count;
        reindex(first);
        return changed;
    }

private:
    // Cuts items into chunks of about ChunkSize (one chunk up to twice that).
    static void split(std::vector<T> &items, std::vector<std::vector<T>> &out)
    {
        const int n = int(items.size());
        if (n == 0)
            return;
        if (n <= 2 * ChunkSize) {
            out.push_back(std::move(items));
            return;
        }
        const int pieces = (n + ChunkSize - 1) / ChunkSize;
        for (int p = 0; p < pieces; ++p) {
            const int from = int((long long)n * p / pieces);
            const int to = int((long long)n * (p + 1) / pieces);
            out.emplace_back(std::make_move_iterator(items.begin() + from),
                             std::make_move_iterator(items.begin() + to));
        }
    }

    void reindex(int from)
    {
        m_starts.resize(m_chunks.size());
        int start = from > 0 ? m_starts[from - 1] + int(m_chunks[from - 1].size()) : 0;
        for (std::size_t c = from; c < m_chunks.size(); ++c) {
            m_starts[c] = start;
            start += int(m_chunks[c].size());
        }
        m_hint = 0;
    }

    std::vector<std::vector<T>> m_chunks;
    std::vector<int> m_starts;
    int m_size = 0;
    mutable int m_hint = 0;
};
