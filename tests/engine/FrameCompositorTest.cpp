/*
 * Renders synthetic windows through FrameCompositor into 4:2:0 pictures and checks the pixels that
 * come out. The helpers build the inputs: flat or patterned frames, a plain or styled
 * configuration, and output pictures filled with a junk value so that an unwritten area shows.
 * Results are read back either as raw Y, U and V from the output or as RGB through a YuvCanvas
 * made from it. Many tests render several times with the same compositor and picture on purpose,
 * because leftovers from an earlier frame are what they look for. OverlayRig adds a tracker with a
 * settable mouse and clock for clicks, cursor and keys, and the last test takes the styled picture
 * through the writer and decodes it again.
 */
#include "engine/FrameCompositor.h"

#include "common/MediaProbe.h"
#include "engine/WriterTestSupport.h"
#include "platform/media/Scaler.h"

#include <QPainter>
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

using namespace bastovin;

namespace {

VideoFrame solid(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return VideoFrame::fromImage(image);
}

// An output picture as the writer's pool hands it out: never cleared.
media::FramePtr outputPicture(int w, int h)
{
    // av_frame_alloc gives a frame without pixel memory. Format and size must be set before
    // av_frame_get_buffer, which works out the planes from them.
    media::FramePtr f(av_frame_alloc());
    f->format = AV_PIX_FMT_YUV420P;
    f->width = w;
    f->height = h;
    EXPECT_EQ(av_frame_get_buffer(f.get(), 0), 0);
    // A recognisable junk value, so that a pixel the compositor fails to write cannot pass for
    // black. The chroma planes have half the rows, rounded up: 41 rows of luma go with 21 of
    // chroma.
    for (int i = 0; i < 3; ++i)
        std::memset(f->data[i], 0x55, std::size_t(f->linesize[i]) * (i ? (h + 1) / 2 : h));
    return f;
}

// The card covers the whole canvas and has no title bar, so the window's content is the full
// picture.
WriterConfiguration plainConfig(int w, int h)
{
    WriterConfiguration c;
    c.layout.canvas = { double(w), double(h) };
    c.layout.card = { 0, 0, double(w), double(h) };
    c.layout.unit = 1;
    return c;
}

// A 480 × 300 canvas with a 400 × 240 card under a 28-pixel title bar: the content is 400 × 212
// at (40, 58).
WriterConfiguration styledConfig()
{
    WriterConfiguration c = plainConfig(480, 300);
    c.layout.card = { 40, 30, 400, 240 };
    c.layout.titleBarHeight = 28;
    c.layout.cornerRadius = 20;
    c.style.enabled = true;
    c.style.background = BackgroundPreset::custom;
    // Both colours are the same and the shadow is off, so the background is one flat value that
    // tests can compare at any point outside the card.
    c.style.colorA = c.style.colorB = QStringLiteral("#336699");
    c.style.shadow = 0;
    c.style.borderWidth = 4;
    c.style.borderColor = QStringLiteral("#FF00FF");
    c.style.titleBar = TitleBarStyle::light;
    c.windowTitle = QStringLiteral("Bastovin test window");
    return c;
}

struct Yuv {
    int y, u, v;
};

Yuv backgroundYuv()
{
    // This relies on the project's own conversion, which is why the colour test below compares
    // with literal numbers instead.
    const bt709::Yuv v = bt709::fromRgb(0x33, 0x66, 0x99);
    return { v.y, v.u, v.v };
}

// The values of a pixel in the encoder's 4:2:0 picture.
Yuv sample(const AVFrame* f, int x, int y)
{
    // A 2 × 2 block of pixels shares one chroma sample, so (240, 164) and (241, 165) both read U
    // and V at (120, 82). The integer division has to come before the multiplication by the line
    // size, or odd rows would land in the middle of a line.
    return { f->data[0][y * f->linesize[0] + x], f->data[1][y / 2 * f->linesize[1] + x / 2],
        f->data[2][y / 2 * f->linesize[2] + x / 2] };
}

void expectNear(Yuv actual, Yuv expected, int tolerance, const char* what = "")
{
    // These are EXPECT checks, so one wrong pixel reports its three components together.
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.u, expected.u, tolerance) << what;
    EXPECT_NEAR(actual.v, expected.v, tolerance) << what;
}

void expectRgb(QRgb actual, QColor expected, int tolerance, const char* what = "")
{
    EXPECT_NEAR(qRed(actual), expected.red(), tolerance) << what;
    EXPECT_NEAR(qGreen(actual), expected.green(), tolerance) << what;
    EXPECT_NEAR(qBlue(actual), expected.blue(), tolerance) << what;
}

TEST(FrameCompositorTest, ColoursComeOutAsBt709LimitedRange)
{
    struct Case {
        QColor colour;
        Yuv expected;
    };
    // Under BT.601 red would give Y 81 and green Y 145.
    const Case cases[] = { { Qt::white, { 235, 128, 128 } }, { Qt::black, { 16, 128, 128 } },
        { Qt::red, { 63, 102, 240 } }, { Qt::green, { 173, 42, 26 } }, { Qt::blue, { 32, 240, 118 } } };
    // The smaller source is exactly half the canvas each way, so it is doubled and leaves no
    // bands: the corner must have the colour as well as the centre.
    for (const QSize source : { QSize(64, 48), QSize(32, 24) }) { // copied 1:1, and scaled
        FrameCompositor compositor(plainConfig(64, 48));
        auto out = outputPicture(64, 48);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.colour.name().toStdString() + " from " + std::to_string(source.width()));
            compositor.render(solid(source.width(), source.height(), c.colour), out.get(), 0);
            expectNear(sample(out.get(), 32, 24), c.expected, 2);
            expectNear(sample(out.get(), 0, 0), c.expected, 2);
        }
    }
}

TEST(FrameCompositorTest, SameSizeIsCopiedPixelForPixel)
{
    QImage image(67, 41, QImage::Format_RGB32); // odd on purpose
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 37 + y * 11) & 255, (x * 5 + y * 29) & 255, (x * y) & 255));
    FrameCompositor compositor(plainConfig(67, 41));
    auto out = outputPicture(67, 41);
    compositor.render(VideoFrame::fromImage(image), out.get(), 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Luma alone is compared, since chroma is shared between neighbouring pixels and
            // cannot match a single one of them.
            ASSERT_NEAR(sample(out.get(), x, y).y, bt709::fromRgb(qRed(p), qGreen(p), qBlue(p)).y, 1)
                << x << "," << y;
        }
    }
}

// The window alone is converted straight into the output picture: every plane as the working
// canvas would have made it, odd sizes and the last odd row included.
TEST(FrameCompositorTest, DirectConversionMatchesTheWorkingCanvas)
{
    // The sizes reach different ends of a row and column: 67 is two runs of 32 and 3 pixels over,
    // 64 has no remainder, and 2 × 1 and 1 × 3 do not even fill whole 2 × 2 chroma blocks.
    for (const QSize size : { QSize(67, 41), QSize(64, 48), QSize(2, 1), QSize(1, 3) }) {
        SCOPED_TRACE(size.width() * 1000 + size.height());
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb((x * 37 + y * 11) & 255, (x * 5 + y * 29) & 255, (x * y * 7) & 255));
        YuvCanvas canvas(size.width(), size.height());
        ASSERT_FALSE(canvas.isNull());
        // The reference takes two steps: conversion into the canvas at full resolution, then
        // reduction to 4:2:0. The direct conversion must equal it exactly, as the compositor can
        // switch between the two ways from one frame to the next.
        convertBgrx(image.constBits(), int(image.bytesPerLine()), size.width(), size.height(), canvas.planes(), {});
        auto expected = outputPicture(size.width(), size.height());
        canvas.writeTo420(expected.get(), canvas.rect());
        auto direct = outputPicture(size.width(), size.height());
        convertBgrxTo420(image.constBits(), int(image.bytesPerLine()), direct.get());
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const Yuv a = sample(direct.get(), x, y), b = sample(expected.get(), x, y);
                ASSERT_TRUE(a.y == b.y && a.u == b.u && a.v == b.v) << x << "," << y;
            }
        // And through the compositor, which takes that way for a plain recording.
        FrameCompositor compositor(plainConfig(size.width(), size.height()));
        auto rendered = outputPicture(size.width(), size.height());
        compositor.render(VideoFrame::fromImage(image), rendered.get(), 0);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const Yuv a = sample(rendered.get(), x, y), b = sample(expected.get(), x, y);
                ASSERT_TRUE(a.y == b.y && a.u == b.u && a.v == b.v) << x << "," << y;
            }
    }
}

// A row is converted 32 pixels at a time, then 16, then one by one: every colour, whatever its
// fourth byte, comes out the same the first way (columns 0-31 of this picture) as the second
// (columns 32-47).
TEST(FrameCompositorTest, EveryColourConvertsAlikeAlongTheRow)
{
    // Each row holds 16 colours three times over. One pass covers 4096 × 16 = 65536 colours, so
    // 256 passes go through all 2^24.
    constexpr int width = 48, rows = 4096, perRow = 16;
    std::vector<std::uint32_t> pixels(std::size_t(width) * rows);
    YuvCanvas canvas(width, rows);
    ASSERT_FALSE(canvas.isNull());
    int differing = 0;
    QString first;
    for (std::uint32_t start = 0; start < (1u << 24); start += rows * perRow) {
        for (int y = 0; y < rows; ++y)
            for (int i = 0; i < perRow; ++i) {
                const std::uint32_t rgb = start + std::uint32_t(y * perRow + i);
                for (int copy = 0; copy < 3; ++copy) {
                    // The three copies of a colour get different fourth bytes, 85 apart modulo
                    // 256: colour 1 gets 7, 92 and 177. A conversion that let this byte leak into
                    // the result would make the copies differ.
                    const std::uint32_t x = std::uint32_t((rgb * 7 + copy * 85) & 255) << 24;
                    pixels[std::size_t(y) * width + i + perRow * copy] = rgb | x;
                }
            }
        convertBgrx(reinterpret_cast<const std::uint8_t*>(pixels.data()), width * 4, width, rows, canvas.planes(),
            QPoint(0, 0));
        for (int y = 0; y < rows; ++y)
            for (int plane = 0; plane < 3; ++plane) {
                // The canvas keeps chroma at full width, so the same column index serves all three
                // planes.
                const std::uint8_t* row = canvas.at(plane, 0, y);
                for (int i = 0; i < perRow; ++i)
                    if (row[i] != row[i + perRow] || row[i] != row[i + 2 * perRow]) {
                        // Only the first mismatch is described, while the rest are counted; a
                        // broken conversion could otherwise produce millions of messages.
                        if (differing++ == 0)
                            first = QStringLiteral("colour %1 plane %2: %3 %4 %5")
                                        .arg(start + std::uint32_t(y * perRow + i), 6, 16, QLatin1Char('0'))
                                        .arg(plane)
                                        .arg(row[i])
                                        .arg(row[i + perRow])
                                        .arg(row[i + 2 * perRow]);
                    }
            }
    }
    EXPECT_EQ(differing, 0) << first.toStdString();
}

TEST(FrameCompositorTest, TopCutRemovesTheTopRows)
{
    // Each source row's grey level tells which row it is.
    QImage image(64, 100, QImage::Format_RGB32);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, qRgb(y * 2, y * 2, y * 2));
    WriterConfiguration config = plainConfig(64, 80);
    // Ten points at 2 pixels each cut 20 rows and leave 80, the canvas's height, so nothing is
    // scaled. Output row 0 is then source row 20 with grey 40, and row 79 is source row 99 with
    // grey 198.
    config.cropTopPoints = 10;
    config.pixelsPerPoint = 2;
    FrameCompositor compositor(config);
    auto out = outputPicture(64, 80);
    compositor.render(VideoFrame::fromImage(image), out.get(), 0);
    EXPECT_EQ(sample(out.get(), 10, 0).y, bt709::fromRgb(40, 40, 40).y);
    EXPECT_EQ(sample(out.get(), 10, 79).y, bt709::fromRgb(198, 198, 198).y);
}

TEST(FrameCompositorTest, NarrowerWindowIsCentredBetweenBlackBands)
{
    // 100 × 100 into 192 × 108: scaled to 108 × 108 at x = 42.
    FrameCompositor compositor(plainConfig(192, 108));
    auto out = outputPicture(192, 108);
    compositor.render(solid(100, 100, Qt::white), out.get(), 0);
    // The columns sit on both sides of each seam: the window covers 42 to 149, so 41 and 150 must
    // still be pure black. The junk in the output picture means that the bands have to be painted,
    // not just left alone.
    for (int y : { 0, 54, 107 }) {
        EXPECT_EQ(sample(out.get(), 0, y).y, 16);
        EXPECT_EQ(sample(out.get(), 41, y).y, 16);
        EXPECT_NEAR(sample(out.get(), 42, y).y, 235, 1);
        EXPECT_NEAR(sample(out.get(), 149, y).y, 235, 1);
        EXPECT_EQ(sample(out.get(), 150, y).y, 16);
        EXPECT_EQ(sample(out.get(), 191, y).y, 16);
    }
}

// A plain recording converts the window straight into the picture and makes its working canvas
// only when a frame needs it: a window resized mid-recording shows between black bands, and back
// at its size fills the picture again.
TEST(FrameCompositorTest, APlainWindowResizedMidwayShowsBetweenBandsAndBack)
{
    FrameCompositor compositor(plainConfig(192, 108));
    auto out = outputPicture(192, 108);
    const Yuv black { 16, 128, 128 }, red { 63, 102, 240 }, green { 173, 42, 26 }, white { 235, 128, 128 };
    // The order matters. The second step must paint black over the red edges left in the same
    // picture by the first, and the fourth uses the working canvas again after a direct frame,
    // when it could still hold the white window.
    const struct {
        QSize size;
        QColor colour;
        Yuv edge, centre; // at the picture's left edge and at its centre
    } steps[] = {
        { { 192, 108 }, Qt::red, red, red },
        { { 100, 100 }, Qt::white, black, white }, // 108 × 108 at x = 42
        { { 192, 108 }, Qt::green, green, green },
        { { 100, 100 }, Qt::red, black, red },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.colour.name().toStdString());
        compositor.render(solid(step.size.width(), step.size.height(), step.colour), out.get(), 0);
        expectNear(sample(out.get(), 0, 54), step.edge, 1, "the left edge");
        expectNear(sample(out.get(), 191, 54), step.edge, 1, "the right edge");
        expectNear(sample(out.get(), 96, 54), step.centre, 1, "the centre");
    }
}

TEST(FrameCompositorTest, StyledFrameShowsBackgroundCardBorderAndTitleBar)
{
    const WriterConfiguration config = styledConfig();
    FrameCompositor compositor(config);
    // Without style layers the checks below would have nothing to look at, so the test stops here.
    ASSERT_TRUE(compositor.hasStyleLayers());
    EXPECT_EQ(compositor.contentPixels(), QRect(40, 58, 400, 212));
    auto out = outputPicture(480, 300);
    // The window has exactly the content's size, 240 - 28 = 212 rows, so it is copied without
    // scaling and its green stays flat up to the border.
    compositor.render(solid(400, 212, Qt::green), out.get(), 0);
    const YuvCanvas c = YuvCanvas::from420(out.get());
    const QColor background("#336699");

    expectRgb(c.rgbAt(0, 0), background, 3, "top-left corner of the canvas");
    expectRgb(c.rgbAt(479, 299), background, 3, "bottom-right corner of the canvas");
    expectNear(sample(out.get(), 0, 0), backgroundYuv(), 2, "background in the output");
    expectNear(sample(out.get(), 240, 164), { 173, 42, 26 }, 1, "the window at the card's centre");
    // This is the card's bottom-left pixel, which the 20-pixel corner radius cuts away.
    expectRgb(c.rgbAt(40, 269), background, 3, "outside the rounded corner");
    // The border lets a little of the window through: the numbers fit magenta at 85 % over green,
    // with 0.85 × 255 = 217 for red and blue and 0.15 × 255 = 38 for green. Column 42 lies within
    // the 4-pixel border, which begins at 40.
    expectRgb(c.rgbAt(42, 160), QColor(217, 38, 217), 4, "the border over the window");
    expectRgb(c.rgbAt(240, 267), QColor(217, 38, 217), 4, "the border along the bottom");
    expectRgb(c.rgbAt(120, 36), QColor::fromRgbF(0.925f, 0.925f, 0.933f), 3, "the title bar");
    // The title's glyphs depend on the installed fonts, so the test looks for one dark pixel
    // anywhere in the bar's middle 208 columns rather than at a fixed place.
    int darkest = 255;
    for (int y = 30; y < 58; ++y)
        for (int x = 40 + 96; x < 440 - 96; ++x)
            darkest = std::min(darkest, qGray(c.rgbAt(x, y)));
    EXPECT_LT(darkest, 140) << "title text";
}

TEST(FrameCompositorTest, ShadowIsDarkerBelowTheCardThanAbove)
{
    WriterConfiguration config = styledConfig();
    config.style.shadow = 0.6;
    config.style.borderWidth = 0;
    config.style.titleBar = TitleBarStyle::none;
    config.layout.titleBarHeight = 0;
    FrameCompositor compositor(config);
    auto out = outputPicture(480, 300);
    compositor.render(solid(400, 240, Qt::white), out.get(), 0);
    // Both points are about ten rows from the card, which covers rows 30 to 269. A shadow spread
    // evenly around it would darken them alike, so the difference has to come from its downward
    // shift.
    const int below = sample(out.get(), 240, 280).y, above = sample(out.get(), 240, 20).y;
    EXPECT_LT(below + 10, above);
}

// A compositor with a real tracker on a desktop whose mouse and clock the test sets: a grey
// 200 × 120 window at (1000, 500), one point per pixel.
struct OverlayRig {
    // The tracker's callbacks keep a pointer to this object, so a rig must stay where it was made:
    // copying or moving it would leave them reading the old one's mouse and clock.
    WriterConfiguration config = plainConfig(200, 120);
    QPointF mouse { -1, -1 };
    double clock = 0;
    std::shared_ptr<InteractionTracker> tracker;
    std::unique_ptr<FrameCompositor> compositor;
    media::FramePtr out = outputPicture(200, 120);

    OverlayRig(bool clicks, bool cursor, bool keys)
    {
        InteractionTracker::Desktop desktop;
        desktop.mouseLocation = [this] { return mouse; };
        desktop.now = [this] { return clock; };
        tracker = InteractionTracker::create(std::move(desktop));
        // Starting the tracker gives it the window's frame, which has the same size as the canvas.
        // A screen point therefore becomes a canvas pixel by subtracting (1000, 500).
        tracker->start({ 1000, 500, 200, 120 }, std::nullopt, false, false);
        config.interaction = tracker;
        config.showClicks = clicks;
        config.highlightCursor = cursor;
        config.showKeys = keys;
        // The compositor is built last because it is handed the configuration here, with the
        // tracker and the three switches already filled in.
        compositor = std::make_unique<FrameCompositor>(config);
    }
    void click(QPointF at, double time)
    {
        // recordClick takes no time of its own, so the clock has to be set first, or the click
        // would be dated with the time of the previous event. The same goes for keys.
        clock = time;
        tracker->recordClick(at);
    }
    void press(std::uint32_t keysym, const char* text, unsigned modifiers, double time)
    {
        clock = time;
        tracker->recordKey({ keysym, QString::fromUtf8(text), modifiers });
    }
    YuvCanvas render(double now)
    {
        // The time of the picture is passed in directly and leaves the rig's clock alone. An
        // event's age is the difference between the two.
        compositor->render(solid(200, 120, QColor(128, 128, 128)), out.get(), now);
        return YuvCanvas::from420(out.get());
    }
};

bool reddish(QRgb p)
{
    // The window's grey has equal red and green, so a lead of 30 means that something red was
    // drawn over it.
    return qRed(p) > qGreen(p) + 30;
}

TEST(FrameCompositorTest, ClickDrawsARingThatFadesAndIsNoSquare)
{
    OverlayRig rig(true, false, false);
    rig.click({ 1100, 560 }, 10.0); // canvas (100, 60)
    YuvCanvas c = rig.render(10.1); // age 0.1: R = 21.7
    // Both points are 20 pixels from the centre, just within the radius. The corners checked below
    // are 28 away, where colour would appear only if the ring's bounding square were painted.
    EXPECT_TRUE(reddish(c.rgbAt(120, 60)));
    EXPECT_TRUE(reddish(c.rgbAt(100, 40)));
    expectRgb(c.rgbAt(100, 60), QColor(128, 128, 128), 2, "centre");
    expectRgb(c.rgbAt(120, 80), QColor(128, 128, 128), 2, "corner of the ring's square");
    expectRgb(c.rgbAt(80, 40), QColor(128, 128, 128), 2, "corner of the ring's square");

    c = rig.render(10.7);
    expectRgb(c.rgbAt(120, 60), QColor(128, 128, 128), 2, "after 0.7 s");

    // On the window's edge it is drawn; off the window it is not.
    rig.click({ 1000, 500 }, 11.0);
    rig.click({ 1201, 560 }, 11.0);
    c = rig.render(11.1);
    EXPECT_TRUE(reddish(c.rgbAt(14, 14)));
    expectRgb(c.rgbAt(199, 60), QColor(128, 128, 128), 2, "click beside the window");
}

TEST(FrameCompositorTest, CursorGlowsYellow)
{
    OverlayRig rig(false, true, false);
    rig.mouse = { 1050, 530 }; // canvas (50, 30)
    YuvCanvas c = rig.render(1);
    const QRgb p = c.rgbAt(50, 30);
    // Yellow is red and green without blue, so both must stand out against blue for the glow to
    // count.
    EXPECT_GT(qRed(p), qBlue(p) + 40);
    EXPECT_GT(qGreen(p), qBlue(p) + 30);
    expectRgb(c.rgbAt(50, 70), QColor(128, 128, 128), 2, "beyond the glow");
    // Outside the window: nothing.
    rig.mouse = { 999, 530 };
    c = rig.render(1);
    expectRgb(c.rgbAt(0, 30), QColor(128, 128, 128), 2);
}

TEST(FrameCompositorTest, KeystrokeBadgeSitsAboveTheBottomCentre)
{
    OverlayRig rig(false, false, true);
    rig.press(XKB_KEY_s, "S", x11::kSuper, 0.5);
    // The same badge is made directly to learn its size, which depends on the font. The positions
    // below are derived from it, so they hold whatever fonts are installed.
    const QImage badge = *OverlayRenderer::keystrokeBadge(QStringLiteral("Super+S"), 1);
    YuvCanvas c = rig.render(1);
    // The badge is centred on the 200-pixel canvas, and its lower edge is 28 pixels above the
    // bottom, at row 92.
    const int left = 100 - badge.width() / 2, bottom = 120 - 28;
    // The dark padding at the badge's left, its white text in the middle, grey around it.
    EXPECT_LT(qGray(c.rgbAt(left + 10, bottom - badge.height() / 2)), 60);
    // Where the strokes of the letters fall is not known, so the brightest pixel along one row
    // through the text is taken.
    int brightest = 0;
    for (int x = left; x < left + badge.width(); ++x)
        brightest = std::max(brightest, qGray(c.rgbAt(x, bottom - badge.height() / 2 + 2)));
    EXPECT_GT(brightest, 200);
    expectRgb(c.rgbAt(100, bottom + 3), QColor(128, 128, 128), 2, "below the badge");
    expectRgb(c.rgbAt(left - 3, bottom - 10), QColor(128, 128, 128), 2, "beside the badge");
}

TEST(FrameCompositorTest, BadgeCacheIsKeyedByScaleAndNeverHoldsMoreThan60)
{
    OverlayRig rig(false, false, true);
    rig.press(XKB_KEY_k, "K", x11::kControl, 0.5);
    YuvCanvas c = rig.render(1);
    EXPECT_EQ(qGray(c.rgbAt(100, 30)), 128); // a one-point badge is lower
    // The window is now 160 points wide: 1.25 pixels per point, and a larger badge.
    rig.tracker->setWindowFrame({ 1000, 500, 160, 120 });
    c = rig.render(1.1);
    // The same shortcut now has two entries, one for each scale. Looking it up by text alone would
    // have reused the small badge.
    EXPECT_EQ(rig.compositor->badgeCacheSize(), 2u);
    EXPECT_LT(qGray(c.rgbAt(100, 30)), 60);

    // Seventy different shortcuts, one per frame.
    const unsigned modifiers[] = { x11::kControl, x11::kAlt, x11::kSuper };
    // Dividing by 26 picks the modifier and the remainder picks the letter, so no pair repeats: 26
    // with Control, 26 with Alt and 18 with Super. Each is rendered a tenth of a second after its
    // key press, so that its badge is really needed.
    for (int i = 0; i < 70; ++i) {
        const char letter[2] = { char('A' + i % 26), 0 };
        rig.press(XKB_KEY_a + std::uint32_t(i % 26), letter, modifiers[i / 26], 10.0 + i);
        rig.render(10.1 + i);
        // Checked after each frame, as a cache that overshoots and is trimmed later would pass a
        // check made at the end alone.
        ASSERT_LE(rig.compositor->badgeCacheSize(), 60u);
    }
    EXPECT_GT(rig.compositor->badgeCacheSize(), 0u);
}

TEST(FrameCompositorTest, WebcamBubbleShowsTheMirroredCameraInsideTheCanvas)
{
    // 320 × 240, large bubble bottom right: 72 pixels at (241, 161), centre (277, 197).
    WriterConfiguration config = plainConfig(320, 240);
    config.webcam = WebcamPlacement { WebcamCorner::bottomRight, WebcamSize::large, true };
    FrameCompositor compositor(config);
    auto out = outputPicture(320, 240);
    const VideoFrame window = solid(320, 240, QColor(128, 128, 128));
    compositor.render(window, out.get(), 0);
    expectRgb(YuvCanvas::from420(out.get()).rgbAt(277, 197), QColor(128, 128, 128), 2, "no picture yet");

    // Red on the camera's left, blue on its right; mirrored, red shows on the right.
    QImage camera(160, 120, QImage::Format_RGB32);
    camera.fill(Qt::red);
    // The temporary painter is destroyed at the end of this statement, so painting has finished
    // before the image is made into a frame on the next line.
    QPainter(&camera).fillRect(80, 0, 80, 120, Qt::blue);
    compositor.setCamera(VideoFrame::fromImage(camera));
    compositor.render(window, out.get(), 0);
    const YuvCanvas c = YuvCanvas::from420(out.get());
    // 18 pixels is a quarter of the bubble's width, which puts each point in the middle of its
    // half, well away from the seam between the colours and from the rim.
    expectRgb(c.rgbAt(277 + 18, 197), Qt::red, 6, "right half");
    expectRgb(c.rgbAt(277 - 18, 197), Qt::blue, 6, "left half");
    // The corner is about 51 pixels from the centre, while the disc's radius is 36.
    EXPECT_GT(qGray(c.rgbAt(241, 161)), 90); // the square's corner is outside the disc
    const Yuv inOutput = sample(out.get(), 277 + 18, 197);
    EXPECT_GT(inOutput.v, 200);
}

TEST(FrameCompositorTest, WebcamShadowOnTheFrameDoesNotBuildUp)
{
    WriterConfiguration config = styledConfig();
    config.layout.card = { 20, 20, 280, 200 };
    config.layout.canvas = { 320, 240 };
    config.layout.titleBarHeight = 0;
    config.style.titleBar = TitleBarStyle::none;
    config.style.borderWidth = 0;
    config.webcam = WebcamPlacement { WebcamCorner::bottomRight, WebcamSize::large, false };
    FrameCompositor compositor(config);
    auto out = outputPicture(320, 240);
    const VideoFrame window = solid(280, 200, Qt::white);
    compositor.render(window, out.get(), 0);
    // With a 200-high content the bubble is 60 pixels wide, from (234, 154) to (294, 214). Row 224
    // is 10 rows below it and 4 below the card, so it is static background that the window never
    // repaints.
    const int before = sample(out.get(), 264, 224).y; // below the card, under the bubble's shadow
    compositor.setCamera(solid(64, 48, Qt::green));
    compositor.render(window, out.get(), 0);
    const int first = sample(out.get(), 264, 224).y;
    expectNear(sample(out.get(), 264, 184), { 173, 42, 26 }, 3, "camera at the bubble's centre");
    // The camera picture stays set, so these frames are identical to the one before. If the shadow
    // were blended over the previous output instead of a fresh background, this point would get
    // darker with each of them.
    for (int i = 0; i < 3; ++i)
        compositor.render(window, out.get(), 0);
    EXPECT_LT(first, before - 5);
    EXPECT_EQ(sample(out.get(), 264, 224).y, first);
}

TEST(FrameCompositorTest, WebcamOfANarrowContentIsClippedToTheCanvas)
{
    for (const WebcamCorner corner : { WebcamCorner::bottomRight, WebcamCorner::topLeft }) {
        WriterConfiguration config = plainConfig(200, 400);
        config.layout.card = { 96, 0, 8, 400 }; // an 8-pixel-wide window: the bubble is 120 pixels
        config.webcam = WebcamPlacement { corner, WebcamSize::large, true };
        FrameCompositor compositor(config);
        auto out = outputPicture(200, 400);
        compositor.setCamera(solid(64, 48, Qt::green));
        compositor.render(solid(8, 400, Qt::white), out.get(), 0);
        // Both points are on the bubble's middle row at the canvas's edge, where it is cut off.
        // Bottom right it covers columns -16 to 104, so column 0 is 44 from its centre; top left
        // it covers 96 to 216, so column 199 is 43 from it. Both are within the radius of 60.
        const QPoint centre = corner == WebcamCorner::bottomRight ? QPoint(0, 340) : QPoint(199, 60);
        expectNear(sample(out.get(), centre.x(), centre.y()), { 173, 42, 26 }, 3);
    }
}

TEST(FrameCompositorTest, TinyAndEmptySourcesAreSafe)
{
    WriterConfiguration config = plainConfig(64, 48);
    // A quarter of such a source would be 2 × 2 pixels or less, below the minimum crop, so the
    // crop has to widen to the whole source and stop at its edges.
    config.customCrop = RectD { 0.5, 0.5, 0.5, 0.5 };
    FrameCompositor compositor(config);
    auto out = outputPicture(64, 48);
    for (const int side : { 4, 2, 1 }) {
        compositor.render(solid(side, side, Qt::red), out.get(), 0);
        expectNear(sample(out.get(), 32, 24), { 63, 102, 240 }, 2, "a tiny source fills the window");
    }
    // No picture at all: the window's area is black, and nothing is read.
    compositor.render(VideoFrame {}, out.get(), 0);
    expectNear(sample(out.get(), 32, 24), { 16, 128, 128 }, 0);
    VideoFrame broken = solid(16, 16, Qt::red);
    // A row of 16 pixels needs 64 bytes. Stepping by 8 contradicts the stated width, so the frame
    // is treated like an empty one.
    broken.stride = 8; // shorter than a row
    compositor.render(broken, out.get(), 0);
    expectNear(sample(out.get(), 32, 24), { 16, 128, 128 }, 0);
    // An output picture smaller than the canvas is left as it is.
    auto small = outputPicture(32, 24);
    compositor.render(solid(64, 48, Qt::red), small.get(), 0);
    // The junk value is still there, so not even the part that would have fitted was written.
    expectNear(sample(small.get(), 16, 12), { 0x55, 0x55, 0x55 }, 0);
}

TEST(FrameCompositorTest, EachPoolPictureGetsTheWholeFrameOnce)
{
    FrameCompositor compositor(styledConfig());
    auto a = outputPicture(480, 300), b = outputPicture(480, 300);
    const VideoFrame green = solid(400, 212, Qt::green), red = solid(400, 212, Qt::red);
    compositor.render(green, a.get(), 0);
    compositor.render(red, b.get(), 0);
    for (AVFrame* f : { a.get(), b.get() }) {
        expectNear(sample(f, 0, 0), backgroundYuv(), 2, "static background");
        expectNear(sample(f, 479, 299), backgroundYuv(), 2, "static background");
    }
    expectNear(sample(a.get(), 240, 164), { 173, 42, 26 }, 1);
    expectNear(sample(b.get(), 240, 164), { 63, 102, 240 }, 1);
    // The first picture comes round again, as in a pool. Its window must change to red while the
    // background it received earlier stays intact.
    compositor.render(red, a.get(), 0);
    expectNear(sample(a.get(), 240, 164), { 63, 102, 240 }, 1);
    expectNear(sample(a.get(), 0, 0), backgroundYuv(), 2);
}

// A pool picture first handed out after the recording has run a while (the writer makes more
// when the encoder falls behind) must come out byte for byte as one used from the start: the
// static frame around the window included, right up to the window's edge.
TEST(FrameCompositorTest, APoolPictureFirstSeenLateMatchesOneUsedFromTheStart)
{
    WriterConfiguration withWebcam = styledConfig();
    withWebcam.webcam = WebcamPlacement { WebcamCorner::bottomRight, WebcamSize::large, false };
    WriterConfiguration inset = plainConfig(480, 300);
    // The left edge at 41 splits a chroma pair: columns 40 and 41 share one sample, half band and
    // half window. Mixing in the picture's old contents there would leave a trace of earlier
    // colours.
    inset.layout.card = { 41, 20, 397, 260 }; // odd edges, away from the canvas's
    const struct {
        const char* name;
        WriterConfiguration config;
        QSize window;
    } cases[] = {
        { "styled, the window at its size", styledConfig(), { 400, 212 } },
        { "styled, the window scaled", styledConfig(), { 293, 155 } },
        { "styled with the webcam", withWebcam, { 400, 212 } },
        { "plain, inset", inset, { 397, 260 } },
        { "plain, inset between black bands", inset, { 200, 260 } },
    };
    const QColor colours[] = { Qt::green, Qt::red, Qt::white, Qt::magenta };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameCompositor compositor(c.config);
        auto early = outputPicture(480, 300);
        // Four frames in different colours give the early picture a history. The late one is
        // created after them, while the early one is still alive, so the two cannot share memory.
        for (const QColor& colour : colours) {
            if (c.config.webcam)
                compositor.setCamera(solid(64, 48, colour));
            compositor.render(solid(c.window.width(), c.window.height(), colour), early.get(), 0);
        }
        auto late = outputPicture(480, 300);
        const VideoFrame last = solid(c.window.width(), c.window.height(), Qt::cyan);
        compositor.render(last, early.get(), 0);
        compositor.render(last, late.get(), 0);
        for (int plane = 0; plane < 3; ++plane) {
            const int rows = plane == 0 ? 300 : 150, columns = plane == 0 ? 480 : 240;
            int differing = 0;
            // Rows are compared by their visible columns alone, because the padding up to the line
            // size is not part of the picture. The result counts differing rows, not bytes.
            for (int y = 0; y < rows; ++y)
                differing += std::memcmp(early->data[plane] + y * early->linesize[plane],
                                 late->data[plane] + y * late->linesize[plane], std::size_t(columns))
                    != 0;
            EXPECT_EQ(differing, 0) << "rows differing in plane " << plane;
        }
    }
}

TEST(FrameCompositorTest, ScaledWindowFollowsItsSizeAndColourFromFrameToFrame)
{
    // The scaler, its working picture and the pool picture are kept from frame to frame: a window
    // that is resized (or repainted) mid-recording must show as it is now, never as it was.
    const Yuv black { 16, 128, 128 };
    // The content is 400 × 212. The first size halves to fill it exactly; the second becomes 200
    // wide and starts at x = 140, so the point at x = 60 must turn from green to black. The last
    // step returns to the first size, and white must replace both the blue and the bands.
    const struct {
        QSize size;
        QColor colour;
        Yuv centre, left; // at the content's centre, and 20 pixels in from its left edge
    } steps[] = {
        { { 800, 424 }, Qt::green, { 173, 42, 26 }, { 173, 42, 26 } }, // fills the content
        { { 400, 424 }, Qt::red, { 63, 102, 240 }, black }, // 200 wide, between black bands
        { { 800, 600 }, Qt::blue, { 32, 240, 118 }, black }, // 400 × 300 fits as 282 × 212
        { { 800, 424 }, Qt::white, { 235, 128, 128 }, { 235, 128, 128 } },
    };
    FrameCompositor compositor(styledConfig());
    auto out = outputPicture(480, 300);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.colour.name().toStdString());
        compositor.render(solid(step.size.width(), step.size.height(), step.colour), out.get(), 0);
        expectNear(sample(out.get(), 240, 164), step.centre, 2, "the window");
        expectNear(sample(out.get(), 60, 164), step.left, 2, "the left of the content");
        expectNear(sample(out.get(), 0, 0), backgroundYuv(), 2, "the background");
    }
}

// The window is converted and scaled a band of rows at a time: the picture must be the one a
// single pass of the same filters over the whole converted window gives, with no seam between
// bands, whether the window shrinks or grows on the canvas.
TEST(FrameCompositorTest, ScaledWindowMatchesOnePassOverTheWholeWindow)
{
    const QRect content(40, 58, 400, 212);
    // One size is halved and the other enlarged about 1.37 times. Both fill the content
    // completely, so the reference scaler can aim at the whole 400 × 212 with no bands to allow
    // for.
    for (const QSize size : { QSize(800, 424), QSize(293, 155) }) {
        SCOPED_TRACE(size.width());
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, qRgb((x * 7 + y * 3) & 255, (y * 13) & 255, ((x ^ y) * 5) & 255));
        FrameCompositor compositor(styledConfig());
        auto out = outputPicture(480, 300);
        compositor.render(VideoFrame::fromImage(image), out.get(), 0);

        const VideoFrame source = VideoFrame::fromImage(image);
        YuvCanvas flat(size.width(), size.height());
        ASSERT_FALSE(flat.isNull());
        convertBgrx(source.row(0), source.stride, size.width(), size.height(), flat.planes(), QPoint(0, 0));
        // Grey goes in and grey comes out with the same colour settings, so this scaler does
        // nothing but filter the luma. Its flags belong to the comparison: another filter or
        // rounding mode would change values that are compared exactly.
        const media::SwsPtr luma = media::makeScaler(size.width(), size.height(), AV_PIX_FMT_GRAY8,
            { AVCOL_SPC_BT709, true }, content.width(), content.height(), AV_PIX_FMT_GRAY8,
            { AVCOL_SPC_BT709, true }, SWS_LANCZOS | SWS_ACCURATE_RND);
        ASSERT_TRUE(luma);
        std::vector<std::uint8_t> expected(std::size_t(content.width()) * content.height());
        // sws_scale takes arrays of plane pointers and strides; a grey picture uses the first
        // entry and leaves the others null.
        const std::uint8_t* const from[4] = { flat.at(0, 0, 0), nullptr, nullptr, nullptr };
        const int fromStride[4] = { flat.planes().stride[0], 0, 0, 0 };
        std::uint8_t* const into[4] = { expected.data(), nullptr, nullptr, nullptr };
        const int intoStride[4] = { content.width(), 0, 0, 0 };
        ASSERT_EQ(sws_scale(luma.get(), from, fromStride, 0, size.height(), into, intoStride), content.height());

        // Inside the rounded corners and the border, the luma is the scaler's own.
        int differing = 0;
        // The margin of 24 is the corner radius of 20 plus the border's 4, so no pixel counted
        // here has anything blended over it.
        for (int y = 24; y < content.height() - 24; ++y)
            for (int x = 24; x < content.width() - 24; ++x)
                differing += out->data[0][(content.y() + y) * out->linesize[0] + content.x() + x]
                    != expected[std::size_t(y) * content.width() + x];
        EXPECT_EQ(differing, 0);
    }
}

// The whole way through the writer and x264: flat areas decode to what was composed.
TEST(FrameCompositorTest, StyledRecordingDecodesToTheComposedColours)
{
    // The directory is removed when this object goes, so it is declared before the writer:
    // destruction runs in reverse order, and the writer lets go of its file first. The clock
    // precedes the writer for the same reason.
    QTemporaryDir dir;
    WriterConfiguration config = styledConfig();
    config.outputURL = dir.filePath(QStringLiteral("styled.mp4"));
    config.fps = 30;
    config.videoBitrate = 4'000'000;
    test::ManualClock clock;
    WriterEnvironment environment;
    environment.hostNow = clock.fn();
    auto writer = WriterService::create(config, environment);
    writer->start();
    for (int i = 0; i < 5; ++i) {
        VideoFrame frame = solid(400, 212, Qt::green);
        // The five frames are a thirtieth of a second apart, in step with the configured rate.
        frame.ptsNs = std::int64_t(i) * test::kSec / 30;
        test::feed(*writer, frame);
    }
    clock.set(test::kSec);
    ASSERT_TRUE(test::finishWriter(*writer).path);

    // The first frame is decoded to bare planes without headers or padding: 144000 bytes of Y
    // followed by 36000 each of U and V, 216000 in all.
    const QByteArray yuv = test::ffmpegOutput(config.outputURL,
        { QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
            QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p") });
    ASSERT_EQ(yuv.size(), 480 * 300 * 3 / 2);
    auto at = [&](int x, int y) {
        auto byte = [&](int i) { return int(static_cast<unsigned char>(yuv[i])); };
        // U starts after the Y plane at 480 × 300, and V a quarter of that size later, at 5/4 of
        // it. The cast to unsigned char keeps values above 127 from turning negative where char is
        // signed.
        return Yuv { byte(y * 480 + x), byte(480 * 300 + y / 2 * 240 + x / 2),
            byte(480 * 300 * 5 / 4 + y / 2 * 240 + x / 2) };
    };
    expectNear(at(10, 10), backgroundYuv(), 3, "background");
    expectNear(at(240, 164), { 173, 42, 26 }, 3, "window");
    // The same light grey as in the styled frame test, given here on the 0 to 255 scale. The
    // tolerance of 3 leaves room for what the lossy encoding changes.
    const bt709::Yuv bar = bt709::fromRgb(0.925 * 255, 0.925 * 255, 0.933 * 255);
    expectNear(at(120, 36), { bar.y, bar.u, bar.v }, 3, "title bar");
}

} // namespace
