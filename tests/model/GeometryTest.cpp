/*
 * Checks that cutting a rectangle to the unit square gives a finite result for overlapping,
 * reversed, outside and undefined input.
 */
#include "model/Geometry.h"

#include <gtest/gtest.h>
#include <limits>

using bastovin::RectD;

TEST(RectD, IntersectionIsAlwaysADefinedRectangle)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        RectD rect;
        RectD expected;
    };
    // In the first case the right edge 0.5 + 0.8 = 1.3 is cut to 1, leaving 0.5. A size of -0.25
    // from 0.5 covers 0.25 to 0.5. Missing the square on one axis empties both sizes, but the
    // other origin stays: y is still 0.5 for x = -5.
    const Case cases[] = {
        { { 0.5, 0.5, 0.8, 0.8 }, { 0.5, 0.5, 0.5, 0.5 } },
        { { 0.2, 0.1, 0.3, 0.4 }, { 0.2, 0.1, 0.3, 0.4 } },
        { { -0.5, -0.5, 1, 1 }, { 0, 0, 0.5, 0.5 } },
        { { 0.5, 0.5, -0.25, -0.25 }, { 0.25, 0.25, 0.25, 0.25 } }, // negative size reads backwards
        { { 2, 3, 1, 1 }, { 1, 1, 0, 0 } }, // wholly outside: empty, origin held inside the unit square
        { { -5, 0.5, 1, 1 }, { 0, 0.5, 0, 0 } },
        { { nan, 0, 1, 1 }, { 0, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        const RectD r = c.rect.intersected(RectD::unit());
        EXPECT_DOUBLE_EQ(r.x, c.expected.x) << c.rect.x << "," << c.rect.y;
        EXPECT_DOUBLE_EQ(r.y, c.expected.y) << c.rect.x << "," << c.rect.y;
        EXPECT_DOUBLE_EQ(r.w, c.expected.w) << c.rect.x << "," << c.rect.y;
        EXPECT_DOUBLE_EQ(r.h, c.expected.h) << c.rect.x << "," << c.rect.y;
        EXPECT_TRUE(r.isFinite());
    }
}
