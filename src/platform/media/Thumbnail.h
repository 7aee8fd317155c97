#pragma once

#include "platform/media/MediaInput.h"
#include "platform/media/PictureSize.h"

#include <QImage>
#include <optional>

namespace bastovin::media {

// A picture of the video about `seconds` into the file's time line (the keyframe at or before
// that time will do), upright and fitted into `box`, never enlarged. No value when no picture
// can be decoded. A time that is not a number takes the first picture.
std::optional<QImage> makeThumbnail(MediaInput& input, double seconds, PictureSize box);

} // namespace bastovin::media
