#pragma once

#include "model/RecordingOptions.h"

#include <QString>

namespace bastovin::shell {

// The Settings page's estimate line: the bit rate of the chosen quality, frame rate, bitrate
// and codec at the quality's nominal size (never a real window's), as "≈ 6.2 Mbps at 1080p,
// 30 fps" with a point whatever the locale.
QString bitrateEstimateText(const RecordingOptions& options);

} // namespace bastovin::shell
