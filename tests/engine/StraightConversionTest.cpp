#include "engine/StraightConversion.h"

#include "engine/WriterTestSupport.h"

#include <gtest/gtest.h>

using namespace bastovin;

// The frame is fitted into the canvas keeping its shape, centred, with black around it.
TEST(StraightConversion, FitsTheFrameIntoTheCanvasWithBlackBands)
{
    struct Case {
        int srcW, srcH;
        int x0, y0, x1, y1; // where the picture lands in the 64 x 64 canvas
    };
    for (Case c :
        { Case { 64, 32, 0, 16, 64, 48 }, Case { 16, 64, 24, 0, 40, 64 }, Case { 128, 128, 0, 0, 64, 64 } }) {
        SCOPED_TRACE(testing::Message() << c.srcW << "x" << c.srcH);
        auto canvas = media::makeFrame();
        canvas->format = AV_PIX_FMT_YUV420P;
        canvas->width = canvas->height = 64;
        ASSERT_GE(av_frame_get_buffer(canvas.get(), 0), 0);
        std::memset(canvas->data[0], 200, canvas->linesize[0] * 64); // stale pixels from an earlier frame

        StraightConversion conversion { WriterConfiguration {} };
        conversion.render(test::solidFrame(c.srcW, c.srcH, 255, 0, 0, 0), canvas.get(), 0);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const bool inside = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
                ASSERT_NEAR(canvas->data[0][y * canvas->linesize[0] + x], inside ? 63 : 16, 1)
                    << x << "," << y;
                ASSERT_NEAR(canvas->data[2][y / 2 * canvas->linesize[2] + x / 2], inside ? 240 : 128, 1);
            }
    }
}
