#pragma once

#include "engine/VideoFrame.h"
#include "engine/WriterConfiguration.h"
#include "platform/media/MediaPtr.h"

namespace bastovin {

// The writer's render step without decoration: the captured frame, fitted into the canvas
// keeping its aspect ratio and centred, with black bands where it does not reach, converted
// to BT.709 limited-range YUV 4:2:0.
class StraightConversion {
public:
    explicit StraightConversion(const WriterConfiguration& config);

    // Draws `src` into `dst`, a canvas frame of the writer's pool. `nowSeconds` is the frame's
    // host-clock time (unused here: nothing moves with time).
    void render(const VideoFrame& src, AVFrame* dst, double nowSeconds);
    // The newest webcam picture (no bubble is drawn here).
    void setCamera(VideoFrame frame);

private:
    struct Geometry {
        int srcW = 0, srcH = 0, w = 0, h = 0;
        bool operator==(const Geometry&) const = default;
    };
    media::SwsPtr sws_;
    Geometry geometry_;
    VideoFrame camera_;
};

} // namespace bastovin
