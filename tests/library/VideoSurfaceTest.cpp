// The player's view: frames become pictures of the size they are drawn at, off the main thread.
#include "library/VideoSurface.h"

#include <QApplication>
#include <QTest>
#include <QVideoFrameFormat>
#include <cstring>
#include <gtest/gtest.h>

using namespace bastovin;

namespace {

// Red in BT.709 limited range, and as BGRA bytes.
constexpr std::uint8_t kY = 63, kU = 102, kV = 240;

// Returns an invalid frame when the buffer cannot be mapped. A pixel format without a case below
// keeps whatever bytes its buffer held, so a new format needs its own fill. The chroma planes get
// half the rows, which needs an even height: 36 rows of luma go with 18 of chroma.
QVideoFrame redFrame(QVideoFrameFormat::PixelFormat pixelFormat, QSize size = { 64, 36 })
{
    QVideoFrameFormat format(size, pixelFormat);
    format.setColorSpace(QVideoFrameFormat::ColorSpace_BT709);
    format.setColorRange(QVideoFrameFormat::ColorRange_Video);
    QVideoFrame frame(format);
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    // Writes whole lines, padding included, and starts the pattern again at each row, so a stride
    // wider than the picture cannot shift it. With { kU, kV } the even bytes become U and the odd
    // ones V.
    const auto fill = [&](int plane, int rows, std::initializer_list<std::uint8_t> pattern) {
        std::uint8_t* bits = frame.bits(plane);
        const std::vector<std::uint8_t> repeat(pattern);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < frame.bytesPerLine(plane); ++x)
                bits[y * frame.bytesPerLine(plane) + x] = repeat[std::size_t(x) % repeat.size()];
    };
    const int h = size.height();
    switch (pixelFormat) {
    case QVideoFrameFormat::Format_YUV420P:
        fill(0, h, { kY });
        fill(1, h / 2, { kU });
        fill(2, h / 2, { kV });
        break;
    case QVideoFrameFormat::Format_YV12:
        // YV12 keeps V in plane 1 and U in plane 2, the reverse of YUV420P. A converter that
        // treats both alike would swap the chroma and miss the red check.
        fill(0, h, { kY });
        fill(1, h / 2, { kV });
        fill(2, h / 2, { kU });
        break;
    case QVideoFrameFormat::Format_NV12:
        fill(0, h, { kY });
        fill(1, h / 2, { kU, kV });
        break;
    case QVideoFrameFormat::Format_BGRA8888:
        fill(0, h, { 0, 0, 255, 255 });
        break;
    default:
        break;
    }
    frame.unmap();
    return frame;
}

bool isRed(const QColor& colour)
{
    // Leaves room for rounding in the YUV conversion and for scaling. By the BT.709 limited-range
    // sums, red comes to about 1.164 × 47 + 1.793 × 112 = 255, while green and blue land near 0.
    return colour.red() > 235 && colour.green() < 20 && colour.blue() < 20;
}

} // namespace

TEST(VideoSurface, FramesBecomePicturesOfTheAskedSizeInTheirColours)
{
    for (const auto format : { QVideoFrameFormat::Format_YUV420P, QVideoFrameFormat::Format_YV12,
             QVideoFrameFormat::Format_NV12, QVideoFrameFormat::Format_BGRA8888 }) {
        const QImage picture = VideoSurface::convert(redFrame(format), { 32, 18 });
        ASSERT_EQ(picture.size(), QSize(32, 18)) << int(format);
        EXPECT_TRUE(isRed(picture.pixelColor(16, 9))) << int(format) << " " << picture.pixelColor(16, 9).name().toStdString();
    }
    // A frame without content and an empty target size both give a null picture.
    EXPECT_TRUE(VideoSurface::convert(QVideoFrame(), { 32, 18 }).isNull());
    EXPECT_TRUE(VideoSurface::convert(redFrame(QVideoFrameFormat::Format_NV12), {}).isNull());
}

// The picture is made after the frame was handed over, at the size the view draws it: the
// view's width here, its shape kept.
TEST(VideoSurface, ShowsTheFrameMadeElsewhereAtItsDrawnSize)
{
    VideoSurface surface;
    surface.resize(320, 300);
    surface.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&surface));
    surface.showFrame(redFrame(QVideoFrameFormat::Format_YUV420P));
    // Has to stay directly after showFrame, before the event loop runs again, or the finished
    // picture could already have arrived.
    EXPECT_TRUE(surface.picture().isNull()) << "not made on this thread";
    QTRY_VERIFY_WITH_TIMEOUT(!surface.picture().isNull(), 10000);
    const qreal ratio = surface.devicePixelRatioF();
    // The frame is 64 × 36, so a width of 320 gives 320 × 36 / 64 = 180 rows, in device pixels
    // once multiplied by the ratio.
    EXPECT_EQ(surface.picture().size(), QSize(qRound(320 * ratio), qRound(180 * ratio)));
    // The middle of the 320 × 300 view, which lies on the picture wherever the spare height is
    // split evenly.
    EXPECT_TRUE(isRed(surface.grab().toImage().pixelColor(160 * ratio, 150 * ratio)));

    // A resize makes the last frame again at the new size.
    surface.resize(160, 300);
    QTRY_COMPARE_WITH_TIMEOUT(surface.picture().size(), QSize(qRound(160 * ratio), qRound(90 * ratio)), 10000);
}
