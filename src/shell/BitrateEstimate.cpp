/*
 * Builds the estimate line by mapping the quality to a nominal size and label, then asking the
 * options for the bit rate at that size.
 */
#include "shell/BitrateEstimate.h"

#include "shell/SettingsTexts.h"

namespace bastovin::shell {

namespace texts = settingstexts;

namespace {

struct Nominal {
    int width;
    int height;
    const QString& label;
};

Nominal nominalOf(QualityPreset quality)
{
    switch (quality) {
    case QualityPreset::p720:
        return { 1280, 720, texts::quality720 };
    case QualityPreset::p1080:
        return { 1920, 1080, texts::quality1080 };
    case QualityPreset::p1440:
        return { 2560, 1440, texts::quality1440 };
    case QualityPreset::p2160:
        return { 3840, 2160, texts::quality2160 };
    case QualityPreset::native:
        break;
    }
    // Native has no fixed size here, so it is estimated at 1920 by 1080 under its own label.
    return { 1920, 1080, texts::qualityNative };
}

} // namespace

QString bitrateEstimateText(const RecordingOptions& options)
{
    const Nominal nominal = nominalOf(options.quality);
    // Divided by a million below, so 6,200,000 is passed to the format as 6.2.
    const qint64 bitsPerSecond = options.videoBitrate(nominal.width, nominal.height);
    // asprintf formats in the C locale, so the estimate always has a point.
    return QString::asprintf(texts::estimateFormat, double(bitsPerSecond) / 1'000'000.0,
        nominal.label.toUtf8().constData(), options.fps);
}

} // namespace bastovin::shell
