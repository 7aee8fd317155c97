#pragma once

#include "platform/media/MediaPtr.h"

#include <optional>

namespace bastovin::media::frameRateTag {

// A recording takes a picture only when its window changed, so neither the number of its
// pictures nor their times tell the rate it was recorded at: the file keeps that rate in its
// metadata, under a key of its own, and the copies made of it keep it too.

// The muxer flags that make the MP4 muxer write such a key (its own tags have no place for it).
inline constexpr const char* kMovFlags = "+use_metadata_tags";

// Notes the rate in the file's metadata, to be written with its header.
void store(AVFormatContext& format, int fps);
// The rate the file keeps; none when it keeps none or one that no recording has.
std::optional<int> read(const AVFormatContext& format);

} // namespace bastovin::media::frameRateTag
