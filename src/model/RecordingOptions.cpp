#include "model/RecordingOptions.h"

#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"

#include <algorithm>
#include <cmath>

namespace bastovin {

namespace {

struct CodecLimits {
    double side;
    double area;
};

CodecLimits limitsFor(bool hevc)
{
    return hevc ? CodecLimits { 8192, 35'389'440 } : CodecLimits { 4096, 9'437'184 };
}

// Rounds down to an even number of at least 2. A side that is a whole number in exact
// arithmetic may come out a hair below it in floating point; the tiny allowance keeps such a
// side from losing two pixels.
double evenSide(double side)
{
    const double nudged = side + std::abs(side) * 1e-12;
    return std::max(2.0, 2 * std::floor(nudged / 2));
}

} // namespace

void RecordingOptions::registerDefaults(SettingsStore& store)
{
    store.registerDefaults(registeredDefaults());
}

RecordingOptions RecordingOptions::load(const SettingsStore& store)
{
    RecordingOptions o;
    if (store.boolValue(keys::customCropEnabled)) {
        const RectD stored { store.doubleValue(keys::cropX), store.doubleValue(keys::cropY),
            store.doubleValue(keys::cropW), store.doubleValue(keys::cropH) };
        // The size is judged after clipping to the window, so a crop lying mostly outside it
        // does not leave a sliver.
        const RectD crop = stored.intersected(RectD::unit());
        if (crop.w > 0.02 && crop.h > 0.02)
            o.customCrop = crop;
    }
    o.style = FrameStyle::load(store);
    o.cropTop = store.boolValue(keys::hideToolbar) ? store.doubleValue(keys::cropTopPoints) : 0;
    o.quality = store.choice<QualityPreset>(keys::qualityPreset);
    o.fps = rawValue(store.choice<FrameRateOption>(keys::frameRate));
    o.bitratePreset = store.choice<BitratePreset>(keys::bitratePreset);
    o.customMbps = store.doubleValue(keys::customBitrateMbps);
    o.codec = store.choice<VideoCodec>(keys::videoCodec);
    o.audioMode = store.choice<AudioMode>(keys::audioMode);
    o.micEnabled = store.boolValue(keys::micEnabled);
    o.micDeviceID = store.stringValue(keys::micDeviceID);
    o.countdown = store.boolValue(keys::countdownEnabled);
    o.hideCursor = store.boolValue(keys::hideCursor);
    o.showClicks = store.boolValue(keys::showClicks);
    o.highlightCursor = store.boolValue(keys::highlightCursor);
    o.showKeystrokes = store.boolValue(keys::showKeystrokes);
    o.webcamEnabled = store.boolValue(keys::webcamEnabled);
    o.webcamDeviceID = store.stringValue(keys::webcamDeviceID);
    o.webcamSize = store.choice<WebcamSize>(keys::webcamSize);
    o.webcamCorner = store.choice<WebcamCorner>(keys::webcamCorner);
    o.webcamMirror = store.boolValue(keys::webcamMirror);
    return o;
}

SizeD RecordingOptions::outputSize(QualityPreset quality, bool hevc, double w, double h)
{
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h))
        return { 2, 2 };

    // Each scaling step sets the limiting side to its bound exactly and scales the other
    // side by multiplying before dividing, so no side lands a rounding error below a whole
    // number.
    double bw = 0, bh = 0;
    switch (quality) {
    case QualityPreset::p720:
        bw = 1280, bh = 720;
        break;
    case QualityPreset::p1080:
        bw = 1920, bh = 1080;
        break;
    case QualityPreset::p1440:
        bw = 2560, bh = 1440;
        break;
    case QualityPreset::p2160:
        bw = 3840, bh = 2160;
        break;
    case QualityPreset::native:
        break;
    }
    if (bw > 0) {
        if (bw * h <= bh * w) {
            h = h * bw / w;
            w = bw;
        } else {
            w = w * bh / h;
            h = bh;
        }
    }

    const CodecLimits limits = limitsFor(hevc);
    if (w > h) {
        if (w > limits.side) {
            h = h * limits.side / w;
            w = limits.side;
        }
    } else if (h > limits.side) {
        w = w * limits.side / h;
        h = limits.side;
    }

    if (w * h > limits.area) {
        const double nw = std::sqrt(limits.area * w / h);
        const double nh = std::sqrt(limits.area * h / w);
        w = nw;
        h = nh;
    }
    return { evenSide(w), evenSide(h) };
}

qint64 RecordingOptions::videoBitrate(double w, double h) const
{
    if (bitratePreset == BitratePreset::custom) {
        // A value that is not a finite number counts as the floor too.
        if (!std::isfinite(customMbps) || customMbps <= 0.5)
            return 500'000;
        return qint64(std::min(customMbps, 200.0) * 1'000'000);
    }
    const double factor = bitratePreset == BitratePreset::low ? 0.05
        : bitratePreset == BitratePreset::high                ? 0.2
                                                              : 0.1;
    double rate = fps * (w * h) * factor;
    if (codec == VideoCodec::hevc)
        rate *= 0.65;
    if (!(rate > 1'500'000))
        rate = 1'500'000;
    if (rate > 80'000'000)
        rate = 80'000'000;
    return qint64(rate);
}

} // namespace bastovin
