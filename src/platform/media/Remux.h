#pragma once

#include "platform/media/ExportControl.h"
#include "platform/media/MediaInput.h"
#include "platform/media/TimeRange.h"

namespace bastovin::media {

// Copies the main video and sound of `range` into a new MP4 file at `dest`, packets as they
// are: from the keyframe at or before the range's start (so the copy can begin a little
// early) up to the range's end, times moved so that keyframe is at 0. The input must have
// been opened with the control's stop token. Throws MediaError or Cancelled; the file at
// `dest` is then removed.
void remuxRange(MediaInput& input, const std::string& dest, TimeRange range, const ExportControl& control);

// Whether MP4 can carry every video and sound stream of the file unchanged.
bool mp4CanCarry(const MediaInput& input);

} // namespace bastovin::media
