/*
 * Tests the functions that advance a SaverState in place, for a text crossing the panel and a
 * turning logo, together with the texts and font size they use. Most tests set state fields
 * directly, run a step and compare what it returns with what it leaves in the state for the next
 * step. One test puts SaverRules in front, in the order startTick, panel size, countTick, then
 * whichever steps are due.
 */
#include "saver/marquee.h"
#include "saver/saverrules.h"
#include "settings/documentsettings.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <vector>

namespace {

SaverState startState()
{
    SaverState state;
    state.TicksPerMinute = 60;
    InitSaverState(state);
    return state;
}

// Red is in the low byte and blue in the high one, the reverse of QRgb: kAqua is 0xFFFF00 and
// kOlive 0x008080.
constexpr int kRed = 255, kLime = 65280, kYellow = 65535, kAqua = 16776960, kOlive = 32896;

} // namespace

TEST(Marquee, CrossesThePanelFivePixelsATickAndRestartsAtTheRightEdge)
{
    SaverState state = startState();
    state.PanelWidth = 427;
    state.PanelHeight = 300;
    state.MarqueeX = -61; // the previous pass has just left
    std::vector<int> xs;
    for (int step = 0; step < 99; ++step)
        xs.push_back(advanceMarquee(state, QSize(60, 16), 2).x);
    ASSERT_EQ(xs.size(), 99u);
    // A restart places the text at the panel width and then takes the usual step, 427 - 5 = 422.
    // After 97 more steps it is at 422 - 485 = -63, where a label 60 wide is fully off.
    EXPECT_EQ(xs.front(), 422);
    for (size_t i = 1; i < 98; ++i)
        EXPECT_EQ(xs[i], xs[i - 1] - 5);
    EXPECT_EQ(xs[97], -63);
    EXPECT_EQ(xs[98], 422); // the 99th step restarts
}

TEST(Marquee, FirstTextAfterStartUpBeginsAtTheLeftEdge)
{
    SaverState state = startState();
    state.PanelWidth = 427;
    const MarqueePlacement first = advanceMarquee(state, QSize(60, 16), 2);
    // The start position is 0, not the right edge, so one step gives -5. Nothing restarts, so the
    // phase argument 2 is not stored and the colour does not move on.
    EXPECT_EQ(first.x, -5);
    EXPECT_EQ(state.Phase, 1);
    EXPECT_EQ(first.color, kRed);
    EXPECT_EQ(state.ColorIndex, 1);
}

TEST(Marquee, RestartingStepStillDrawsInTheOldColour)
{
    SaverState state = startState();
    state.PanelWidth = 100;
    state.ColorIndex = 5;
    state.MarqueeX = -100;
    const MarqueePlacement restart = advanceMarquee(state, QSize(60, 16), 3);
    EXPECT_EQ(restart.color, kOlive);
    // The last argument becomes the phase only when a step restarts. The colour is read before the
    // index moves on, so index 5 still draws olive and then wraps to 1.
    EXPECT_EQ(restart.x, 95);
    EXPECT_EQ(state.Phase, 3);
    EXPECT_EQ(state.ColorIndex, 1);
    EXPECT_EQ(advanceMarquee(state, QSize(60, 16), 3).color, kRed);

    // Indexes outside 1 to 5 draw as the first colour. Position 50 keeps the step clear of a
    // restart.
    for (int stray : {0, 6, -3}) {
        state.ColorIndex = stray;
        state.MarqueeX = 50;
        EXPECT_EQ(advanceMarquee(state, QSize(60, 16), 3).color, kRed) << stray;
    }
}

TEST(Marquee, CentresVerticallyRoundingEachHalfTowardZero)
{
    struct Case {
        int panel, label, y;
    };
    // Each half is cut before subtracting: 301 / 2 - 15 / 2 is 150 - 7 = 143, and a label taller
    // than its panel gives 5 - 12 = -7.
    const Case cases[] = {{300, 16, 142}, {301, 15, 143}, {10, 25, -7}, {0, 13, -6}};
    for (const Case &c : cases) {
        SaverState state = startState();
        state.PanelHeight = c.panel;
        EXPECT_EQ(advanceMarquee(state, QSize(40, c.label), 2).y, c.y) << c.panel << ' ' << c.label;
        EXPECT_EQ(state.MarqueeY, c.y);
    }
}

// The counting rules and the marquee together, as the tick runs them, with fixed label sizes. What
// a tick shows is the text of the last step it ran.
TEST(Marquee, ClockAndDatePassesTakeTheColoursInTurn)
{
    SaverState state = startState();
    DocumentSettings settings;
    settings.SaverOnOff = settings.SaverTimeMode = settings.SaverDateMode = true;
    state.IdleCount = 61;
    std::vector<std::pair<int, int>> passes; // element, colour
    // The tick limit ends the loop if the passes stop alternating.
    for (int t = 0; t < 400 && passes.size() < 7; ++t) {
        SaverRules rules(state, settings);
        ASSERT_TRUE(rules.startTick());
        state.PanelWidth = 100;
        state.PanelHeight = 50;
        ASSERT_TRUE(rules.countTick());
        std::pair<int, int> shown{0, 0};
        if (rules.clockDue())
            shown = {1, advanceMarquee(state, QSize(50, 16), 2).color};
        // Not an else: when the clock's step restarts, the date can fall due within the same tick,
        // and its text then replaces the clock's.
        if (rules.dateDue())
            shown = {2, advanceMarquee(state, QSize(70, 16), 3).color};
        ASSERT_NE(shown.first, 0) << "a tick without text at " << t;
        if (passes.empty() || passes.back().first != shown.first)
            passes.push_back(shown);
        else
            ASSERT_EQ(passes.back().second, shown.second) << "colour changed within a pass at " << t;
    }
    // Five colours over two alternating texts: the sixth pass wraps to red, which now falls to the
    // date.
    const std::vector<std::pair<int, int>> expected = {{1, kRed},   {2, kLime}, {1, kYellow}, {2, kAqua},
                                                       {1, kOlive}, {2, kRed},  {1, kLime}};
    EXPECT_EQ(passes, expected);
}

TEST(Logo, FramesRunThroughTheTurnOfTheCard)
{
    SaverState state = startState();
    std::vector<int> shown;
    for (int t = 0; t < 13; ++t)
        shown.push_back(advanceLogoFrame(state));
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 4, 3, 2, 1, 5, 6, 7, 6, 5, 1}));
    // Positions run from 1 to 12, so 13 is already stray. A stray one shows frame 1 and continues
    // at 2.
    for (int stray : {0, 13, -4, 99}) {
        state.LogoFrame = stray;
        EXPECT_EQ(advanceLogoFrame(state), 1);
        EXPECT_EQ(state.LogoFrame, 2);
    }
}

TEST(Logo, CentresRoundingEachHalfTowardZero)
{
    SaverState state = startState();
    state.PanelWidth = 427;
    state.PanelHeight = 253;
    EXPECT_EQ(centredOnPanel(state, QSize(46, 46)), QPoint(190, 103));
    EXPECT_EQ(centredOnPanel(state, QSize(45, 47)), QPoint(191, 103));
    state.PanelWidth = 20;
    EXPECT_EQ(centredOnPanel(state, QSize(46, 46)), QPoint(-13, 103));
}

TEST(MarqueeTexts, FormatsOfClockDateAndLogoTime)
{
    struct Case {
        QDateTime at;
        const char16_t *clock, *date, *time;
    };
    // Hours are padded with a space, minutes and seconds with a zero, month and day not at all.
    const Case cases[] = {
        {QDateTime(QDate(2026, 12, 16), QTime(9, 5, 7)), u" 9 時 05 分", u"2026 年 12 月 16 日", u" 9 時 05 分 07 秒"},
        {QDateTime(QDate(1998, 1, 5), QTime(23, 59, 0)), u"23 時 59 分", u"1998 年 1 月 5 日", u"23 時 59 分 00 秒"},
        {QDateTime(QDate(2000, 2, 29), QTime(0, 0, 59)), u" 0 時 00 分", u"2000 年 2 月 29 日", u" 0 時 00 分 59 秒"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(marqueeClockText(c.at), QString::fromUtf16(c.clock));
        EXPECT_EQ(marqueeDateText(c.at), QString::fromUtf16(c.date));
        EXPECT_EQ(logoTimeText(c.at), QString::fromUtf16(c.time));
    }
}

TEST(MarqueeTexts, FontSizeFieldsThatAreNoSizeKeepTheLabelsSize)
{
    struct Case {
        const char *field;
        std::optional<int> size;
    };
    // Usable sizes run from 1 to 1638. A larger number is cut to 1638, but one too big for an int
    // counts as no number. A dollar sign marks hexadecimal, so $10 is 16.
    const Case cases[] = {{"10", 10},
                          {" 12 ", 12},
                          {"1", 1},
                          {"1638", 1638},
                          {"$10", 16},
                          {"99999", 1638},
                          {"abc", std::nullopt},
                          {"", std::nullopt},
                          {"12pt", std::nullopt},
                          {"0", std::nullopt},
                          {"-3", std::nullopt},
                          {"99999999999", std::nullopt}};
    for (const Case &c : cases)
        EXPECT_EQ(marqueeFontSize(QString::fromLatin1(c.field)), c.size) << c.field;
}
