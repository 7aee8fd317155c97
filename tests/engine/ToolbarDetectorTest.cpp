// The toolbar measurement on pictures drawn by the test.
#include "engine/ToolbarDetector.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace bastovin {
namespace {

// A page: `bands` of (first row, colour) from the top, each running to the next band.
QImage page(int width, int height, std::vector<std::pair<int, QRgb>> bands)
{
    // The image starts uninitialised, so the first band has to begin at row 0, and the bands have
    // to be in ascending order.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    for (std::size_t i = 0; i < bands.size(); ++i) {
        // The last band has no successor and runs to the bottom of the image.
        const int end = i + 1 < bands.size() ? bands[i + 1].first : height;
        painter.fillRect(0, bands[i].first, width, end - bands[i].first, QColor::fromRgb(bands[i].second));
    }
    return image;
}

constexpr QRgb kGrey = 0xffdee1e6;
constexpr QRgb kLine = 0xff9aa0a6;
constexpr QRgb kWhite = 0xffffffff;

TEST(ToolbarDetector, Measures)
{
    // `chrome` tells whether the window belongs to a Chrome-family browser, which decides the
    // fallback: 88 points if so, otherwise 0. `scale` is pixels per point; `image` is in pixels
    // and `height` in points.
    struct Case {
        const char* name;
        QImage image;
        bool chrome;
        double scale;
        QString note;
        double height;
    };
    // A row where 1.6 % of the sampled columns differ: not uniform.
    QImage speckled = page(800, 600, { { 0, kGrey }, { 100, kWhite } });
    // Row 100 is where grey turns to white and would count as an edge if it were uniform. The two
    // loops put five black pixels each on it, from columns 32 and 35 on, 180 apart.
    for (int x = 32; x < 768; x += 3 * 60)
        speckled.setPixel(x, 100, 0xff000000);
    for (int x = 32 + 3; x < 768; x += 3 * 60)
        speckled.setPixel(x, 100, 0xff000000);

    // An edge is a row that differs from the one above it. Neighbouring edge rows form one group
    // and the last of them is reported: a line at row 88 with white from 89 changes at both rows
    // and gives 89. The first group within 60 to 185 points wins, so with edges at 40, 70 and 120
    // the answer is 70. When nothing is found the note and the height both depend on `chrome`;
    // when the window is too small the note is the same for both, and only the height differs.
    const Case cases[] = {
        { "toolbar with its separator line", page(800, 600, { { 0, kGrey }, { 88, kLine }, { 89, kWhite } }),
            true, 1, QStringLiteral("Detected 89 pt of browser toolbar."), 89 },
        { "two edge rows report the lower", page(800, 600, { { 0, kGrey }, { 100, kLine }, { 101, kWhite } }),
            false, 1, QStringLiteral("Detected 101 pt of browser toolbar."), 101 },
        { "three edge rows report the last",
            page(800, 600, { { 0, kGrey }, { 100, kLine }, { 101, 0xff000000 }, { 102, kWhite } }), false, 1,
            QStringLiteral("Detected 102 pt of browser toolbar."), 102 },
        { "an edge above 60 points is passed over",
            page(800, 600, { { 0, kGrey }, { 40, kWhite }, { 70, kGrey }, { 120, kWhite } }), false, 1,
            QStringLiteral("Detected 70 pt of browser toolbar."), 70 },
        { "an edge beyond 185 points is passed over", page(800, 600, { { 0, kGrey }, { 186, kWhite } }),
            false, 1, QStringLiteral("No browser toolbar detected in this window."), 0 },
        { "change of 4 is no edge", page(800, 600, { { 0, 0xff646464 }, { 90, 0xff686868 } }), false, 1,
            QStringLiteral("No browser toolbar detected in this window."), 0 },
        { "change of 5 in one channel is", page(800, 600, { { 0, 0xff646464 }, { 90, 0xff646469 } }), false,
            1, QStringLiteral("Detected 90 pt of browser toolbar."), 90 },
        { "uniform page, Chrome-family", page(800, 600, { { 0, kWhite } }), true, 1,
            QStringLiteral(
                "Couldn't find a clear edge; used Chrome's standard 88 pt. Fine-tune with the slider."),
            88 },
        { "uniform page, other", page(800, 600, { { 0, kWhite } }), false, 1,
            QStringLiteral("No browser toolbar detected in this window."), 0 },
        { "50 wide", page(50, 600, { { 0, kGrey }, { 88, kWhite } }), true, 1,
            QStringLiteral("Window too small to analyse; used the standard height."), 88 },
        { "fewer than 41 rows to look at", page(800, 80, { { 0, kGrey }, { 30, kWhite } }), false, 1,
            QStringLiteral("Window too small to analyse; used the standard height."), 0 },
        { "nothing below the first row to look at", page(800, 124, { { 0, kGrey }, { 61, kWhite } }), true, 1,
            QStringLiteral("Used the standard height."), 88 },
        { "a speckled row is not uniform", speckled, false, 1,
            QStringLiteral("No browser toolbar detected in this window."), 0 },
        // At 2 pixels per point the last edge row 370 is 185 points; 371 rounds to 186.
        { "185 points at scale 2", page(800, 800, { { 0, kGrey }, { 370, kWhite } }), false, 2,
            QStringLiteral("Detected 185 pt of browser toolbar."), 185 },
        { "186 points at scale 2", page(800, 800, { { 0, kGrey }, { 371, kWhite } }), true, 2,
            QStringLiteral(
                "Couldn't find a clear edge; used Chrome's standard 88 pt. Fine-tune with the slider."),
            88 },
    };
    for (const auto& c : cases) {
        // The last argument says whether the window is full screen. No case here is; that has its
        // own test below.
        const auto result = detectToolbarHeight(c.image, c.chrome, c.scale, false);
        // Compared as std::string so that a mismatch prints as readable text.
        EXPECT_EQ(result.note.toStdString(), c.note.toStdString()) << c.name;
        EXPECT_EQ(result.heightPoints, c.height) << c.name;
    }
}

TEST(ToolbarDetector, FullScreenHidesTheToolbar)
{
    // The image has a clear edge at 88 and the window is a Chrome one, so both the measurement and
    // the fallback would give 88. Full screen has to be decided before either of them.
    const QImage image = page(800, 600, { { 0, kGrey }, { 88, kWhite } });
    const auto result = detectToolbarHeight(image, true, 1, true);
    EXPECT_EQ(result.note.toStdString(), "This window is full screen, so Chrome already hides its toolbar.");
    EXPECT_EQ(result.heightPoints, 0);
}

TEST(ToolbarDetector, TopRowsPixelsAreRgbaTopFirst)
{
    QImage image(3, 4, QImage::Format_RGB32);
    // Three different channel values, so that red and blue in the wrong order would show.
    image.fill(0xff102030);
    // Marks the top left pixel: it has to come first in the bytes, which fails if the rows run
    // bottom up.
    image.setPixel(0, 0, 0xffaabbcc);
    const auto bytes = topRowsPixels(image, 2);
    ASSERT_TRUE(bytes);
    // Three columns, two rows, four bytes a pixel: 24 bytes, with the other two rows of the image
    // left out.
    ASSERT_EQ(bytes->size(), 3u * 2 * 4);
    EXPECT_EQ((std::vector<std::uint8_t>(bytes->begin(), bytes->begin() + 8)),
        (std::vector<std::uint8_t> { 0xaa, 0xbb, 0xcc, 0xff, 0x10, 0x20, 0x30, 0xff }));
    // No image, or more rows asked for than the image has (5 of 4), gives nothing at all instead
    // of a shorter result.
    EXPECT_FALSE(topRowsPixels(QImage(), 2));
    EXPECT_FALSE(topRowsPixels(image, 5));
}

} // namespace
} // namespace bastovin
