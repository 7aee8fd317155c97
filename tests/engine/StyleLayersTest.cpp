/*
 * Builds the still layers of a styled frame from small made-up layouts and checks single pixels of
 * the images that come out: background, mask, border and title bar. The helpers give a 400 by 300
 * canvas at unit 1 and a style with shadow, border and bar switched off, so a test turns on just
 * what it measures. The result of StyleLayers::build is empty when no layers can be made, and its
 * border and title bar can each be absent on their own. The two tests of the bar's drawing call
 * titleBarImage directly.
 */
#include "engine/StyleLayers.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace bastovin;

namespace {

// The card is x, y, width, height, with unit 1 so that its numbers can be read as pixels: { 50,
// 50, 300, 200 } covers columns 50 to 349 and rows 50 to 249.
FrameLayout layout(RectD card, double titleBar = 0, double radius = 12, SizeD canvas = { 400, 300 })
{
    FrameLayout l;
    l.canvas = canvas;
    l.card = card;
    l.titleBarHeight = titleBar;
    l.unit = 1;
    l.cornerRadius = radius;
    return l;
}

// The custom preset makes the two colours count; left equal, as by default, they give a flat
// background.
FrameStyle plainStyle(const char* a = "#336699", const char* b = "#336699")
{
    FrameStyle s;
    s.enabled = true;
    s.background = BackgroundPreset::custom;
    s.colorA = QString::fromLatin1(a);
    s.colorB = QString::fromLatin1(b);
    s.shadow = 0;
    s.borderWidth = 0;
    s.titleBar = TitleBarStyle::none;
    return s;
}

// Compares the three colour channels one by one and leaves alpha out; tests that care about alpha
// read it themselves.
void expectColour(QRgb actual, QColor expected, int tolerance = 2)
{
    EXPECT_NEAR(qRed(actual), expected.red(), tolerance);
    EXPECT_NEAR(qGreen(actual), expected.green(), tolerance);
    EXPECT_NEAR(qBlue(actual), expected.blue(), tolerance);
}

TEST(StyleLayersTest, GradientRunsFromTopLeftToBottomRight)
{
    const auto layers = StyleLayers::build(
        layout({ 50, 50, 300, 200 }), plainStyle("#FF0000", "#0000FF"), QStringLiteral(""));
    ASSERT_TRUE(layers);
    EXPECT_EQ(layers->background.size(), QSize(400, 300));
    expectColour(layers->background.pixel(0, 0), QColor(255, 0, 0), 3);
    expectColour(layers->background.pixel(399, 299), QColor(0, 0, 255), 3);
    // Shadow 0 and border 0: the card area is still the gradient, there is no border or bar.
    expectColour(layers->background.pixel(200, 150), QColor(128, 0, 128), 4);
    // Absent altogether, not an image that is fully transparent.
    EXPECT_FALSE(layers->border);
    EXPECT_FALSE(layers->titleBar);
    // The mask is opaque where the card lies and clear outside it: (200, 150) is the card's
    // centre, (10, 10) lies before its corner at (50, 50).
    EXPECT_EQ(qAlpha(layers->mask.pixel(200, 150)), 255);
    EXPECT_EQ(qAlpha(layers->mask.pixel(10, 10)), 0);
}

TEST(StyleLayersTest, PictureFillsTheCanvasCentred)
{
    // 100 × 50, red left half and blue right half: scaled by 6 to 600 × 300, centred, so the
    // split falls on the canvas's centre.
    QImage picture(100, 50, QImage::Format_RGB32);
    // Filling the canvas takes the larger of 400 / 100 = 4 and 300 / 50 = 6. Of the 600 columns,
    // 100 are cut off on each side.
    picture.fill(Qt::red);
    // The temporary painter is gone at the end of the statement, so the drawing is complete before
    // the picture is used.
    QPainter(&picture).fillRect(50, 0, 50, 50, Qt::blue);
    FrameStyle style = plainStyle();
    style.background = BackgroundPreset::image;
    const auto layers = StyleLayers::build(layout({ 50, 50, 300, 200 }), style, QStringLiteral(""), picture);
    ASSERT_TRUE(layers);
    expectColour(layers->background.pixel(0, 0), Qt::red);
    // Five pixels to either side of the split: (195 + 100) / 6 is 49.2, still in the red half, and
    // (205 + 100) / 6 is 50.8, in the blue one.
    expectColour(layers->background.pixel(195, 150), Qt::red);
    expectColour(layers->background.pixel(205, 150), Qt::blue);
    expectColour(layers->background.pixel(399, 299), Qt::blue);

    // Without a stored picture: the image preset's own two colours.
    const auto fallback = StyleLayers::build(layout({ 50, 50, 300, 200 }), style, QStringLiteral(""));
    ASSERT_TRUE(fallback);
    // The style still carries #336699 from plainStyle, so these values show that the preset's
    // colours win over the style's.
    expectColour(fallback->background.pixel(0, 0), QColor("#1F1F23"));
    expectColour(fallback->background.pixel(399, 299), QColor("#3A3A42"));
}

TEST(StyleLayersTest, ShadowFallsBelowTheCardWhichIsFilledBlack)
{
    FrameStyle style = plainStyle("#C0C0C0", "#C0C0C0");
    style.shadow = 0.6;
    const auto layers = StyleLayers::build(layout({ 100, 60, 200, 160 }), style, QStringLiteral(""));
    ASSERT_TRUE(layers);
    // The card covers rows 60 to 219. Both samples lie about ten rows outside it, so the
    // difference comes from the shadow being shifted down, not from distance.
    const int below = qGray(layers->background.pixel(200, 230));
    const int above = qGray(layers->background.pixel(200, 50));
    EXPECT_LT(below + 20, above);
    EXPECT_EQ(layers->background.pixel(200, 140), qRgb(0, 0, 0));
    // The background is 192 grey; the limit leaves a little room for the shadow's faint outer
    // part.
    EXPECT_GT(qGray(layers->background.pixel(5, 5)), 185); // far from the card: the background
}

TEST(StyleLayersTest, CornerRadiusIsCutToHalfTheShorterSide)
{
    // A radius of 1000 on a 200 by 100 card becomes 100 / 2 = 50, so the left end is a half circle
    // around (150, 150).
    const auto layers
        = StyleLayers::build(layout({ 100, 100, 200, 100 }, 0, 1000), plainStyle(), QStringLiteral(""));
    ASSERT_TRUE(layers);
    EXPECT_GE(qAlpha(layers->mask.pixel(101, 150)), 250); // a pill: round ends
    EXPECT_EQ(qAlpha(layers->mask.pixel(100, 100)), 0);
    // About 62 pixels from that centre, so outside the round end although inside the card's
    // rectangle.
    EXPECT_EQ(qAlpha(layers->mask.pixel(110, 102)), 0);
    EXPECT_EQ(qAlpha(layers->mask.pixel(200, 100)), 255); // straight along the top
}

TEST(StyleLayersTest, ThinBorderIsOnePixelJustInsideTheCard)
{
    FrameStyle style = plainStyle();
    // Thinner than a pixel, yet drawn as a full one: row 50 has the whole strength and row 51
    // nothing.
    style.borderWidth = 0.5;
    style.borderColor = QStringLiteral("#FF00FF");
    const auto layers = StyleLayers::build(layout({ 50, 50, 300, 200 }), style, QStringLiteral(""));
    ASSERT_TRUE(layers && layers->border);
    const QImage& border = *layers->border;
    EXPECT_NEAR(qAlpha(border.pixel(200, 50)), 217, 2); // alpha 0.85 on the card's top row
    // The colour is stored multiplied by alpha, so full red reads 255 × 0.85 = 217 as well.
    EXPECT_NEAR(qRed(border.pixel(200, 50)), 217, 2);
    EXPECT_EQ(qGreen(border.pixel(200, 50)), 0);
    EXPECT_EQ(qAlpha(border.pixel(200, 51)), 0);
    EXPECT_EQ(qAlpha(border.pixel(200, 49)), 0);
    EXPECT_NEAR(qAlpha(border.pixel(50, 150)), 217, 2);
    // Column 349 is the card's last one, 50 + 300 - 1.
    EXPECT_NEAR(qAlpha(border.pixel(349, 150)), 217, 2);

    // A malformed colour draws white.
    style.borderColor = QStringLiteral("#12345");
    const auto white = StyleLayers::build(layout({ 50, 50, 300, 200 }), style, QStringLiteral(""));
    ASSERT_TRUE(white && white->border);
    // In premultiplied white each channel equals alpha, whereas the magenta above had no green.
    EXPECT_EQ(qGreen(white->border->pixel(200, 50)), qAlpha(white->border->pixel(200, 50)));
}

TEST(StyleLayersTest, TitleBarOnlyWhenAskedForAndTallerThanOnePixel)
{
    FrameStyle style = plainStyle();
    style.titleBar = TitleBarStyle::dark;
    // The style asks for a bar here, and the height alone rules it out; below, the height is
    // enough and the style rules it out.
    for (double height : { 0.0, 1.0 }) {
        const auto layers
            = StyleLayers::build(layout({ 50, 50, 300, 200 }, height), style, QStringLiteral("Title"));
        ASSERT_TRUE(layers);
        EXPECT_FALSE(layers->titleBar) << height;
    }
    style.titleBar = TitleBarStyle::none;
    EXPECT_FALSE(
        StyleLayers::build(layout({ 50, 50, 300, 200 }, 28), style, QStringLiteral("Title"))->titleBar);

    style.titleBar = TitleBarStyle::light;
    const auto layers
        = StyleLayers::build(layout({ 41, 50, 300.7, 200 }, 28.9), style, QStringLiteral("Title"));
    ASSERT_TRUE(layers && layers->titleBar);
    // Fractions are cut off, not rounded: 300.7 gives 300 and 28.9 gives 28.
    EXPECT_EQ(layers->titleBar->rect(), QRect(41, 50, 300, 28));
}

TEST(StyleLayersTest, TitleBarHasItsColoursButtonsSeparatorAndTitle)
{
    const int B = 500, h = 28;
    const QImage dark
        = StyleLayers::titleBarImage(B, h, 1, TitleBarStyle::dark, QStringLiteral("Bastovin test window"));
    const QColor barDark = QColor::fromRgbF(0.165f, 0.165f, 0.173f);
    expectColour(dark.pixel(80, 5), barDark, 1);
    // The three buttons are centred at columns 22, 42 and 62, halfway down the bar.
    expectColour(dark.pixel(22, 14), QColor::fromRgbF(1.0f, 0.373f, 0.341f), 2);
    expectColour(dark.pixel(42, 14), QColor::fromRgbF(0.996f, 0.737f, 0.18f), 2);
    expectColour(dark.pixel(62, 14), QColor::fromRgbF(0.157f, 0.784f, 0.251f), 2);
    // The separator: white at 0.12 over the bar on the last row only.
    EXPECT_NEAR(qRed(dark.pixel(250, h - 1)), qRound(42.075 + (255 - 42.075) * 0.12), 2);
    expectColour(dark.pixel(250, h - 2), barDark, 1);

    // Light bar: black text at 0.6 somewhere in the middle band.
    const QImage light
        = StyleLayers::titleBarImage(B, h, 1, TitleBarStyle::light, QStringLiteral("Bastovin test window"));
    // Where the letters fall depends on the font, so the whole band is searched for its darkest
    // pixel. Black at 0.6 gives at most 255 × 0.4 = 102 where a stroke covers a pixel fully; 150
    // allows for thin, smoothed strokes.
    int darkest = 255;
    for (int y = 0; y < h; ++y)
        for (int x = 96; x < B - 96; ++x)
            darkest = std::min(darkest, qGray(light.pixel(x, y)));
    EXPECT_LT(darkest, 150);
}

TEST(StyleLayersTest, LongTitleStaysInsideTheMiddleBand)
{
    const int B = 400, h = 28;
    const QString title = QStringLiteral("A very long window title ").repeated(10);
    const QImage bar = StyleLayers::titleBarImage(B, h, 1, TitleBarStyle::dark, title);
    // The same bar without text: any pixel that differs from it belongs to the title.
    const QImage empty = StyleLayers::titleBarImage(B, h, 1, TitleBarStyle::dark, QStringLiteral(""));
    int textPixels = 0;
    for (int y = 0; y < h - 1; ++y) {
        for (int x = 0; x < B; ++x) {
            const bool differs = bar.pixel(x, y) != empty.pixel(x, y);
            if (x < 96 || x >= B - 96) {
                ASSERT_FALSE(differs) << x << "," << y;
            }
            textPixels += differs;
        }
    }
    // Without this, a long title that was dropped entirely would pass the check of the margins.
    EXPECT_GT(textPixels, 100);
    // An empty title: just the bar, the separator and the buttons.
    const QColor barDark = QColor::fromRgbF(0.165f, 0.165f, 0.173f);
    for (int x = 96; x < B - 96; ++x)
        ASSERT_EQ(empty.pixel(x, 10), barDark.rgb());
}

TEST(StyleLayersTest, AbsurdCanvasGivesNoLayers)
{
    // 1e9 is a finite number but far too large for an image. NaN needs its own case, since a
    // comparison such as "larger than the limit" is false for it.
    EXPECT_FALSE(
        StyleLayers::build(layout({ 0, 0, 10, 10 }, 0, 0, { 1e9, 1e9 }), plainStyle(), QStringLiteral("")));
    EXPECT_FALSE(StyleLayers::build(
        layout({ 0, 0, 10, 10 }, 0, 0, { std::nan(""), 10 }), plainStyle(), QStringLiteral("")));
}

} // namespace
