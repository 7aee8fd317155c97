#pragma once

#include "platform/media/MediaPtr.h"

namespace bastovin::media {

// A threaded scaler from captured BGRX pixels (full-range sRGB) to a BT.709 limited-range YUV
// format; null when libswscale refuses the sizes. Left to its defaults libswscale would use
// BT.601 and mislabel every colour. Only sws_scale_frame uses the threads.
SwsPtr makeBgrxToYuvScaler(
    int fromWidth, int fromHeight, int toWidth, int toHeight, AVPixelFormat to, int flags, int threads);

} // namespace bastovin::media
