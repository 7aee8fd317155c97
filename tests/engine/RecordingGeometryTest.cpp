// What a recording's start makes of the window's size and the options: the part recorded,
// with the toolbar cut and a custom crop, and the output frame around it.
#include "engine/RecordingGeometry.h"

#include <gtest/gtest.h>

namespace bastovin {
namespace {

// Builds the window the geometry tests share; they vary its size and, in one test, its title. Each
// test sets recording options, passes them with the window or a recorded area to a geometry
// function, and compares the result with figures worked out beforehand.
CaptureWindow windowOf(double w, double h)
{
    CaptureWindow window;
    window.id = 7;
    window.scWindow = { 7, 8 };
    window.title = QStringLiteral("Notes");
    window.appName = QStringLiteral("Editor");
    window.frame = { 40, 30, w, h };
    return window;
}

TEST(RecordingGeometry, TheRecordedPartKeepsSixtyPointsAndSixteenPixels)
{
    struct Case {
        const char* name;
        double w, h;
        // In the window's points, while the custom crop below holds fractions of the window: left,
        // top, width, height.
        double cropTop;
        std::optional<RectD> crop;
        RecordedArea expected;
    };
    // A cut of 1000 on a 100-point window is held to 40 so that 60 remain; a 50-point window is
    // already shorter than that and gets no cut. The custom crop takes half of the full 900,
    // giving 450, not half of the 800 left by the cut. The tiny crop would be 1.6 by 0.9 and is
    // raised to 16 by 16.
    const Case cases[] = {
        { "whole window", 1600, 900, 0, {}, { 0, 1600, 900 } },
        { "toolbar cut", 1600, 900, 100, {}, { 100, 1600, 800 } },
        { "cut past the window keeps 60 points", 400, 100, 1000, {}, { 40, 400, 60 } },
        { "no cut on a short window", 400, 50, 30, {}, { 0, 400, 50 } },
        { "a cut that is not a number", 400, 300, std::nan(""), {}, { 0, 400, 300 } },
        { "custom crop, the cut still handed on", 1600, 900, 100, RectD { 0.5, 0.25, 0.5, 0.5 }, { 100, 800, 450 } },
        { "tiny custom crop", 1600, 900, 0, RectD { 0, 0, 0.001, 0.001 }, { 0, 16, 16 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingOptions options;
        options.cropTop = c.cropTop;
        options.customCrop = c.crop;
        const RecordedArea area = recordedArea(captureTarget(windowOf(c.w, c.h)), options);
        EXPECT_EQ(area.topCut, c.expected.topCut);
        EXPECT_EQ(area.width, c.expected.width);
        EXPECT_EQ(area.height, c.expected.height);
    }
}

// The cut leaves 1600 by 800. Fitted to a width of 1920 that is a factor of 1.2, so the height
// becomes 960 and one point of the window covers 1.2 output pixels.
TEST(RecordingGeometry, TheWritersConfigurationFollowsTheOptions)
{
    RecordingOptions options;
    options.quality = QualityPreset::p1080;
    options.cropTop = 100;
    options.fps = 60;
    options.micEnabled = true;
    options.showKeystrokes = true;
    options.webcamEnabled = true;
    options.webcamCorner = WebcamCorner::topLeft;
    CaptureWindow window = windowOf(1600, 900);
    window.title.clear();
    const WriterConfiguration config = writerConfiguration(options, window, QStringLiteral("/tmp/a.mp4"));
    EXPECT_EQ(config.layout.canvas, (SizeD { 1920, 960 }));
    EXPECT_EQ(config.layout.card, (RectD { 0, 0, 1920, 960 }));
    EXPECT_DOUBLE_EQ(config.layout.unit, 1.2);
    EXPECT_EQ(config.cropTopPoints, 100);
    EXPECT_EQ(config.windowTitle, QStringLiteral("Editor")) << "an untitled window goes by its application";
    EXPECT_EQ(config.fps, 60);
    // The bitrate follows the output size, not the size of the window.
    EXPECT_EQ(config.videoBitrate, options.videoBitrate(1920, 960));
    EXPECT_TRUE(config.hasAudio);
    EXPECT_TRUE(config.showKeys);
    EXPECT_FALSE(config.showClicks);
    ASSERT_TRUE(config.webcam);
    EXPECT_EQ(config.webcam->corner, WebcamCorner::topLeft);
    // No tracker is involved at this stage; a session given one in its sources has it in its own
    // configuration after the start.
    EXPECT_EQ(config.interaction, nullptr);
}

TEST(RecordingGeometry, TheStyledFrameFitsTheCardAndItsPaddingIntoTheOutput)
{
    struct Case {
        const char* name;
        QualityPreset quality;
        double paddingPercent;
        TitleBarStyle titleBar;
        // The content's size in pixels, then the pixels per point, which size the title bar: 28
        // points are 56 pixels at scale 2.
        double cw, ch, scale;
        SizeD canvas;
        RectD card;
        double titleBarHeight;
        double unit;
    };
    // Worked by hand: tb = 28 x scale, d = ch + tb, pad = percent of min(cw, d) on each side,
    // the output size for (cw + pad) x (d + pad), fit = the smaller of its two ratios.
    const Case cases[] = {
        { "padding all round, no title bar", QualityPreset::native, 10, TitleBarStyle::none, 1000, 500, 1,
            { 1100, 600 }, { 50, 50, 1000, 500 }, 0, 1 },
        { "a title bar of 28 points at scale 2 shrinks the fit", QualityPreset::native, 10, TitleBarStyle::dark,
            1000, 500, 2, { 1110, 666 }, { 56, 56, 998, 555 }, 56, 2 * 666 / 667.2 },
        { "a title bar of 28 points at scale 1", QualityPreset::native, 0, TitleBarStyle::light, 1000, 500, 1,
            { 1000, 528 }, { 0, 0, 1000, 528 }, 28, 1 },
        { "an origin of 87.5 becomes 88", QualityPreset::native, 10, TitleBarStyle::none, 1001, 875, 1,
            { 1176, 1050 }, { 88, 88, 1001, 875 }, 0, 1 },
        { "enlarged into 1080p, an origin of 0.5 becomes 1", QualityPreset::p1080, 0, TitleBarStyle::light,
            1600, 900, 2, { 1806, 1080 }, { 0, 1, 1806, 1079 }, 63, 2.2575 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingOptions options;
        options.quality = c.quality;
        options.codec = VideoCodec::h264;
        options.style.enabled = true;
        options.style.paddingPercent = c.paddingPercent;
        options.style.titleBar = c.titleBar;
        options.style.cornerRadius = 12;
        const FrameLayout layout = frameLayout(options, { 0, c.cw, c.ch }, c.scale);
        EXPECT_EQ(layout.canvas, c.canvas);
        // In the 1080p case the fit is 1806 / 1600 = 1.12875, so the card's 956 rows become
        // 1079.085, rounded to 1079. Centring that rounded height leaves (1080 - 1079) / 2 = 0.5,
        // which becomes 1; centring the unrounded height would give 0.4575 and so 0.
        EXPECT_EQ(layout.card, c.card);
        EXPECT_EQ(layout.titleBarHeight, c.titleBarHeight);
        // The unit is a quotient and is compared with a few units of rounding allowed, while the
        // card and title bar are whole pixels and must match exactly.
        EXPECT_DOUBLE_EQ(layout.unit, c.unit);
        EXPECT_DOUBLE_EQ(layout.cornerRadius, 12 * c.unit) << "the radius is scaled, not rounded";
    }
    EXPECT_EQ(nearestPixel(87.5), 88);
    // This value tells the rule apart from floor(x + 0.5) and from rounding halves to even, which
    // both give 0 here.
    EXPECT_EQ(nearestPixel(-0.5), -1) << "halves round away from zero on the negative side too";
    EXPECT_EQ(nearestPixel(55.4999), 55);
}

} // namespace
} // namespace bastovin
