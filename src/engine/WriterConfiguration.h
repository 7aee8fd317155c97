#pragma once

#include "model/FrameStyle.h"
#include "model/Geometry.h"
#include "model/RecordingChoices.h"

#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace bastovin {

class InteractionTracker;

// Where the webcam bubble sits and how it shows the camera.
struct WebcamPlacement {
    WebcamCorner corner = WebcamCorner::bottomRight;
    WebcamSize size = WebcamSize::medium;
    bool mirror = false;
};

// Everything one recording's writer needs to know, filled in by the recording start.
struct WriterConfiguration {
    // The MP4 to write, an absolute path. Nothing already there is replaced: the file then takes
    // the next free name ("… 2.mp4").
    QString outputURL;
    // Where the file is kept when it is removed while it is written and its own folder has gone
    // too (made when missing); empty: only in its own folder, made again.
    QString keepFolder;
    VideoCodec codec = VideoCodec::h264;
    // Output geometry in pixels; `layout.canvas` is the size of every output frame.
    FrameLayout layout;
    // The decorative frame; drawn only when `style.enabled`.
    FrameStyle style;
    // The picture behind the frame when the style's background is the picture (the stored one
    // of `style.imageVersion`); null draws the picture preset's own gradient.
    QImage backgroundPicture;
    // Drawn into the style's title bar.
    QString windowTitle;
    // Crop of the captured frame in fractions of its width and height, origin at the top
    // left; none means the whole frame less `cropTopPoints` at the top.
    std::optional<RectD> customCrop;
    // Capture frame rate, also the rate the encoder expects.
    int fps = 30;
    // Average video bit rate, bits per second.
    std::int64_t videoBitrate = 0;
    // Record a sound track (and mix the sound sources).
    bool hasAudio = false;
    // Points cut off the top of each frame when there is no custom crop.
    double cropTopPoints = 0;
    // Pixels per point of the captured window.
    double pixelsPerPoint = 1;
    // Source of the cursor, click and keystroke overlays; none draws no overlay.
    std::shared_ptr<InteractionTracker> interaction;
    bool showClicks = false;
    bool highlightCursor = false;
    bool showKeys = false;
    // The webcam bubble; none draws no bubble.
    std::optional<WebcamPlacement> webcam;
};

} // namespace bastovin
