/*
 * Runs a LayoutScheduler on the real event loop over a fake Work whose blocks grow when laid out.
 * The scheduler asks the fake for blocks and anchors and calls layOut(), which records the order
 * and reports the growth back through laidOut(). The test then reads that order, the signals and
 * the final viewport.
 */
#include "platform/text/layoutscheduler.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Blocks of an estimated 10 pixels that turn out 25 high when laid out.
class GrowingBlocks final : public LayoutScheduler::Work {
public:
    explicit GrowingBlocks(int count) : heights(count, 10), dirty(count, true) {}

    int blockCount() const override { return int(heights.size()); }
    int dirtyCount() const override { return int(std::count(dirty.begin(), dirty.end(), true)); }
    bool isDirty(int index) const override { return dirty[index]; }
    int blockAt(qreal y) const override
    {
        int index = 0;
        // Finds the last block whose top is at or above y; a place above the first block gives 0.
        while (index + 1 < blockCount() && top(index + 1) <= y)
            ++index;
        return index;
    }
    LayoutScheduler::Anchor anchorAt(const QPointF &point) const override { return {blockAt(point.y()), -1}; }
    QPointF anchorPlace(const LayoutScheduler::Anchor &anchor) const override
    {
        return {scheduler->viewport().left(), top(anchor.block)};
    }
    void prepareStep() override {}
    bool layOut(int index, const QDeadlineTimer &) override
    {
        order.push_back(index);
        const qreal before = heights[index];
        heights[index] = 25;
        dirty[index] = false;
        // Growth is reported only from within a step. The block's own top is unaffected by its new
        // height, so it can be read after the change.
        if (scheduler->isStepping())
            scheduler->laidOut(top(index), qMax(before, heights[index]), before != heights[index]);
        return true;
    }
    bool updateDue() const override { return false; }
    void noteUpdate(const QRectF &) override {}
    void flush() override {}

    qreal top(int index) const
    {
        qreal y = 0;
        for (int i = 0; i < index; ++i)
            y += heights[i];
        return y;
    }

    // Set after construction, since the scheduler's constructor needs the blocks first; it must be
    // set before anchorPlace() or layOut() runs.
    LayoutScheduler *scheduler = nullptr;
    std::vector<qreal> heights;
    std::vector<bool> dirty;
    std::vector<int> order;
};

// The steps begin with the block at the view's top and go round to the start; the view follows
// what it showed while the blocks above it grow, and the scheduler says when all is done.
TEST(LayoutScheduler, WhatIsShownFirstAndTheViewKeptStill)
{
    GrowingBlocks blocks(300);
    LayoutScheduler scheduler(blocks);
    blocks.scheduler = &scheduler;
    QSignalSpy moved(&scheduler, &LayoutScheduler::anchorMoved);
    QSignalSpy settled(&scheduler, &LayoutScheduler::settled);
    scheduler.setViewport(QRectF(7, 1004, 400, 300)); // 4 pixels into block 100

    scheduler.start();
    EXPECT_TRUE(scheduler.isRunning());
    ASSERT_TRUE(settled.wait(20000));
    EXPECT_FALSE(scheduler.isRunning());
    EXPECT_EQ(settled.count(), 1);
    ASSERT_EQ(blocks.order.size(), 300u);
    EXPECT_EQ(blocks.order.front(), 100);
    // Blocks 100 to 299 fill the first 200 places of the order.
    EXPECT_EQ(blocks.order[200], 0) << "after the last block, round to the first";
    ASSERT_GE(moved.count(), 1);
    // The 100 blocks above grew from 10 to 25, so the top goes from 1004 to 2504, still 4 pixels
    // into block 100.
    EXPECT_EQ(moved.last().at(0).toPointF(), QPointF(7, 100 * 25 + 4));
    EXPECT_EQ(scheduler.viewport().topLeft(), QPointF(7, 100 * 25 + 4));
}

} // namespace
