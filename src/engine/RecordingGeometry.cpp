/*
 * Turns a window and the chosen options into the sizes and settings of a recording.
 * writerConfiguration runs the chain: captureTarget finds the window's size in points and its
 * scale, recordedArea turns that into the pixels left after cropping, and frameLayout places them
 * on the output canvas.
 */
#include "engine/RecordingGeometry.h"

#include <algorithm>
#include <cmath>

namespace bastovin {

namespace {

// Title bar height of the styled frame, in points.
constexpr double kTitleBarPoints = 28;
// What a cut at the top always leaves of the window, in points.
constexpr double kKeptHeightPoints = 60;
// The smallest recorded side, in pixels.
constexpr double kSmallestSide = 16;

} // namespace

double nearestPixel(double x)
{
    return std::round(x); // halves away from zero
}

CaptureService::Target captureTarget(const CaptureWindow& window)
{
    CaptureService::Target target;
    target.window = window;
    target.filter = ContentFilter::desktopIndependentWindow(window);
    target.pointWidth = target.filter.contentRect.w;
    target.pointHeight = target.filter.contentRect.h;
    // If either side is too small, both are taken from the window's frame, so that width and
    // height come from the same source.
    if (target.pointWidth < 2 || target.pointHeight < 2) {
        target.pointWidth = window.frame.w;
        target.pointHeight = window.frame.h;
    }
    // A reported scale below 1, zero included, is replaced by 2.
    target.scale = target.filter.pointPixelScale < 1 ? 2 : target.filter.pointPixelScale;
    return target;
}

RecordedArea recordedArea(const CaptureService::Target& target, const RecordingOptions& options)
{
    const double w = target.pointWidth, h = target.pointHeight, s = target.scale;
    RecordedArea area;
    // A window 100 points high allows a cut of at most 40; one of 60 or less is not cut at all.
    area.topCut = std::min(options.cropTop, std::max(h - kKeptHeightPoints, 0.0));
    if (!(area.topCut > 0))
        area.topCut = 0; // also a cut that is not a number
    if (options.customCrop) {
        // The custom crop holds fractions of the whole window, so topCut does not reduce this
        // height: half of 800 points at scale 2 is 800 pixels.
        area.width = std::max(options.customCrop->w * w * s, kSmallestSide);
        area.height = std::max(options.customCrop->h * h * s, kSmallestSide);
    } else {
        area.width = w * s;
        area.height = std::max((h - area.topCut) * s, kSmallestSide);
    }
    return area;
}

FrameLayout frameLayout(const RecordingOptions& options, const RecordedArea& area, double scale)
{
    const bool hevc = options.codec == VideoCodec::hevc;
    const double cw = area.width, ch = area.height, s = scale;
    FrameLayout layout;
    if (!options.style.enabled) {
        const SizeD size = RecordingOptions::outputSize(options.quality, hevc, cw, ch);
        layout.canvas = size;
        layout.card = { 0, 0, size.w, size.h };
        // The unit is output pixels per point: 1600 recorded pixels at scale 2, shown 800 wide,
        // give 1.
        layout.unit = size.w / std::max(1.0, cw) * s;
        return layout;
    }
    const FrameStyle style = options.style.withSafeNumbers();
    const double tb = style.titleBar != TitleBarStyle::none ? kTitleBarPoints * s : 0;
    const double d = ch + tb;
    // The padding of both sides together: for an area of 1600 × 1000 with the title bar, 5 percent
    // is 50 a side, so pad is 100 and 1700 × 1100 is asked for.
    const double pad = style.paddingPercent / 100 * std::min(cw, d) * 2;
    const SizeD size = RecordingOptions::outputSize(options.quality, hevc, cw + pad, d + pad);
    // The output size may have other proportions than the request, so the smaller ratio is used
    // and the card fits both ways. If 850 × 550 comes back for the request above, fit is 0.5 and
    // the card is 800 × 500 at (25, 25).
    const double fit = std::min(size.h / (d + pad), size.w / (cw + pad));
    const double cardW = nearestPixel(fit * cw), cardH = nearestPixel(fit * d);
    layout.canvas = size;
    layout.card = { nearestPixel((size.w - cardW) / 2), nearestPixel((size.h - cardH) / 2), cardW, cardH };
    layout.titleBarHeight = nearestPixel(fit * tb);
    layout.unit = s * fit;
    layout.cornerRadius = style.cornerRadius * layout.unit;
    return layout;
}

WriterConfiguration writerConfiguration(const RecordingOptions& options, const CaptureWindow& window,
    const QString& outputURL, const QImage& backgroundPicture)
{
    const CaptureService::Target target = captureTarget(window);
    const RecordedArea area = recordedArea(target, options);
    WriterConfiguration config;
    config.outputURL = outputURL;
    config.codec = options.codec;
    config.layout = frameLayout(options, area, target.scale);
    config.style = options.style;
    if (options.style.enabled && options.style.background == BackgroundPreset::image)
        config.backgroundPicture = backgroundPicture;
    config.windowTitle = window.title.isEmpty() ? window.appName : window.title;
    config.customCrop = options.customCrop;
    config.fps = options.fps;
    // The bitrate depends on the canvas, so the layout has to be set first.
    config.videoBitrate = options.videoBitrate(config.layout.canvas.w, config.layout.canvas.h);
    config.hasAudio = options.audioMode != AudioMode::none || options.micEnabled;
    // The limited cut from recordedArea, not the raw option, so that it agrees with the layout.
    config.cropTopPoints = area.topCut;
    config.pixelsPerPoint = target.scale;
    config.showClicks = options.showClicks;
    config.highlightCursor = options.highlightCursor;
    config.showKeys = options.showKeystrokes;
    if (options.webcamEnabled)
        config.webcam = WebcamPlacement { options.webcamCorner, options.webcamSize, options.webcamMirror };
    return config;
}

} // namespace bastovin
