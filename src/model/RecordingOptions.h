#pragma once

#include "model/FrameStyle.h"
#include "model/Geometry.h"
#include "model/RecordingChoices.h"
#include "model/SettingsKeys.h"

#include <QString>
#include <optional>

namespace bastovin {

class SettingsStore;

// Every setting one recording needs, read once when it is prepared: changes made while it
// runs apply to the next one. The member defaults are the settings table's.
struct RecordingOptions {
    std::optional<RectD> customCrop; // unit rectangle of the window, top-left origin
    FrameStyle style;
    double cropTop = 0; // points cut off the top of the window (browser toolbar); none by default
    QualityPreset quality = defaultChoice<QualityPreset>(keys::qualityPreset);
    int fps = rawValue(defaultChoice<FrameRateOption>(keys::frameRate));
    BitratePreset bitratePreset = defaultChoice<BitratePreset>(keys::bitratePreset);
    double customMbps = settingDefault(keys::customBitrateMbps).toDouble(); // as stored, not clamped here
    VideoCodec codec = defaultChoice<VideoCodec>(keys::videoCodec);
    AudioMode audioMode = defaultChoice<AudioMode>(keys::audioMode);
    bool micEnabled = settingDefault(keys::micEnabled).toBool();
    QString micDeviceID = settingDefault(keys::micDeviceID).toString(); // empty: the default device
    bool countdown = settingDefault(keys::countdownEnabled).toBool();
    bool hideCursor = settingDefault(keys::hideCursor).toBool();
    bool showClicks = settingDefault(keys::showClicks).toBool();
    bool highlightCursor = settingDefault(keys::highlightCursor).toBool();
    bool showKeystrokes = settingDefault(keys::showKeystrokes).toBool();
    bool webcamEnabled = settingDefault(keys::webcamEnabled).toBool();
    QString webcamDeviceID = settingDefault(keys::webcamDeviceID).toString(); // empty: the default camera
    WebcamSize webcamSize = defaultChoice<WebcamSize>(keys::webcamSize);
    WebcamCorner webcamCorner = defaultChoice<WebcamCorner>(keys::webcamCorner);
    bool webcamMirror = settingDefault(keys::webcamMirror).toBool();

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
