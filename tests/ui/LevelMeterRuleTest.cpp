/*
 * Checks the arithmetic of a row of level bars on plain numbers, without a widget: a bar's colour
 * by its place, the level that lights it, and the whole percentage. isLit and litCount have to
 * agree on one threshold, the bar's midpoint.
 */
#include "ui/LevelMeterRule.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace bastovin::ui::levelmeter;

TEST(LevelMeterRule, ColoursByPlaceAlongTheRow)
{
    struct Case {
        int count, green, yellow, red;
    };
    for (const Case c : { Case { 24, 16, 5, 3 }, Case { 12, 8, 3, 1 }, Case { 20, 13, 4, 3 } }) {
        int green = 0, yellow = 0, red = 0;
        for (int i = 0; i < c.count; ++i) {
            switch (barColor(i, c.count)) {
            case BarColor::green:
                // The totals alone would also pass with the colours mixed up, so the order is
                // checked bar by bar.
                EXPECT_EQ(yellow + red, 0) << "green after another colour, bar " << i;
                ++green;
                break;
            case BarColor::yellow:
                EXPECT_EQ(red, 0) << "yellow after red, bar " << i;
                ++yellow;
                break;
            case BarColor::red:
                ++red;
                break;
            }
        }
        EXPECT_EQ(green, c.green) << c.count << " bars";
        EXPECT_EQ(yellow, c.yellow) << c.count << " bars";
        EXPECT_EQ(red, c.red) << c.count << " bars";
    }
}

// The fault mended: a level of exactly a bar's midpoint lights that bar, for every bar and
// every row length, including the ones where a single-precision threshold lands one step too
// high (bars 3, 12, 15, 18 and 21 of 24).
TEST(LevelMeterRule, ALevelAtABarsMidpointLightsThatBarAndNoMore)
{
    for (const int count : { 24, 12, 7, 100 }) {
        for (int i = 0; i < count; ++i) {
            const double midpoint = (i + 0.5) / count;
            EXPECT_TRUE(isLit(midpoint, i, count)) << "bar " << i << " of " << count;
            EXPECT_EQ(litCount(midpoint, count), i + 1) << "bar " << i << " of " << count;
            // The next double below must leave the bar dark, so the threshold is inclusive and
            // exact: bar 3 of 24 lights at 3.5 / 24.
            EXPECT_FALSE(isLit(std::nextafter(midpoint, 0.0), i, count)) << "bar " << i << " of " << count;
        }
    }
}

TEST(LevelMeterRule, LitCountsAtTheEnds)
{
    struct Case {
        double level;
        int count, lit;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 0.5 lies between the midpoints of bars 11 and 12 of 24, so bars 0 to 11 are lit. A row of
    // zero or fewer bars has none lit.
    for (const Case c :
        { Case { 0.0, 24, 0 }, Case { 1.0, 24, 24 }, Case { 0.5, 24, 12 }, Case { nan, 24, 0 },
            Case { -inf, 24, 0 }, Case { inf, 24, 24 }, Case { 1.0, 0, 0 }, Case { 0.5, -3, 0 } })
        EXPECT_EQ(litCount(c.level, c.count), c.lit) << c.level << " with " << c.count << " bars";
}

TEST(LevelMeterRule, PercentIsTruncatedTowardsZero)
{
    struct Case {
        double level;
        int percent;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 0.429 gives 42, not a rounded 43, and -0.005 gives 0, not -1. Infinity gives 0 here,
    // although it fills the row in litCount.
    for (const Case c : { Case { 0.429, 42 }, Case { 1.0, 100 }, Case { 0.0, 0 }, Case { -0.005, 0 },
             Case { nan, 0 }, Case { std::numeric_limits<double>::infinity(), 0 } })
        EXPECT_EQ(percentOf(c.level), c.percent) << c.level;
}
