#pragma once

#include "platform/media/MediaPtr.h"

namespace bastovin::media {

// What a picture's numbers mean: the YUV matrix (ignored for RGB formats) and the range.
struct Colours {
    AVColorSpace matrix = AVCOL_SPC_BT709;
    bool fullRange = false;
};

// The colours of a decoded picture. A picture that does not say which matrix it uses is taken
// as BT.709 from 720 lines up and BT.601 below, as players do.
Colours coloursOf(const AVFrame& frame);

// A scaler between two formats that converts with the given matrices and ranges; null when
// libswscale refuses any of the sizes, formats, flags, thread count or colour details. Left to its defaults libswscale would use BT.601
// for everything and shift every colour of an HD picture. Only sws_scale_frame uses the
// threads.
SwsPtr makeScaler(int fromWidth, int fromHeight, AVPixelFormat from, Colours fromColours, int toWidth,
    int toHeight, AVPixelFormat to, Colours toColours, int flags, int threads = 1);

// From captured BGRX pixels (full-range sRGB) to a BT.709 limited-range YUV format.
SwsPtr makeBgrxToYuvScaler(
    int fromWidth, int fromHeight, int toWidth, int toHeight, AVPixelFormat to, int flags, int threads);

} // namespace bastovin::media
