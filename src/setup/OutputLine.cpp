/*
 * Works out the forecast in stages: the source size in pixels, then the style's title bar and
 * padding, then the output size for the quality and codec, from which the bit rate follows.
 */
#include "setup/OutputLine.h"

#include "setup/RecordStepTexts.h"

#include <algorithm>

namespace bastovin::setup {

namespace {

// The drawn title bar's height in points.
constexpr double kTitleBarPoints = 28;
// The shortest source side the forecast assumes, in pixels.
constexpr double kSmallestSide = 16;

} // namespace

QString outputLine(const RecordingOptions& options, SizeD window, double scale)
{
    const double s = scale;
    double w = 0, h = 0;
    // A custom crop holds shares of the window and replaces cropTop, which applies only without
    // one.
    if (options.customCrop) {
        w = window.w * s * options.customCrop->w;
        h = window.h * s * options.customCrop->h;
    } else {
        w = window.w * s;
        h = std::max((window.h - options.cropTop) * s, kSmallestSide);
    }
    if (options.style.enabled) {
        const double t = options.style.titleBar != TitleBarStyle::none ? kTitleBarPoints * s : 0;
        const double c = h + t;
        // Padding is measured on the shorter side, title bar included, and added at both ends of
        // each axis: 1000 × 800 with p = 40 becomes 1080 × 880.
        const double p = options.style.paddingPercent / 100 * std::min(w, c);
        w = w + 2 * p;
        h = c + 2 * p;
    }
    const bool hevc = options.codec == VideoCodec::hevc;
    const SizeD out = RecordingOptions::outputSize(options.quality, hevc, w, h);
    const qint64 bitrate = options.videoBitrate(out.w, out.h);
    return recordtexts::outputLine(int(out.w), int(out.h), options.fps == 60 ? 60 : 30,
        hevc ? recordtexts::hevc : recordtexts::h264, double(bitrate) / 1e6);
}

} // namespace bastovin::setup
