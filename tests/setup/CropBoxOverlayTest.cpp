// The crop box under the pointer: which drag a press starts, the distances before a move or a
// draw begins, and the drag state cleared between drags; what it paints.
#include "setup/CropBoxOverlay.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace bastovin;
using namespace bastovin::setup;

namespace {

class CropBoxOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        overlay.resize(400, 300);
        overlay.setPointSize({ 800, 600 });
        overlay.setCrop(box);
    }

    void send(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(type, at, overlay.mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(&overlay, &event);
    }
    void press(QPointF at) { send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
    void moveTo(QPointF at) { send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
    void release(QPointF at) { send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }
    void drag(QPointF from, QPointF to)
    {
        press(from);
        moveTo(to);
        release(to);
    }

    // The box at (100, 75)–(300, 225) on the 400 × 300 overlay.
    const RectD box { 0.25, 0.25, 0.5, 0.5 };
    CropBoxOverlay overlay;
};

::testing::AssertionResult near(const RectD& a, const RectD& b)
{
    const double e = 1e-9;
    if (std::abs(a.x - b.x) < e && std::abs(a.y - b.y) < e && std::abs(a.w - b.w) < e && std::abs(a.h - b.h) < e)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.w << ", " << a.h << ")";
}

TEST_F(CropBoxOverlayTest, MovesOnlyAfterTenPoints)
{
    const QPointF inside(200, 150);
    press(inside);
    moveTo(inside + QPointF(8, 0));
    EXPECT_EQ(overlay.crop(), box) << "8 points: still pending";
    moveTo(inside + QPointF(12, 0));
    // Moved by the whole way from the press, not from where the move began.
    EXPECT_TRUE(near(overlay.crop(), { 0.28, 0.25, 0.5, 0.5 }));
    release(inside + QPointF(12, 0));

    // A short drag in the box never falls through to drawing a new box.
    const RectD moved = overlay.crop();
    drag(inside, inside + QPointF(6, 6));
    EXPECT_EQ(overlay.crop(), moved);
}

TEST_F(CropBoxOverlayTest, ASecondMoveStartsWhereTheFirstLeftTheBox)
{
    drag({ 200, 150 }, { 240, 150 });
    EXPECT_TRUE(near(overlay.crop(), { 0.35, 0.25, 0.5, 0.5 }));
    drag({ 200, 150 }, { 200, 180 });
    EXPECT_TRUE(near(overlay.crop(), { 0.35, 0.35, 0.5, 0.5 }));
}

TEST_F(CropBoxOverlayTest, APressNearACornerResizesRatherThanDraws)
{
    // Outside the box, 14 points from the bottom-right handle: within its hit circle.
    const QPointF nearCorner(310, 235);
    EXPECT_EQ(overlay.hitAt(nearCorner), (CropHit { CropPart::handle, CropHandle::br }));
    press(nearCorner);
    moveTo(nearCorner + QPointF(40, 30));
    release(nearCorner + QPointF(40, 30));
    EXPECT_TRUE(near(overlay.crop(), { 0.25, 0.25, 0.6, 0.6 }));
}

TEST_F(CropBoxOverlayTest, DrawsOnTheBackgroundAfterFourPoints)
{
    QSignalSpy changes(&overlay, &CropBoxOverlay::cropRectChanged);
    drag({ 20, 20 }, { 23, 20 });
    EXPECT_EQ(overlay.crop(), box) << "3 points draw nothing";
    EXPECT_EQ(changes.size(), 0);

    drag({ 40, 30 }, { 360, 270 });
    const RectD forwards = overlay.crop();
    EXPECT_TRUE(near(forwards, { 0.1, 0.1, 0.8, 0.8 }));
    EXPECT_EQ(changes.size(), 1);
    // The same drag backwards, from the first box: the same box.
    overlay.setCrop(box);
    drag({ 360, 270 }, { 40, 30 });
    EXPECT_EQ(overlay.crop(), forwards);
}

TEST_F(CropBoxOverlayTest, WithTheHintShownADragAnywhereDraws)
{
    overlay.setCrop({ 0.002, 0.002, 0.995, 0.995 });
    ASSERT_TRUE(overlay.showsHint());
    // Where the box and the hint are: still a new box.
    drag({ 200, 150 }, { 300, 225 });
    EXPECT_TRUE(near(overlay.crop(), { 0.5, 0.5, 0.25, 0.25 }));
    EXPECT_FALSE(overlay.showsHint());
}

TEST_F(CropBoxOverlayTest, DimsTheOutsideOfTheBoxOnly)
{
    const auto render = [this] {
        QImage image(overlay.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        overlay.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    QImage image = render();
    // Black at 0.55 over white.
    EXPECT_NEAR(image.pixelColor(20, 20).red(), 115, 2);
    EXPECT_EQ(image.pixelColor(150, 120), QColor(Qt::white)) << "inside the box, off the grid";

    overlay.setCrop(RectD::unit());
    image = render();
    EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::white)) << "the hint instead of the dimming";
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += image.pixelColor(x, y).red() < 160;
    EXPECT_GT(dark, 10000) << "the hint's dark ground, at the centre";
    EXPECT_LT(dark, 400 * 300 / 2);
}

} // namespace
