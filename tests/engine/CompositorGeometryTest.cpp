/*
 * Checks the arithmetic that decides where things land in a composed picture, without drawing a
 * pixel. Sizes, crops and layouts go in, and the rectangles, points or integers that come out are
 * compared with results worked out by hand. The values build on one another: a crop's size goes
 * into a placement, and a placement together with the crop's origin goes into the mapping of
 * screen points. The tests share no state, and a table row can be added without touching the
 * others.
 */
#include "engine/CompositorGeometry.h"

#include <gtest/gtest.h>
#include <limits>

using namespace bastovin;
using namespace bastovin::compositing;

namespace {

// The top cut is given in points and multiplied by ppp: 88 points at 2 pixels each take 176 rows
// off 982 and leave 806. An expected nullopt means that the source has nothing to crop.
struct CropCase {
    const char* name;
    int srcW, srcH;
    std::optional<RectD> custom;
    double cropTop, ppp;
    std::optional<QRect> expected;
};

TEST(CompositorGeometryTest, CropsTheSourceAsTheTableSays)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Custom crops are fractions of the source. For 333 × 201, 0.5 gives 166.5 and 100.5, which
    // round to 167 and 101, while 0.25 gives 83.25 and 50.25, which round to 83 and 50. The
    // 8-pixel minimum yields to a smaller source, and the origin moves back to 0 so that the crop
    // stays inside it.
    const CropCase cases[] = {
        { "top cut in pixels", 1512, 982, std::nullopt, 88, 2, QRect(0, 176, 1512, 806) },
        { "top cut beyond the frame keeps two rows", 1512, 982, std::nullopt, 5000, 2,
            QRect(0, 980, 1512, 2) },
        { "negative top cut", 640, 480, std::nullopt, -10, 2, QRect(0, 0, 640, 480) },
        { "custom crop clamped to what is left", 1000, 800, RectD { 0.9, 0.9, 0.5, 0.5 }, 0, 1,
            QRect(900, 720, 100, 80) },
        { "custom crop ignores the top cut", 1000, 800, RectD { 0, 0, 1, 1 }, 40, 2, QRect(0, 0, 1000, 800) },
        { "zero width becomes 8", 1000, 800, RectD { 0.2, 0.2, 0, 0.5 }, 0, 1, QRect(200, 160, 8, 400) },
        { "odd sizes round half away from zero", 333, 201, RectD { 0.5, 0.5, 0.25, 0.25 }, 0, 1,
            QRect(167, 101, 83, 50) },
        { "a 4 x 4 source stays inside", 4, 4, RectD { 0.5, 0.5, 0.5, 0.5 }, 0, 1, QRect(0, 0, 4, 4) },
        { "a 2 x 2 source with a custom crop", 2, 2, RectD { 0.9, 0.1, 0.1, 0.1 }, 0, 1, QRect(0, 0, 2, 2) },
        { "a 2 x 2 source with a top cut", 2, 2, std::nullopt, 5, 1, QRect(0, 0, 2, 2) },
        { "a one-row source", 7, 1, std::nullopt, 0, 1, QRect(0, 0, 7, 1) },
        { "a crop that is not a number", 100, 100, RectD { nan, nan, nan, nan }, 0, 1, QRect(0, 0, 8, 8) },
        { "an empty source", 0, 0, std::nullopt, 0, 1, std::nullopt },
        { "an empty source with a crop", 0, 10, RectD { 0, 0, 1, 1 }, 0, 1, std::nullopt },
    };
    for (const CropCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cropRect(c.srcW, c.srcH, c.custom, c.cropTop, c.ppp), c.expected);
    }
}

// When resample is false the image keeps the crop's own size, so it may be larger than the content
// by a pixel.
struct PlaceCase {
    QSize crop;
    RectD content;
    bool resample;
    QRect image;
};

TEST(CompositorGeometryTest, FitsAndCentresOnWholePixels)
{
    // The smaller of the two ratios wins. For 333 × 201 into 641 × 401 that is 641 / 333 = 1.925,
    // so the height is 387 and the 14 spare rows put the top at 57 + 7 = 64.
    const PlaceCase cases[] = {
        // Same size: copied 1:1.
        { { 1920, 1080 }, { 0, 0, 1920, 1080 }, false, { 0, 0, 1920, 1080 } },
        // Square into 16:9: 1080 × 1080 with 420-pixel bands.
        { { 1000, 1000 }, { 0, 0, 1920, 1080 }, true, { 420, 0, 1080, 1080 } },
        // Within 0.1 % of 1: not resampled, one column is cut instead.
        { { 1921, 1080 }, { 0, 0, 1920, 1080 }, false, { 0, 0, 1921, 1080 } },
        // Odd crop into an odd content at an odd place.
        { { 333, 201 }, { 101, 57, 641, 401 }, true, { 101, 64, 641, 387 } },
        // Tall and narrow.
        { { 100, 1000 }, { 0, 0, 1920, 1080 }, true, { 906, 0, 108, 1080 } },
        // The 8-pixel minimum crop.
        { { 8, 8 }, { 60, 68, 200, 122 }, true, { 99, 68, 122, 122 } },
        // Shrunk into a card under a title bar.
        { { 2880, 1800 }, { 154, 112, 1613, 907 }, true, { 235, 112, 1451, 907 } },
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.crop.width() << "x" << c.crop.height());
        const Placement p = place(c.crop, c.content);
        EXPECT_EQ(p.resample, c.resample);
        EXPECT_EQ(p.image, c.image);
    }
    EXPECT_NEAR(place({ 1000, 1000 }, { 0, 0, 1920, 1080 }).scale, 1.08, 1e-12);
}

TEST(CompositorGeometryTest, ContentIsTheCardLessItsTitleBar)
{
    FrameLayout layout;
    layout.canvas = { 480, 300 };
    layout.card = { 41, 29, 399, 241 };
    layout.titleBarHeight = 28;
    const RectD content = contentRect(layout);
    EXPECT_EQ(content, (RectD { 41, 57, 399, 213 }));
    EXPECT_EQ(contentPixels(layout), QRect(41, 57, 399, 213));

    // A card that sticks out of the canvas is cut to it.
    layout.card = { -10, 0, 500, 300 };
    // With the bar gone the content is the whole card, whose columns -10 to 490 are cut to 0 to
    // 480.
    layout.titleBarHeight = 0;
    EXPECT_EQ(contentPixels(layout), QRect(0, 0, 480, 300));
}

TEST(CompositorGeometryTest, MapsScreenPointsThroughCropAndFit)
{
    // A 1000 × 500 point window captured at 2 pixels per point, its top 50 points cut, shrunk by
    // half into a 1000 × 450 content.
    PointMapping m;
    m.windowFrame = { 10, 20, 1000, 500 };
    m.source = { 2000, 1000 };
    m.cropOrigin = { 0, 100 };
    m.placement = place({ 2000, 900 }, { 0, 0, 1000, 450 });
    // Two source pixels per point, halved by the placement, give one canvas pixel per point. The
    // point (510, 70) is then 500 right and 50 down in the window, which is source pixel (1000,
    // 100), (1000, 0) after the crop and (500, 0) on the canvas.
    EXPECT_DOUBLE_EQ(m.pointScale(), 1.0);
    EXPECT_EQ(m.map({ 510, 70 }), QPointF(500, 0));
    EXPECT_EQ(m.map({ 10, 520 }), QPointF(0, 450));
    // The test is against the whole window with its edges included, so a point in the cut-off top
    // still counts as inside.
    EXPECT_TRUE(m.contains({ 10, 20 }));
    EXPECT_TRUE(m.contains({ 1010, 520 }));
    EXPECT_FALSE(m.contains({ 1010.01, 20 }));
    EXPECT_FALSE(m.contains({ 9.99, 100 }));
}

struct BubbleCase {
    WebcamCorner corner;
    WebcamSize size;
    RectD content;
    double canvasHeight;
    RectD expected;
};

TEST(CompositorGeometryTest, PlacesTheWebcamBubbleInItsCorner)
{
    const RectD content { 100, 50, 1000, 600 };
    // For a 600-high content the large bubble is 180 wide with a margin of 18: x = 1100 - 18 - 180
    // = 902 and y = 650 - 18 - 180 = 452.
    const BubbleCase cases[] = {
        { WebcamCorner::bottomRight, WebcamSize::large, content, 700, { 902, 452, 180, 180 } },
        { WebcamCorner::topLeft, WebcamSize::large, content, 700, { 118, 68, 180, 180 } },
        { WebcamCorner::topRight, WebcamSize::small, content, 700, { 986, 68, 96, 96 } },
        { WebcamCorner::bottomLeft, WebcamSize::medium, content, 700, { 118, 500, 132, 132 } },
        // A margin of 13.5: x rounds up, while the rows round from the bottom edge.
        { WebcamCorner::topLeft, WebcamSize::medium, { 0, 0, 1000, 450 }, 450, { 14, 13, 99, 99 } },
        // A narrow content: the bubble is sized from its height and hangs out to the left.
        { WebcamCorner::bottomRight, WebcamSize::large, { 96, 0, 8, 400 }, 400, { -16, 280, 120, 120 } },
    };
    for (const BubbleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.corner) << "/" << int(c.size));
        EXPECT_EQ(webcamBubble(c.content, c.canvasHeight, c.corner, c.size), c.expected);
    }
}

TEST(CompositorGeometryTest, RoundsHalfAwayFromZeroAndHoldsBadNumbers)
{
    EXPECT_EQ(roundToInt(2.5), 3);
    EXPECT_EQ(roundToInt(-2.5), -3);
    // Converting NaN or an out-of-range double to int is undefined in C++, so these inputs need
    // fixed results: zero, or the nearest end of the int range.
    EXPECT_EQ(roundToInt(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(roundToInt(1e300), std::numeric_limits<int>::max());
    EXPECT_EQ(roundToInt(-1e300), std::numeric_limits<int>::min());
}

} // namespace
