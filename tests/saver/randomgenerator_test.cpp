#include "saver/randomgenerator.h"

#include <gtest/gtest.h>

#include <vector>

TEST(RandomGenerator, ShortDrawsFromTheStartState)
{
    RandomGenerator random;
    std::vector<int> draws;
    for (int i = 0; i < 4; ++i)
        draws.push_back(random.shortDraw());
    EXPECT_EQ(draws, (std::vector<int>{346, 130, 10982, 1090}));
    EXPECT_EQ(random.state() >> 32, 0u); // the short draw leaves the high word alone
}

TEST(RandomGenerator, LongDrawMovesTheWholeState)
{
    RandomGenerator random;
    const int discarded = random.longDraw();
    EXPECT_EQ(discarded, 0x15A); // 1 × m + 1: the high word of m
    EXPECT_EQ(random.state(), 0x0000015A00004E36ull);
    EXPECT_EQ(random.shortDraw(), 19680);
    EXPECT_EQ(random.shortDraw(), 7772);
}

TEST(RandomGenerator, DrawsStayInTheirRanges)
{
    RandomGenerator random;
    for (int i = 0; i < 10000; ++i) {
        const int s = random.shortDraw();
        ASSERT_GE(s, 0);
        ASSERT_LE(s, 32767);
        ASSERT_GE(random.longDraw(), 0);
    }
}

TEST(RandomGenerator, OneGeneratorPerProcess)
{
    EXPECT_EQ(&RandomGenerator::process(), &RandomGenerator::process());
}

TEST(Wander, FirstMoveDependsOnWhetherTheSecondIsZero)
{
    struct Case {
        int second;
        QPoint to;
    };
    for (const Case &c : {Case{7, QPoint(49, 13)}, Case{59, QPoint(49, 13)}, Case{0, QPoint(30, 6)}}) {
        RandomGenerator random;
        EXPECT_EQ(wander(QPoint(40, 16), QSize(46, 46), QSize(427, 253), c.second, random), c.to) << c.second;
    }
}

TEST(Wander, WrapsAroundThePanelEdges)
{
    const int width = 427;
    struct Case {
        int before, draw, extent, after;
    };
    const Case cases[] = {
        {-40, 0, 46, width - 50},       // -50 is wholly off the left edge
        {-36, 0, 46, -46},              // -46 is still touching it
        {width - 7, 20000, 46, -43},    // width + 3 is past the right edge
        {width - 10, 20000, 46, width}, // exactly at the edge stays
        {100, 32767, 46, 122},          // the largest step
        {100, 0, 46, 90},               // the smallest step
        {-500, 0, 480, -83},            // a picture wider than the panel comes back partly off
        {0, 0, 0, width - 10},          // an empty picture is off as soon as it is left of 0
    };
    for (const Case &c : cases)
        EXPECT_EQ(wanderCoordinate(c.before, c.draw, c.extent, width), c.after) << c.before << ' ' << c.draw;
    // Far outside (a panel that shrank a lot) comes back one panel at a time, without overflow.
    EXPECT_EQ(wanderCoordinate(2147483000, 32767, 46, 10), 2147483000 + 22 - 10 - 46);
    EXPECT_EQ(wanderCoordinate(-2147483000, 0, 46, 10), -2147483000 - 10 + 10);
}
