#include "platform/text/blocktable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<BlockEntry> entries(const std::vector<quint8> &flags)
{
    std::vector<BlockEntry> out(flags.size());
    for (std::size_t i = 0; i < flags.size(); ++i)
        out[i].flags = flags[i];
    return out;
}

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

    table.markDirty(1);
    table.markDirty(1);
    table.markLaidOut(0, BlockEntry::Estimated);
    table.markLaidOut(4, BlockEntry::Estimated); // was not dirty
    EXPECT_EQ(table.dirtyCount(), dirtyFlags(table));

    // Blocks 1 to 3 become four, one of them moved over from the old ones.
    std::vector<BlockEntry> fresh = entries({Dirty, 0, Dirty});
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

} // namespace
