#include "platform/text/heightestimate.h"

#include <QFont>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Before anything is laid out a line is as high as the font's and holds characters three
// quarters of a full-width one wide; once lines are learned, their height and fill count.
// Estimates are whole pixels.
TEST(HeightEstimate, FromTheFontUntilLinesAreLearned)
{
    const QFont font;
    const QFontMetricsF metrics(font);
    const qreal line = std::ceil(metrics.lineSpacing());
    const qreal perLine = 300 / qMax(qreal(1), metrics.horizontalAdvance(QChar(0x3042)) * 0.75);
    HeightEstimate estimate;
    estimate.reset(font);

    EXPECT_EQ(estimate.height(5000), line) << "lines that never wrap: one per paragraph";
    estimate.setWrapWidth(300);
    EXPECT_EQ(estimate.height(0), line);
    EXPECT_EQ(estimate.height(5000), std::round(std::ceil(5000 / perLine) * line));

    estimate.learn(120, 4, 66); // 30 characters a line, 16.5 pixels high
    EXPECT_EQ(estimate.lineHeight(), 16.5);
    EXPECT_EQ(estimate.height(30), 17);
    EXPECT_EQ(estimate.height(31), 33);
    EXPECT_EQ(estimate.height(90), 50);
    estimate.learn(500, 0, 0); // no lines: nothing learned
    EXPECT_EQ(estimate.height(90), 50);
    estimate.setWrapWidth(0);
    EXPECT_EQ(estimate.height(90), 17);

    estimate.reset(font);
    EXPECT_EQ(estimate.lineHeight(), line) << "a reset forgets what was learned";
}

// The estimates of what is not laid out are made again once, when enough lines have been seen.
TEST(HeightEstimate, RipeOnceEnoughLinesAreLearned)
{
    HeightEstimate estimate;
    estimate.reset(QFont());
    EXPECT_FALSE(estimate.takeRipe());
    estimate.learn(1000, 150, 2400);
    EXPECT_FALSE(estimate.takeRipe());
    estimate.learn(400, 50, 800);
    EXPECT_TRUE(estimate.takeRipe());
    EXPECT_FALSE(estimate.takeRipe());
    estimate.learn(400, 500, 800);
    EXPECT_FALSE(estimate.takeRipe()) << "once only";
    estimate.reset(QFont());
    estimate.learn(4000, 200, 3200);
    EXPECT_TRUE(estimate.takeRipe()) << "and once again after a reset";
}

} // namespace
