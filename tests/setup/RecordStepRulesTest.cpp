// The record step's pure rules: the output forecast, the Area tab's figures, the Frame tab's
// value texts, and the styled preview drawn from the engine's own frame layers.

#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"
#include "setup/AreaFacts.h"
#include "setup/FrameValueText.h"
#include "setup/OutputLine.h"
#include "setup/StyledPreview.h"

#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace bastovin;
using namespace bastovin::setup;

namespace {

RecordingOptions defaults()
{
    return RecordingOptions {};
}

} // namespace

TEST(OutputLine, ForecastsTheFramesAndTheBitRate)
{
    EXPECT_EQ(outputLine(defaults(), { 1440, 900 }, 1).toStdString(), "Output 1728 × 1080 · 30 fps · H.264 · ≈5.6 Mbps");

    RecordingOptions styled = defaults();
    styled.style.enabled = true;
    styled.style.titleBar = TitleBarStyle::light;
    styled.style.paddingPercent = 8;
    const std::string expected = "Output 1592 × 1080 · 30 fps · H.264 · ≈5.2 Mbps";
    EXPECT_EQ(outputLine(styled, { 1440, 900 }, 1).toStdString(), expected);
    EXPECT_EQ(outputLine(styled, { 1440, 900 }, 2).toStdString(), expected) << "the same window on a 2x screen";

    // Padding and title bar count only while the style is on.
    RecordingOptions off = styled;
    off.style.enabled = false;
    EXPECT_EQ(outputLine(off, { 1440, 900 }, 1), outputLine(defaults(), { 1440, 900 }, 1));

    RecordingOptions fast = defaults();
    fast.codec = VideoCodec::hevc;
    fast.fps = 60;
    EXPECT_TRUE(outputLine(fast, { 1440, 900 }, 1).contains(QStringLiteral("· 60 fps · HEVC ·")));

    // Never a decimal comma, whatever the language.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_TRUE(outputLine(defaults(), { 1440, 900 }, 1).endsWith(QStringLiteral("≈5.6 Mbps")));
    QLocale::setDefault(before);
}

TEST(OutputLine, TopCutHasAFloorAndGivesWayToACustomCrop)
{
    // A window shorter than the cut still gives 16 pixels of height.
    RecordingOptions cut = defaults();
    cut.cropTop = 88;
    EXPECT_EQ(outputLine(cut, { 1440, 80 }, 1), outputLine(defaults(), { 1440, 16 }, 1));
    EXPECT_EQ(outputLine(cut, { 1440, 900 }, 1), outputLine(defaults(), { 1440, 812 }, 1));

    // With a custom crop the cut does not apply.
    RecordingOptions cropped = cut;
    cropped.customCrop = RectD { 0, 0.5, 0.5, 0.5 };
    EXPECT_EQ(outputLine(cropped, { 1440, 900 }, 1), outputLine(defaults(), { 720, 450 }, 1));
}

TEST(AreaFacts, MarginsRangesAndWhetherTheCropIsCustom)
{
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("s.json")));
    RecordingOptions::registerDefaults(settings);
    CropMemory crops(settings);
    CaptureWindow wide;
    wide.frame = { 0, 0, 1200, 800 };

    crops.saveCustomCrop({ 0.125, 0.25, 0.5, 0.5 });
    AreaFacts facts = areaFacts(crops, wide);
    EXPECT_TRUE(facts.custom);
    const auto m = facts.margins();
    const double values[4] = { 200, 150, 450, 200 }, ranges[4] = { 480, 540, 540, 480 };
    const CropEdge edges[4] = { CropEdge::top, CropEdge::left, CropEdge::right, CropEdge::bottom };
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(m[std::size_t(i)].value, values[i]) << i;
        EXPECT_DOUBLE_EQ(m[std::size_t(i)].maximum, ranges[i]) << i;
        EXPECT_EQ(m[std::size_t(i)].edge, edges[i]) << i;
    }

    // Without a window the crop is measured against 1000 × 700.
    facts = areaFacts(crops, std::nullopt);
    EXPECT_DOUBLE_EQ(facts.window.w, 1000);
    EXPECT_DOUBLE_EQ(facts.window.h, 700);
    EXPECT_DOUBLE_EQ(facts.margins()[0].value, 175);

    // Within the tolerance a crop is the whole window.
    crops.saveCustomCrop({ 0.001, 0.001, 0.998, 0.998 });
    EXPECT_FALSE(areaFacts(crops, wide).custom);

    // The toolbar cut alone makes the crop custom.
    crops.saveCustomCrop(RectD::unit());
    settings.set(keys::hideToolbar, true);
    settings.set(keys::cropTopPoints, 88);
    CaptureWindow tall;
    tall.frame = { 0, 0, 1000, 700 };
    facts = areaFacts(crops, tall);
    EXPECT_TRUE(facts.custom);
    EXPECT_EQ(marginText(facts.margins()[0].value), QStringLiteral("88"));
}

TEST(ValueTexts, TruncateAndSayOffExactlyWhenNothingIsDrawn)
{
    EXPECT_EQ(marginText(159.99999999999997), QStringLiteral("159"));
    EXPECT_EQ(marginText(200), QStringLiteral("200"));
    struct Row {
        FrameSlider slider;
        double value;
        const char* text;
    };
    const Row rows[] = {
        { FrameSlider::padding, 8, "8%" },
        { FrameSlider::padding, 29.9, "29%" },
        { FrameSlider::corners, 14, "14 pt" },
        { FrameSlider::shadow, 0.6, "60%" },
        { FrameSlider::shadow, 0.29, "28%" }, // 28.999999999999996: truncated, not rounded
        { FrameSlider::border, 0, "Off" },
        { FrameSlider::border, 0.01, "Off" }, // the frame draws no border up to 0.01
        { FrameSlider::border, 0.09, "0.1" }, // but does draw this one
        { FrameSlider::border, 2.5, "2.5" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(frameValueText(row.slider, row.value).toStdString(), row.text) << row.value;
}

namespace {

// A window picture: a red band over its top fifth, grey below.
QImage bandedPicture()
{
    QImage image(400, 250, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 400; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    return image;
}

PreviewInputs previewOf(bool styled)
{
    PreviewInputs in;
    in.thumbnail = bandedPicture();
    in.window = { 800, 500 };
    in.title = QStringLiteral("Notes");
    in.options.style.enabled = styled;
    in.options.quality = QualityPreset::native;
    return in;
}

bool hasRed(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                return true;
        }
    return false;
}

} // namespace

TEST(StyledPreview, DrawsTheRecordedPartInTheEnginesFrame)
{
    // Unstyled: the window fills the drawing, no background shows.
    QImage plain = renderStyledPreview(previewOf(false), { 320, 200 });
    ASSERT_FALSE(plain.isNull());
    EXPECT_EQ(plain.size(), QSize(320, 200));
    EXPECT_TRUE(hasRed(plain));
    EXPECT_EQ(plain.pixelColor(160, 190), QColor(128, 128, 128));

    // The area that is recorded is the part shown: the band above the crop is gone.
    PreviewInputs cropped = previewOf(false);
    cropped.options.customCrop = RectD { 0, 0.3, 1, 0.7 };
    EXPECT_FALSE(hasRed(renderStyledPreview(cropped, { 320, 200 })));
    PreviewInputs cut = previewOf(false);
    cut.options.cropTop = 120; // points of a 500-point window: more than the band
    EXPECT_FALSE(hasRed(renderStyledPreview(cut, { 320, 200 })));

    // Styled with the picture background and no picture: its gradient, not black, at the corner.
    PreviewInputs picture = previewOf(true);
    picture.options.style.background = BackgroundPreset::image;
    const QImage styled = renderStyledPreview(picture, { 320, 200 });
    const QColor corner = styled.pixelColor(1, 1);
    EXPECT_NEAR(corner.red(), 0x1F, 6);
    EXPECT_NEAR(corner.blue(), 0x23, 6);

    // A border of 0.01 draws nothing; a real one does.
    PreviewInputs hairline = previewOf(true);
    hairline.options.style.borderWidth = 0.01;
    hairline.options.style.borderColor = QStringLiteral("#00FF00");
    EXPECT_EQ(renderStyledPreview(hairline, { 320, 200 }), renderStyledPreview(previewOf(true), { 320, 200 }));
    hairline.options.style.borderWidth = 4;
    EXPECT_NE(renderStyledPreview(hairline, { 320, 200 }), renderStyledPreview(previewOf(true), { 320, 200 }));

    // The webcam's place is drawn with the style off too, in its corner.
    PreviewInputs webcam = previewOf(false);
    webcam.options.webcamEnabled = true;
    webcam.options.webcamCorner = WebcamCorner::bottomRight;
    const QImage withCam = renderStyledPreview(webcam, { 320, 200 });
    EXPECT_NE(withCam.copy(160, 100, 160, 100), plain.copy(160, 100, 160, 100));
    EXPECT_EQ(withCam.copy(0, 0, 160, 100), plain.copy(0, 0, 160, 100));

    // Tiny and degenerate sizes draw without trouble.
    PreviewInputs tiny = previewOf(true);
    tiny.options.style.titleBar = TitleBarStyle::dark;
    tiny.options.webcamEnabled = true;
    EXPECT_FALSE(renderStyledPreview(tiny, { 40, 25 }).isNull());
    tiny.window = { 0, 0 };
    tiny.thumbnail = {};
    EXPECT_FALSE(renderStyledPreview(tiny, { 40, 25 }).isNull());
    EXPECT_TRUE(renderStyledPreview(tiny, { 0, 0 }).isNull());
}
