#pragma once

#include "model/FrameStyle.h"
#include "model/Geometry.h"
#include "model/RecordingChoices.h"

#include <QString>
#include <optional>

namespace bastovin {

class SettingsStore;

// Every setting one recording needs, read once when it is prepared: changes made while it
// runs apply to the next one.
struct RecordingOptions {
    std::optional<RectD> customCrop; // unit rectangle of the window, top-left origin
    FrameStyle style;
    double cropTop = 0; // points cut off the top of the window (browser toolbar)
    QualityPreset quality = QualityPreset::p1080;
    int fps = 30;
    BitratePreset bitratePreset = BitratePreset::medium;
    double customMbps = 8.0; // as stored, not clamped here
    VideoCodec codec = VideoCodec::h264;
    AudioMode audioMode = AudioMode::none;
    bool micEnabled = false;
    QString micDeviceID; // empty: the default device
    bool countdown = true;
    bool hideCursor = false;
    bool showClicks = false;
    bool highlightCursor = false;
    bool showKeystrokes = false;
    bool webcamEnabled = false;
    QString webcamDeviceID; // empty: the default camera
    WebcamSize webcamSize = WebcamSize::medium;
    WebcamCorner webcamCorner = WebcamCorner::bottomRight;
    bool webcamMirror = true;

    // Registers the defaults of every registered setting in the store.
    static void registerDefaults(SettingsStore& store);

    // Reads every field, each with its fallback.
    static RecordingOptions load(const SettingsStore& store);

    // The encoded frame size for a source of w × h pixels: fitted into the preset's box
    // (enlarging a smaller source), held within the codec's side and area limits, each side
    // even and at least 2.
    static SizeD outputSize(QualityPreset quality, bool hevc, double w, double h);

    // Bits per second for an output of w × h pixels.
    qint64 videoBitrate(double w, double h) const;

    friend bool operator==(const RecordingOptions&, const RecordingOptions&) = default;
};

} // namespace bastovin
