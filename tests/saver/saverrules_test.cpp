/*
 * Checks the rules that decide, without any widget, when the saver panel appears and which display
 * step is due. All that lasts is held in SaverState and DocumentSettings; a SaverRules object can
 * be made anew for each tick, as the fixture does. A tick first settles the text phase and then
 * counts idle time, and the panel shows once the count has passed the minutes in SaverTime. User
 * activity goes through the same count and normally sets it back to zero.
 */
#include "saver/saverrules.h"
#include "settings/documentsettings.h"

#include <gtest/gtest.h>

namespace {

// With 60 ticks to the minute, SaverTime "1" gives a threshold of 60. Text mode is switched on,
// because no tick is counted without a mode.
struct Idle : ::testing::Test {
    Idle()
    {
        state.TicksPerMinute = 60;
        InitSaverState(state);
        settings.SaverOnOff = true;
    }

    // The counting part of one tick; true when the panel shows.
    bool tick()
    {
        SaverRules rules(state, settings);
        // startTick() has to come first, as it brings the phase into range; countTick() runs only
        // if it returned true.
        return rules.startTick() && rules.countTick();
    }

    SaverState state;
    DocumentSettings settings;
};

} // namespace

TEST_F(Idle, PanelShowsAtTheTickAfterTheIdleMinutes)
{
    settings.SaverTime = QStringLiteral("1");
    // The count must exceed the threshold, not just reach it: tick 60 still hides the panel and
    // tick 61 shows it, as does the one after.
    for (int t = 1; t <= 60; ++t)
        ASSERT_FALSE(tick()) << t;
    EXPECT_TRUE(tick());
    EXPECT_EQ(state.IdleCount, 61);
    EXPECT_TRUE(tick());

    InitSaverState(state);
    // Set by hand, so the second part starts from zero whatever InitSaverState does with the
    // count.
    state.IdleCount = 0;
    settings.SaverTime = QStringLiteral(" 2 minutes"); // leading number
    for (int t = 1; t <= 120; ++t)
        ASSERT_FALSE(tick()) << t;
    EXPECT_TRUE(tick());
}

TEST_F(Idle, EveryModeCounts)
{
    for (bool DocumentSettings::*mode :
         {&DocumentSettings::SaverOnOff, &DocumentSettings::Sraid, &DocumentSettings::Motion}) {
        // One mode at a time, so each of the three must be enough on its own. SaverTime is left at
        // its default, for which a count of 61 shows the panel.
        settings.SaverOnOff = settings.Sraid = settings.Motion = false;
        settings.*mode = true;
        state.IdleCount = 60;
        EXPECT_TRUE(tick());
        EXPECT_EQ(state.IdleCount, 61);
    }
}

TEST_F(Idle, NoIdleTimeNeverCounts)
{
    // "-1" only comes from a hand-edited file; it must not bring the panel back every second.
    for (const char *text : {"0", "", "abc", " x1", "-1", "-0"}) {
        settings.SaverTime = QString::fromLatin1(text);
        state.IdleCount = 7;
        for (int t = 0; t < 200; ++t)
            ASSERT_FALSE(tick()) << text;
        EXPECT_EQ(state.IdleCount, 7) << text;
    }
}

TEST_F(Idle, NoModeLeavesTheCountAndCountingResumesWhenOneIsOn)
{
    settings.SaverOnOff = false;
    state.IdleCount = 42;
    // Out of range on purpose, to show that the phase is put right although nothing is counted.
    state.Phase = 9;
    EXPECT_FALSE(tick());
    EXPECT_EQ(state.IdleCount, 42);
    EXPECT_EQ(state.Phase, 1); // step 1 runs even so
    settings.Motion = true;
    EXPECT_FALSE(tick());
    EXPECT_EQ(state.IdleCount, 43);
}

TEST_F(Idle, ActivityKeepsTheTickThatShowedThePanelAndEndsAnyOther)
{
    settings.SaverTime = QStringLiteral("1");
    struct Case {
        int idle;
        bool ends;
        int idleAfter;
    };
    // Only 61, one past the threshold, is the tick that brought the panel up, and activity there
    // changes nothing. From 62 on the panel has been up for longer and activity ends it.
    const Case cases[] = {{0, true, 0}, {30, true, 0}, {60, true, 0}, {61, false, 61}, {62, true, 0}, {500, true, 0}};
    for (const Case &c : cases) {
        state.IdleCount = c.idle;
        // Any value other than 0 shows whether the slide counter was reset along with the idle
        // count.
        state.SlideTick = 4;
        EXPECT_EQ(SaverRules(state, settings).noteUserActivity(), c.ends) << c.idle;
        EXPECT_EQ(state.IdleCount, c.idleAfter) << c.idle;
        EXPECT_EQ(state.SlideTick, c.ends ? 0 : 4) << c.idle;
    }
    // The threshold follows SaverTime at the moment of the activity.
    settings.SaverTime = QStringLiteral("2");
    state.IdleCount = 121;
    EXPECT_FALSE(SaverRules(state, settings).noteUserActivity());
}

TEST_F(Idle, SwitchedOffElementsAreSkippedOnceEachInOrder)
{
    struct Case {
        int phase;
        bool time, date, word;
        int after;
    };
    // Phases 1, 2 and 3 stand for time, date and word, and each is tested once in that order.
    // Phase 2 with only the time on goes 2, 3, 1. Phase 3 with only the date on ends at 1,
    // although the time is off, because that test is already over. 0 and 4 are taken as 1 first.
    const Case cases[] = {
        {1, true, true, true, 1},    {1, false, true, true, 2},  {1, false, false, true, 3},
        {1, false, false, false, 1}, // wraps to 1 and is not tested again
        {2, true, false, false, 1},  {2, false, true, false, 2}, {3, true, true, false, 1},
        {3, false, true, false, 1},  {0, false, true, false, 2}, {4, false, false, true, 3},
    };
    for (const Case &c : cases) {
        state.Phase = c.phase;
        settings.SaverTimeMode = c.time;
        settings.SaverDateMode = c.date;
        settings.SaverWordMode = c.word;
        tick();
        EXPECT_EQ(state.Phase, c.after) << c.phase << c.time << c.date << c.word;
    }
}

TEST_F(Idle, DisplayStepsFollowTheirFlags)
{
    // One object serves the whole test although the settings change under it, so the rules must
    // read the record anew at every question.
    SaverRules rules(state, settings);
    settings.SaverTimeMode = settings.SaverDateMode = settings.SaverWordMode = true;
    for (int phase = 1; phase <= 3; ++phase) {
        state.Phase = phase;
        EXPECT_EQ(rules.clockDue(), phase == 1);
        EXPECT_EQ(rules.dateDue(), phase == 2);
        EXPECT_EQ(rules.mottoDue(), phase == 3);
        EXPECT_FALSE(rules.logoDue());
    }
    settings.SaverOnOff = false; // a text element alone shows nothing
    state.Phase = 1;
    EXPECT_FALSE(rules.clockDue());

    // Assigned in place, so the rules object above keeps looking at the same record.
    settings = DocumentSettings();
    settings.SaverOnOff = true;
    // The logo is what remains when text mode is on and no other element or graphic mode is
    // chosen; each flag in the loop suppresses it.
    EXPECT_TRUE(rules.logoDue());
    for (bool DocumentSettings::*flag :
         {&DocumentSettings::Sraid, &DocumentSettings::Motion, &DocumentSettings::SaverTimeMode,
          &DocumentSettings::SaverDateMode, &DocumentSettings::SaverWordMode}) {
        settings.*flag = true;
        EXPECT_FALSE(rules.logoDue());
        settings.*flag = false;
    }
    settings.Sraid = true;
    EXPECT_TRUE(rules.slideDue());
    EXPECT_FALSE(rules.animationDue());
    // Animation is due even while the slide flag is still set.
    settings.Motion = true;
    EXPECT_TRUE(rules.animationDue());
}
