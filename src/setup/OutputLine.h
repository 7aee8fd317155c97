#pragma once

#include "model/Geometry.h"
#include "model/RecordingOptions.h"

#include <QString>

namespace bastovin::setup {

// The preview card's one-line forecast of the next recording's frames and video bit rate:
// "Output 1728 × 1080 · 30 fps · H.264 · ≈5.6 Mbps", for a window of `window` points on a
// screen of `scale` pixels per point. A forecast from the settings and the listed frame: the
// start measures the captured content itself, so the two can differ at the extremes.
QString outputLine(const RecordingOptions& options, SizeD window, double scale);

// The screen's pixels per point the forecast uses: the primary screen's, 2 without a screen.
double primaryScreenScale();

} // namespace bastovin::setup
