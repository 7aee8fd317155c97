#pragma once

#include "engine/CaptureService.h"
#include "engine/WriterConfiguration.h"
#include "model/CaptureWindow.h"
#include "model/RecordingOptions.h"

namespace bastovin {

// How a recording's start sizes the window's capture and the frame around it, from the window
// as the fresh listing gives it and the options read once for this recording.

// The window's capture: its filter, its size in points and its pixels per point.
CaptureService::Target captureTarget(const CaptureWindow& window);

// The part of the window that is recorded.
struct RecordedArea {
    // Points cut off the window's top (the browser toolbar); at least 60 points of window stay.
    double topCut = 0;
    // The recorded part's size in pixels.
    double width = 0;
    double height = 0;
};
RecordedArea recordedArea(const CaptureService::Target& target, const RecordingOptions& options);

// A layout length in whole pixels: the nearest integer, halves away from zero (87.5 is 88,
// -0.5 is -1), the same on both sides of the canvas's origin.
double nearestPixel(double x);

// The output frame for a recorded part of `area`'s size, at `scale` pixels per point.
FrameLayout frameLayout(const RecordingOptions& options, const RecordedArea& area, double scale);

// The writer's configuration for recording `window` into `outputURL` as `options` say, with
// the stored background picture for a style that shows it (the caller reads it:
// BackgroundImageStore::cachedImage of the style's imageVersion). The overlays' tracker is not
// part of it: the recording session adds its own.
WriterConfiguration writerConfiguration(const RecordingOptions& options, const CaptureWindow& window,
    const QString& outputURL, const QImage& backgroundPicture = {});

} // namespace bastovin
