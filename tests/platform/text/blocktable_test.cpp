/*
 * Compares the places, sums and dirty counts that BlockTable and HeightIndex report with slower
 * reckonings: numbers worked out by hand, a walk over the flags, a second table filled another
 * way, and a plain vector. Each test fills its subject, edits it and compares again, so a sum left
 * stale by one change shows in the places below it. In the last test the model and the index must
 * get the same edits in the same order.
 */
#include "platform/text/blocktable.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

namespace {

std::vector<BlockEntry> entries(const std::vector<quint8> &flags)
{
    std::vector<BlockEntry> out(flags.size());
    for (std::size_t i = 0; i < flags.size(); ++i)
        out[i].flags = flags[i];
    return out;
}

// Counts afresh from the flags, so it can disagree with dirtyCount() if a change of the table
// miscounts.
int dirtyFlags(const BlockTable &table)
{
    int count = 0;
    for (int i = 0; i < table.size(); ++i)
        count += (table[i].flags & BlockEntry::Dirty) ? 1 : 0;
    return count;
}

// Places are the sums of the heights above, in whole 1/64 pixels; the count of blocks to lay out
// follows their flags through every change of the table.
TEST(BlockTable, PlacesAndTheDirtyCountFollowEveryChange)
{
    constexpr quint8 Dirty = BlockEntry::Dirty;
    BlockTable table;
    table.assign(entries({Dirty, 0, Dirty, Dirty, 0}), {10, 20.5, 0, 30, 0.01});
    EXPECT_EQ(table.dirtyCount(), 3);
    EXPECT_EQ(table.top(3), 30.5);
    EXPECT_EQ(table.height(4), BlockTable::rounded(0.01));
    EXPECT_EQ(BlockTable::rounded(0.01), 1 / 64.0);
    EXPECT_EQ(table.indexAt(-5), 0);
    EXPECT_EQ(table.indexAt(30.5), 3) << "a block of no height is never the one at a place";
    EXPECT_EQ(table.indexAt(1e9), 4);

    // Marking twice counts once, 3 to 4; laying out block 0 brings it back to 3, and block 4,
    // which was clean, must not take off another.
    table.markDirty(1);
    table.markDirty(1);
    table.markLaidOut(0, BlockEntry::Estimated);
    table.markLaidOut(4, BlockEntry::Estimated); // was not dirty
    EXPECT_EQ(table.dirtyCount(), dirtyFlags(table));

    // Blocks 1 to 3 become four, one of them moved over from the old ones.
    std::vector<BlockEntry> fresh = entries({Dirty, 0, Dirty});
    // Must come before the replace, which takes old block 2 out of the table. It is still dirty,
    // so the four new flags are dirty, dirty, clean, dirty: the 3 expected below, as blocks 0 and
    // 4 are clean.
    fresh.insert(fresh.begin() + 1, std::move(table[2]));
    table.replace(1, 3, std::move(fresh), {1, 2, 3, 4});
    ASSERT_EQ(table.size(), 6);
    EXPECT_EQ(table.dirtyCount(), dirtyFlags(table));
    EXPECT_EQ(table.dirtyCount(), 3);
    EXPECT_EQ(table.top(5), 20);
    EXPECT_EQ(table.totalHeight(), 20 + 1 / 64.0);

    table.setHeight(2, 100.3);
    EXPECT_EQ(table.height(2), BlockTable::rounded(100.3));
    EXPECT_EQ(table.top(3), 10 + 1 + BlockTable::rounded(100.3));
    EXPECT_EQ(table.indexAt(table.top(3) - 0.01), 2);
}

// A whole document's entries given a chunk at a time make the table that one vector of them
// makes, also after edits at its ends and across its last chunks; the next block to lay out is
// found across stretches of laid-out chunks.
TEST(BlockTable, AssignedAChunkAtATimeIsTheTableAssignedAtOnce)
{
    constexpr int C = BlockTable::ChunkSize;
    for (const int n : {0, 1, C - 1, C, C + 1, 3 * C + 5, 3 * C + C / 2}) {
        SCOPED_TRACE(n);
        std::vector<quint8> flags;
        std::vector<qreal> heights;
        for (int i = 0; i < n; ++i) {
            flags.push_back(i % 3 ? BlockEntry::Dirty : 0);
            // Quarters are whole 64ths (0.25 is 16/64), so the sums compare exactly; every fifth
            // block has no height.
            heights.push_back(i % 5 == 4 ? 0 : 1 + i % 7 + 0.25);
        }
        BlockTable whole, chunked;
        whole.assign(entries(flags), heights);
        std::vector<std::vector<BlockEntry>> chunks;
        std::vector<std::vector<qreal>> chunkHeights;
        for (int i = 0; i < n; i += C) {
            const int end = qMin(n, i + C);
            chunks.push_back(entries(std::vector<quint8>(flags.begin() + i, flags.begin() + end)));
            chunkHeights.emplace_back(heights.begin() + i, heights.begin() + end);
        }
        chunked.assign(std::move(chunks), chunkHeights);
        for (BlockTable *table : {&whole, &chunked}) {
            if (n > 2) {
                // The end is edited first, while n - 2 still names the last two blocks. With n = C
                // + 1 these are C - 1 and C, on both sides of a chunk's edge. One block fewer here
                // and one more at the front leave the size at n.
                table->replace(n - 2, 2, entries({BlockEntry::Dirty}), {3});
                table->replace(0, 1, entries({0, 0}), {1, 2});
            }
        }
        ASSERT_EQ(chunked.size(), whole.size());
        for (const int i : {0, 1, whole.size() / 2, whole.size() - 1}) {
            // An empty table gives -1 for the last index, and a table of one block has no index 1.
            if (i >= 0 && i < whole.size())
                chunked.markLaidOut(i, 0);
        }
        for (int i = C / 3; i < whole.size() - C / 3; ++i)
            chunked.markLaidOut(i, 0); // clean stretches longer than a chunk
        // Gives the whole table the same clean blocks, so both must answer alike from here on.
        for (int i = 0; i < whole.size(); ++i) {
            if (!(chunked[i].flags & BlockEntry::Dirty))
                whole.markLaidOut(i, 0);
        }
        // Here next is the first dirty block at or after i, or the size when none is left; i runs
        // up to the size itself, which nextDirty() must accept too.
        for (int i = 0, next = 0; i <= whole.size(); ++i) {
            while (next < whole.size() && !(whole[next].flags & BlockEntry::Dirty))
                ++next;
            if (i > next)
                next = i;
            while (next < whole.size() && !(whole[next].flags & BlockEntry::Dirty))
                ++next;
            ASSERT_EQ(chunked.nextDirty(i), next) << i;
            ASSERT_EQ(whole.nextDirty(i), next) << i;
        }
        EXPECT_EQ(chunked.dirtyCount(), whole.dirtyCount());
        EXPECT_EQ(chunked.dirtyCount(), dirtyFlags(chunked));
        EXPECT_EQ(chunked.totalHeight(), whole.totalHeight());
        for (int i = 0; i < whole.size(); ++i) {
            ASSERT_EQ(chunked.top(i), whole.top(i)) << i;
            ASSERT_EQ(chunked[i].flags, whole[i].flags) << i;
            // Compared with the other table and not with i, since a block of no height is not the
            // one found at its own top.
            ASSERT_EQ(chunked.indexAt(whole.top(i)), whole.indexAt(whole.top(i))) << i;
        }
    }
}

// Across many chunks: edits that put in and take out items at the edges of chunks and across
// them, hidden (zero) stretches longer than a chunk, against a plain vector.
TEST(HeightIndex, FollowsAPlainSequenceThroughEditsAcrossChunks)
{
    std::mt19937 random(7);
    std::vector<qint64> model;
    HeightIndex index;
    // A failed ASSERT leaves only this lambda, not the test. Random strides of 1 to 97 keep the
    // repeated summing affordable.
    const auto check = [&](const char *step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(index.size(), int(model.size()));
        EXPECT_EQ(index.total(), std::accumulate(model.begin(), model.end(), qint64(0)));
        qint64 sum = 0;
        for (int i = 0; i < int(model.size()); i += 1 + int(random() % 97)) {
            sum = std::accumulate(model.begin(), model.begin() + i, qint64(0));
            ASSERT_EQ(index.offset(i), sum) << i;
            ASSERT_EQ(index.height(i), model[i]) << i;
            // The last unit inside an item must still lead to it; a hidden item has no such unit.
            if (model[i] > 0) {
                ASSERT_EQ(index.indexAt(sum + model[i] - 1), i) << i;
            }
        }
        EXPECT_EQ(index.offset(int(model.size())), index.total());
    };
    const auto replace = [&](int at, int count, std::vector<qint64> heights) {
        // The model is edited first because the heights are moved away into the index afterwards.
        model.erase(model.begin() + at, model.begin() + at + count);
        model.insert(model.begin() + at, heights.begin(), heights.end());
        index.replace(at, count, std::move(heights));
    };
    const auto heights = [&](int count, bool zeros) {
        std::vector<qint64> out(count);
        for (qint64 &h : out)
            h = zeros ? 0 : 1 + qint64(random() % 50);
        return out;
    };

    index.assign(heights(5000, false));
    model.clear();
    // The random heights went straight into the index, so the model starts from what it reads
    // back.
    for (int i = 0; i < 5000; ++i)
        model.push_back(index.height(i));
    check("assigned");
    replace(0, 0, heights(1, false));
    replace(int(model.size()), 0, heights(1, false));
    replace(ChunkedVector<qint64>::ChunkSize, 1, heights(2, false));
    check("at the edges");
    replace(1000, 0, heights(3000, true)); // a hidden stretch over several chunks
    // Takes out items 100 to 2599: 900 visible ones and the first 1600 hidden ones, leaving 1400
    // hidden after the new item.
    replace(100, 2500, heights(1, false)); // across chunks
    check("hidden stretch, and a cut across chunks");
    for (int n = 0; n < 300; ++n) {
        const int at = int(random() % (model.size() + 1));
        // At the very end nothing is left to remove, and the remainder would be a division by
        // zero. Elsewhere count stays below the number of items left.
        const int count = at == int(model.size()) ? 0 : int(random() % qMin<std::size_t>(3, model.size() - at));
        replace(at, count, heights(int(random() % 3), n % 10 == 0));
        // The model cannot run empty: 300 rounds remove at most two items each, from more than
        // 5000.
        const int i = int(random() % model.size());
        model[i] = n % 7 == 0 ? 0 : 5;
        index.set(i, model[i]);
    }
    check("Returns, joins and changes of height");
    EXPECT_EQ(index.indexAt(-1),
              int(std::find_if(model.begin(), model.end(), [](qint64 h) { return h; }) - model.begin()));
    // Counting from rend() gives the found index plus one, hence the - 1: for heights 5, 0 it is 1
    // - 1 = 0.
    EXPECT_EQ(index.indexAt(index.total() + 10),
              int(model.rend() - std::find_if(model.rbegin(), model.rend(), [](qint64 h) { return h; })) - 1);
    replace(0, int(model.size()) - 1, {});
    check("one left");
}

} // namespace
