#include "engine/OverlayRenderer.h"

#include <QFont>
#include <QFontInfo>
#include <cmath>
#include <gtest/gtest.h>

using namespace bastovin;

namespace {

// The pixel of an overlay at canvas position (x, y).
QRgb at(const OverlayImage& o, int x, int y)
{
    return o.image.pixel(x - o.origin.x(), y - o.origin.y());
}

TEST(OverlayRendererTest, CursorHighlightIsAYellowGlowFadingToNothing)
{
    EXPECT_FALSE(OverlayRenderer::cursorHighlight(50, 50, 1.0));
    EXPECT_FALSE(OverlayRenderer::cursorHighlight(50, 50, 0.5));

    const auto glow = OverlayRenderer::cursorHighlight(100.5, 80.5, 40);
    ASSERT_TRUE(glow);
    EXPECT_EQ(glow->rect(), QRect(60, 40, 81, 81)); // the square around the centre
    const QRgb centre = at(*glow, 100, 80);
    EXPECT_NEAR(qAlpha(centre), 107, 1); // 0.42
    EXPECT_NEAR(qRed(centre), 107, 1);
    EXPECT_NEAR(qGreen(centre), 91, 1); // 0.85
    EXPECT_NEAR(qBlue(centre), 11, 1); // 0.1
    EXPECT_NEAR(qAlpha(at(*glow, 110, 80)), 107, 1); // solid out to r / 4
    EXPECT_LE(qAlpha(at(*glow, 139, 80)), 4); // nearly gone at r
    EXPECT_EQ(qAlpha(at(*glow, 60, 40)), 0); // corner of the square
}

TEST(OverlayRendererTest, ClickRingIsARingNotASquare)
{
    EXPECT_FALSE(OverlayRenderer::clickRing(10, 10, 0, 0.05)); // R = 0.8

    // t = 0.5 at scale 2: R = 72, strength 0.175.
    const auto ring = OverlayRenderer::clickRing(200.5, 150.5, 0.5, 2);
    ASSERT_TRUE(ring);
    const double R = 72;
    EXPECT_NEAR(qAlpha(at(*ring, 200 + int(R) - 2, 150)), 0.175 * 255 * (0.45 * R - 2) / (0.45 * R), 1);
    EXPECT_EQ(qAlpha(at(*ring, 200 + int(R * 0.5), 150)), 0); // inside 0.55 R
    EXPECT_EQ(qAlpha(at(*ring, 200, 150)), 0);
    // Nothing beyond R: the corners of its square stay clear.
    const QRect box = ring->rect();
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (std::hypot(x + 0.5 - 200.5, y + 0.5 - 150.5) > R + 0.5) {
                ASSERT_EQ(qAlpha(at(*ring, x, y)), 0) << x << "," << y;
            }
    for (const QPoint corner :
        { box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight(), QPoint(200 + 60, 150 + 60) })
        EXPECT_EQ(qAlpha(at(*ring, corner.x(), corner.y())), 0) << corner.x() << "," << corner.y();
    // Red: (1, 0.3, 0.3).
    const QRgb p = at(*ring, 200 + int(R) - 2, 150);
    EXPECT_GT(qRed(p), 2 * qGreen(p));

    // At the end of its life it is invisible, 56 points wide.
    const auto last = OverlayRenderer::clickRing(100, 100, 1.0, 1);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->image.width(), 112);
    for (int y = 0; y < last->image.height(); ++y)
        for (int x = 0; x < last->image.width(); ++x)
            ASSERT_EQ(qAlpha(last->image.pixel(x, y)), 0);

    // Only the part inside a clip is made.
    const auto clipped = OverlayRenderer::clickRing(0, 0, 0, 1, QRect(0, 0, 100, 100));
    ASSERT_TRUE(clipped);
    EXPECT_EQ(clipped->rect(), QRect(0, 0, 16, 16));
    EXPECT_FALSE(OverlayRenderer::clickRing(-500, -500, 0, 1, QRect(0, 0, 100, 100)));
}

TEST(OverlayRendererTest, KeystrokeBadgeIsSizedFromItsText)
{
    const double s = 1.5;
    const auto one = OverlayRenderer::keystrokeBadge(QStringLiteral("A"), s);
    const auto many = OverlayRenderer::keystrokeBadge(QStringLiteral("abcdefghijklmnopqrstuvwxyz"), s);
    const auto empty = OverlayRenderer::keystrokeBadge(QStringLiteral(""), s);
    ASSERT_TRUE(one && many && empty);
    EXPECT_GT(many->width(), one->width() + 200);
    EXPECT_EQ(one->height(), many->height());
    // Empty text: just the padding, one line high.
    EXPECT_EQ(empty->width(), int(std::ceil(40 * s)));
    EXPECT_EQ(empty->height(), one->height());
    EXPECT_GT(one->height(), int(22 * s) + 10);

    // Transparent outside the rounded ends, grey 0.06 at alpha 0.78 in the padding, white text.
    EXPECT_EQ(qAlpha(one->pixel(0, 0)), 0);
    const QRgb padding = one->pixel(int(10 * s), one->height() / 2);
    EXPECT_NEAR(qAlpha(padding), 199, 2);
    EXPECT_NEAR(qRed(padding), 12, 2);
    int brightest = 0;
    for (int y = 0; y < many->height(); ++y)
        for (int x = 0; x < many->width(); ++x)
            brightest = std::max(brightest, qGray(many->pixel(x, y)));
    EXPECT_GT(brightest, 230);

    EXPECT_FALSE(OverlayRenderer::keystrokeBadge(QStringLiteral("A"), 0));
    EXPECT_FALSE(OverlayRenderer::keystrokeBadge(QStringLiteral("A"), std::nan("")));
}

TEST(OverlayRendererTest, BadgeFontIsTheInstalledFamily)
{
    QFont font(QString::fromLatin1(OverlayRenderer::fontFamily));
    EXPECT_EQ(QFontInfo(font).family(), QString::fromLatin1(OverlayRenderer::fontFamily));
}

TEST(OverlayRendererTest, WebcamLayersAreBubbleSizedAndClippedToTheCanvas)
{
    // Scale 0.5: a 2-pixel ring (the minimum), shadow blur 9 pixels.
    const QRectF bubble(100, 100, 80, 80);
    const auto layers = OverlayRenderer::webcamLayers(400, 300, bubble, 0.5);
    ASSERT_TRUE(layers);
    EXPECT_TRUE(layers->box.contains(bubble.toRect()));
    EXPECT_LT(layers->box.width(), 140);
    const QPoint o = layers->box.topLeft();
    auto alpha = [&](const QImage& image, int x, int y) { return qAlpha(image.pixel(x - o.x(), y - o.y())); };

    EXPECT_EQ(alpha(layers->mask, 140, 140), 255);
    EXPECT_EQ(alpha(layers->mask, 101, 101), 0);
    EXPECT_EQ(alpha(layers->mask, 140, 181), 0);

    // The ring: two pixels wide just inside the disc's left edge, white at 0.92.
    int across = 0;
    for (int x = 95; x < 110; ++x)
        across += alpha(layers->ring, x, 140);
    EXPECT_NEAR(across, 2 * 235, 20);
    EXPECT_GE(alpha(layers->ring, 100, 140), 225);
    EXPECT_EQ(alpha(layers->ring, 99, 140), 0);
    EXPECT_EQ(alpha(layers->ring, 140, 140), 0);
    EXPECT_EQ(qRed(layers->ring.pixel(100 - o.x(), 140 - o.y())),
        qAlpha(layers->ring.pixel(100 - o.x(), 140 - o.y())));

    // The shadow holds the opaque disc and falls below it.
    EXPECT_EQ(alpha(layers->shadow, 140, 140), 255);
    double below = 0, above = 0;
    for (int x = 100; x < 180; ++x) {
        below += alpha(layers->shadow, x, 184);
        above += alpha(layers->shadow, x, 96);
    }
    EXPECT_GT(below, above * 2);

    // A bubble hanging over the canvas's edge is cut to it; one beyond it gives nothing.
    const auto edge = OverlayRenderer::webcamLayers(400, 300, QRectF(-40, 250, 80, 80), 1);
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->box.left(), 0);
    EXPECT_EQ(edge->box.bottom(), 299);
    EXPECT_EQ(qAlpha(edge->mask.pixel(0, 290 - edge->box.top())), 255);
    EXPECT_FALSE(OverlayRenderer::webcamLayers(400, 300, QRectF(500, 500, 80, 80), 1));
    EXPECT_FALSE(OverlayRenderer::webcamLayers(400, 300, QRectF(10, 10, 0, 0), 1));
}

} // namespace
