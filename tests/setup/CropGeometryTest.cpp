// The crop box's arithmetic: drawing, moving and resizing with their snaps and minimum, the
// presets, the size label and the editor's fit.
#include "setup/CropGeometry.h"

#include <gtest/gtest.h>
#include <limits>

using namespace bastovin;
using namespace bastovin::setup;
using namespace bastovin::setup::cropbox;

namespace {

constexpr double tolerance = 1e-9;
const QSizeF overlay(1000, 1000);

::testing::AssertionResult sameRect(const RectD& actual, const RectD& expected, double within = tolerance)
{
    if (std::abs(actual.x - expected.x) <= within && std::abs(actual.y - expected.y) <= within
        && std::abs(actual.w - expected.w) <= within && std::abs(actual.h - expected.h) <= within)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.w << ", "
                                         << actual.h << ") instead of (" << expected.x << ", " << expected.y
                                         << ", " << expected.w << ", " << expected.h << ")";
}

TEST(CropGeometry, SnapsWithinTheBandOfEachEdge)
{
    EXPECT_EQ(snap(0.0079), 0);
    EXPECT_EQ(snap(0.008), 0.008);
    EXPECT_EQ(snap(0.5), 0.5);
    EXPECT_EQ(snap(0.992), 0.992);
    EXPECT_EQ(snap(0.9921), 1);
}

struct DrawCase {
    const char* what;
    QPointF from;
    QPointF to;
    RectD expected;
};

TEST(CropGeometry, DrawsBoxesClampedSnappedAndAtLeastTheMinimum)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const DrawCase cases[] = {
        { "a forward drag", { 100, 200 }, { 600, 700 }, { 0.1, 0.2, 0.5, 0.5 } },
        { "the same drag backwards", { 600, 700 }, { 100, 200 }, { 0.1, 0.2, 0.5, 0.5 } },
        { "right to left, top to bottom", { 600, 200 }, { 100, 700 }, { 0.1, 0.2, 0.5, 0.5 } },
        { "a short drag: the minimum at its top-left point", { 300, 400 }, { 305, 403 }, { 0.3, 0.4, 0.05, 0.05 } },
        { "a start at 0.98: the minimum cut by the edge", { 980, 500 }, { 985, 505 }, { 0.98, 0.5, 0.02, 0.05 } },
        { "past the window: clamped", { -50, -80 }, { 1200, 1500 }, { 0, 0, 1, 1 } },
        { "within the band of every edge: flush", { 5, 7 }, { 995, 993 }, { 0, 0, 1, 1 } },
        { "a point that is not a number counts as 0", { nan, 500 }, { 400, nan }, { 0, 0, 0.4, 0.5 } },
        // Begun in the last sliver: the snap gives 1, the minimum would lie outside the window.
        { "wholly in the right-hand sliver", { 995, 300 }, { 999, 306 }, { 0.95, 0.3, 0.05, 0.05 } },
        { "wholly in the bottom sliver", { 300, 995 }, { 306, 999 }, { 0.3, 0.95, 0.05, 0.05 } },
        { "in the bottom-right corner's sliver", { 994, 994 }, { 1000, 1000 }, { 0.95, 0.95, 0.05, 0.05 } },
    };
    for (const DrawCase& c : cases) {
        const RectD box = drawRect(c.from, c.to, overlay, minimumBox);
        EXPECT_TRUE(sameRect(box, c.expected)) << c.what;
        EXPECT_FALSE(box.isEmpty()) << c.what;
    }
}

TEST(CropGeometry, NoDrawnBoxIsEverEmptyOrOutsideTheWindow)
{
    for (int x = 940; x <= 1010; x += 2)
        for (int y : { 0, 500, 991, 993, 997, 1000, 1010 })
            for (const QPointF& d : { QPointF(1, 1), QPointF(4, 0), QPointF(-3, 5), QPointF(9, 9) }) {
                const RectD box = drawRect(QPointF(x, y), QPointF(x, y) + d, overlay, minimumBox);
                ASSERT_FALSE(box.isEmpty()) << x << "," << y;
                EXPECT_GE(box.minX(), 0);
                EXPECT_GE(box.minY(), 0);
                EXPECT_LE(box.maxX(), 1 + tolerance);
                EXPECT_LE(box.maxY(), 1 + tolerance);
            }
}

TEST(CropGeometry, MovesWithinTheWindowWithoutChangingSize)
{
    const RectD start { 0.2, 0.3, 0.4, 0.5 };
    EXPECT_TRUE(sameRect(moveRect(start, { 100, -100 }, overlay), { 0.3, 0.2, 0.4, 0.5 }));
    // Past every edge: stopped at the edge, the same size.
    EXPECT_TRUE(sameRect(moveRect(start, { -900, -900 }, overlay), { 0, 0, 0.4, 0.5 }));
    EXPECT_TRUE(sameRect(moveRect(start, { 900, 900 }, overlay), { 0.6, 0.5, 0.4, 0.5 }));
    // Within the band of an edge: flush with it.
    EXPECT_TRUE(sameRect(moveRect(start, { -195, 0 }, overlay), { 0, 0.3, 0.4, 0.5 }));
    EXPECT_TRUE(sameRect(moveRect(start, { 395, 195 }, overlay), { 0.6, 0.5, 0.4, 0.5 }));
}

struct ResizeCase {
    const char* what;
    CropHandle handle;
    QPointF by;
    RectD expected;
};

TEST(CropGeometry, ResizesTheHandlesEdgesWithinTheWindow)
{
    const RectD start { 0.2, 0.3, 0.4, 0.5 };
    const ResizeCase cases[] = {
        { "bottom-right outwards", CropHandle::br, { 100, 100 }, { 0.2, 0.3, 0.5, 0.6 } },
        { "top only moves the top", CropHandle::t, { 300, 100 }, { 0.2, 0.4, 0.4, 0.4 } },
        { "left past the right edge: the minimum from it", CropHandle::l, { 900, 0 }, { 0.55, 0.3, 0.05, 0.5 } },
        { "top above the window: 0", CropHandle::t, { 0, -900 }, { 0.2, 0, 0.4, 0.8 } },
        { "right within the band: flush", CropHandle::r, { 395, 0 }, { 0.2, 0.3, 0.8, 0.5 } },
        { "top-left within the band: flush", CropHandle::tl, { -195, -296 }, { 0, 0, 0.6, 0.8 } },
        { "bottom above the window: the minimum at the top", CropHandle::b, { 0, -900 }, { 0.2, 0, 0.4, 0.05 } },
    };
    for (const ResizeCase& c : cases)
        EXPECT_TRUE(sameRect(resizeRect(start, c.handle, c.by, overlay, minimumBox), c.expected)) << c.what;
}

TEST(CropGeometry, HitsTheTopmostHandleThenTheBoxThenTheBackground)
{
    const QRectF box(100, 100, 200, 100);
    // The last drawn handle lies on top: with a box too small to separate them, l wins over tl.
    const QRectF tiny(100, 100, 10, 10);
    EXPECT_EQ(hitTest({ 100, 105 }, tiny, true), (CropHit { CropPart::handle, CropHandle::l }));
    // Within the hit circle (16.5 points) of a corner, even outside the box.
    EXPECT_EQ(hitTest({ 310, 210 }, box, true), (CropHit { CropPart::handle, CropHandle::br }));
    EXPECT_EQ(hitTest({ 200, 150 }, box, true).part, CropPart::box);
    EXPECT_EQ(hitTest({ 320, 220 }, box, true).part, CropPart::background);
    // With the hint shown there is neither box nor handles.
    EXPECT_EQ(hitTest({ 100, 100 }, box, false).part, CropPart::background);
}

TEST(CropGeometry, TellsTheFullBoxByTheOverlaysLooserTest)
{
    EXPECT_TRUE(isOverlayFull({ 0.002, 0.002, 0.995, 0.995 }));
    EXPECT_FALSE(isOverlayFull({ 0.003, 0, 1, 1 }));
    EXPECT_FALSE(isOverlayFull({ 0, 0, 1, 0.994 }));
    // A selection starts from the crop in force, or exactly the unit square when that counts as
    // the full window (a one-point toolbar cut on an 800-point window).
    EXPECT_EQ(startingRect({ 0, 0.00125, 1, 0.99875 }), RectD::unit());
    EXPECT_EQ(startingRect({ 0.1, 0.1, 0.5, 0.5 }), (RectD { 0.1, 0.1, 0.5, 0.5 }));
}

TEST(CropGeometry, LabelsTheBoxInWindowPointsAboveOrInsideIt)
{
    EXPECT_EQ(sizeLabelText({ 0.1, 0.1, 0.5, 0.25 }, { 1200, 800 }), QStringLiteral("600 × 200"));
    EXPECT_EQ(sizeLabelText({ 0, 0, 0.3333, 0.3333 }, { 100, 100 }), QStringLiteral("33 × 33"));
    const QSizeF size(1200, 800);
    EXPECT_EQ(sizeLabelCenter(QRectF(300, 100, 200, 100), size), QPointF(400, 82));
    EXPECT_EQ(sizeLabelCenter(QRectF(300, 34, 200, 100), size), QPointF(400, 56));
    // Kept 60 points from the sides.
    EXPECT_EQ(sizeLabelCenter(QRectF(0, 100, 20, 100), size).x(), 60);
    EXPECT_EQ(sizeLabelCenter(QRectF(1180, 100, 20, 100), size).x(), 1140);
}

TEST(CropGeometry, FitsThePictureIntoTheCanvas)
{
    EXPECT_EQ(canvasFit({ 720, 420 }, { 1600, 1000 }), QRectF(40, 10, 640, 400));
    // A window with no size counts as one point each way, so nothing divides by zero.
    const QRectF degenerate = canvasFit({ 120, 120 }, { 0, 0 });
    EXPECT_EQ(degenerate, QRectF(10, 10, 100, 100));
}

TEST(CropGeometry, AspectPresetsFillNinetyPercentAroundTheBoxCentre)
{
    const QSizeF window(1600, 1000);
    const RectD centred { 0.25, 0.25, 0.5, 0.5 };
    EXPECT_TRUE(sameRect(aspectRect(centred, 16.0 / 9.0, window), { 0.05, 0.095, 0.9, 0.81 }));
    const RectD tall = aspectRect(centred, 9.0 / 16.0, window);
    EXPECT_NEAR(tall.w, 0.31640625, tolerance);
    EXPECT_NEAR(tall.h, 0.9, tolerance);
    // Around a box by the corner, shifted to stay inside.
    EXPECT_TRUE(sameRect(aspectRect({ 0.9, 0.9, 0.1, 0.1 }, 16.0 / 9.0, window), { 0.1, 0.19, 0.9, 0.81 }));
    EXPECT_EQ(aspectRect(centred, 0, window), centred) << "Free";
    ASSERT_EQ(aspectPresets().size(), 5u);
    EXPECT_EQ(aspectPresets().front().ratio, 0);
}

TEST(CropGeometry, BelowToolbarCutsTheToolbarsHeight)
{
    EXPECT_TRUE(sameRect(belowToolbarRect(88, 800), { 0, 0.11, 1, 0.89 }));
    EXPECT_TRUE(sameRect(belowToolbarRect(1000, 800), { 0, 0.8, 1, 0.2 }));
    EXPECT_TRUE(sameRect(belowToolbarRect(-5, 800), RectD::unit()));
    EXPECT_TRUE(sameRect(belowToolbarRect(std::numeric_limits<double>::quiet_NaN(), 800), RectD::unit()));
    // An unknown height: the setting is taken as it is, then held within 0 … 0.8.
    EXPECT_TRUE(sameRect(belowToolbarRect(0.3, 1), { 0, 0.3, 1, 0.7 }));
    EXPECT_TRUE(sameRect(belowToolbarRect(88, 0), { 0, 0.8, 1, 0.2 }));
}

} // namespace
