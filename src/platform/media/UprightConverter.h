#pragma once

#include "platform/media/MediaPtr.h"

#include <cstdint>
#include <vector>

namespace bastovin::media {

// Draws decoded pictures upright (turned clockwise by `rotation` degrees) at a fixed size, in
// a packed RGB format of four bytes a pixel, with the colours each picture says it has.
class UprightConverter {
public:
    // `threads` share each picture's scaling.
    UprightConverter(
        int rotation, int width, int height, AVPixelFormat format, int flags = SWS_BICUBIC, int threads = 1);

    int width() const { return width_; }
    int height() const { return height_; }

    // Draws `frame` into `to`, rows `stride` bytes apart; false when it cannot be converted.
    bool draw(const AVFrame& frame, std::uint8_t* to, std::ptrdiff_t stride);

private:
    int rotation_;
    int width_;
    int height_;
    AVPixelFormat format_;
    int flags_;
    int threads_;
    SwsPtr scaler_;
    // What the scaler was made for: the source's size, format and colours.
    int fromWidth_ = 0;
    int fromHeight_ = 0;
    int fromFormat_ = -1;
    AVColorSpace fromMatrix_ = AVCOL_SPC_UNSPECIFIED;
    bool fromFull_ = false;
    std::vector<std::uint8_t> turned_;
};

} // namespace bastovin::media
