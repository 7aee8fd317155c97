#pragma once

#include "platform/media/ExportControl.h"
#include "platform/media/MediaInput.h"
#include "platform/media/OutputFile.h"
#include "platform/media/TimeRange.h"

namespace bastovin::media {

// Copies the main video and sound of `range` into `dest` as an MP4 file, packets as they
// are: from the keyframe at or before the range's start (so the copy can begin a little
// early) up to the range's end, times moved so that keyframe is at 0. `dest` is written through
// its descriptor only. The input must have been opened with the control's stop token. Throws
// MediaError or Cancelled; `dest` is then removed (while its name still holds it).
void remuxRange(MediaInput& input, const HeldFile& dest, TimeRange range, const ExportControl& control);

// Whether MP4 can carry every video and sound stream of the file unchanged.
bool mp4CanCarry(const MediaInput& input);

} // namespace bastovin::media
