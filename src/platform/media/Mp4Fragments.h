#pragma once

#include <cstdint>
#include <optional>

namespace bastovin::media {

class InputFile;

// How much of an MP4 file is really there, from its boxes alone.
//
// A fragmented MP4 whose writer was stopped mid-fragment (the program killed, the machine off),
// or that another program is still writing, ends in a box cut short. FFmpeg's reader counts
// every sample the fragment headers list, also those whose data never reached the file, so the
// file claims a length it cannot play. The box walker reads the headers of the complete
// fragments and the sample tables of their runs, and counts a sample only when all its bytes
// are in the file.
struct Mp4Extent {
    // The last top-level box runs past the file's end.
    bool cutShort = false;
    // Only for a fragmented file cut short whose first video track has no samples in its
    // description: the seconds of that track whose samples are all present, from its first
    // sample (0 when none is). None when the walker cannot tell.
    std::optional<double> presentVideo;
    // Samples of the complete fragments (any track) whose data lies past the file's end.
    std::int64_t missingSamples = 0;
};

// Never writes; reads the file only up to its length at opening.
Mp4Extent readMp4Extent(const InputFile& file);

} // namespace bastovin::media
