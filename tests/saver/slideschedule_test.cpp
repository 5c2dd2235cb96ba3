/*
 * Tests the slide timing on its own: which list row is loaded at which tick, and how the interval
 * text is read. The helper plays one tick as load check, row advance and finish, with SaverState
 * carrying row and counter between ticks.
 */
#include "saver/slideschedule.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The rows loaded at each of `ticks` ticks (0 for a tick without a load).
std::vector<int> run(SaverState &state, int interval, int rows, int ticks)
{
    std::vector<int> loads;
    for (int t = 0; t < ticks; ++t) {
        int loaded = 0;
        if (slideschedule::loadDue(state)) {
            // Noted before advanceRow() moves on to the following row.
            loaded = state.SlideRow;
            slideschedule::advanceRow(state);
        }
        slideschedule::finishTick(state, interval, rows);
        loads.push_back(loaded);
    }
    return loads;
}

} // namespace

TEST(SlideSchedule, LoadsEveryIntervalPlusOneTicksAndWraps)
{
    SaverState state;
    InitSaverState(state);
    const std::vector<int> loads = run(state, 10, 3, 34);
    for (int t = 0; t < 34; ++t) {
        // Interval 10 gives a period of 11: rows 1, 2, 3 at ticks 0, 11, 22, then row 1 at 33.
        const int expected = t % 11 == 0 ? (t / 11) % 3 + 1 : 0;
        EXPECT_EQ(loads[static_cast<size_t>(t)], expected) << t;
    }
}

TEST(SlideSchedule, IntervalZeroLoadsEveryTick)
{
    SaverState state;
    InitSaverState(state);
    EXPECT_EQ(run(state, 0, 2, 5), (std::vector<int>{1, 2, 1, 2, 1}));
}

TEST(SlideSchedule, AShortenedListReadsTheOldRowOnceThenStartsAgain)
{
    SaverState state;
    InitSaverState(state);
    // The row is compared with the list length only after the load, so 5 is returned once.
    state.SlideRow = 5;
    EXPECT_EQ(run(state, 0, 2, 3), (std::vector<int>{5, 1, 2}));
}

TEST(SlideSchedule, IntervalFromTheSettingText)
{
    struct Case {
        const char *text;
        int interval;
    };
    // The whole text must be a number, blanks aside; "5s" falls back to 10.
    for (const Case &c : {Case{"10", 10}, Case{"0", 0}, Case{" 3 ", 3}, Case{"abc", 10}, Case{"", 10}, Case{"5s", 10}})
        EXPECT_EQ(slideschedule::interval(QString::fromLatin1(c.text)), c.interval) << c.text;
}
