#pragma once

#include "model/Geometry.h"
#include "model/RecordingOptions.h"

#include <QString>

namespace bastovin::setup {

// The preview card's one-line forecast of the next recording's frames and video bit rate:
// "Output 1728 × 1080 · 30 fps · H.264 · ≈5.6 Mbps", for a window of `window` points recorded at
// `scale` pixels per point (the engine's, captureTarget: X pixels are recorded one to one, so a
// scaled screen changes nothing). A forecast from the settings and the listed frame: the
// start measures the captured content itself, so the two can differ at the extremes.
QString outputLine(const RecordingOptions& options, SizeD window, double scale);

} // namespace bastovin::setup
