#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace bastovin::media {

class InputFile;

// A 32-bit big-endian word of the file, as a reader of the whole samples is to read it.
struct Mp4Patch {
    std::int64_t at = 0;
    std::uint32_t value = 0;
};

// How much of an MP4 file is really there, from its boxes alone.
//
// A fragmented MP4 whose writer was stopped mid-fragment (the program killed, the machine off),
// or that another program is still writing, ends in a box cut short. FFmpeg's reader counts
// every sample the fragment headers list, also those whose data never reached the file, so the
// file claims a length it cannot play. The box walker reads the headers of the complete
// fragments and the sample tables of their runs, and counts a sample only when all its bytes
// are in the file.
struct Mp4Extent {
    // The file begins with a file-type box of an MP4 brand, which a reader that tries every
    // format takes for MP4 before any other format.
    bool typedAsMp4 = false;
    // The last top-level box runs past the file's end.
    bool cutShort = false;
    // The bytes a reader of the whole samples is given: all of them, except that a last box
    // cut short that holds no sample data (a fragment's header) is left out.
    std::int64_t wholeLength = 0;
    // Only for a fragmented file cut short: the words a reader that believes every sample a
    // fragment lists reads changed, so that it finds the samples present and no others. Each
    // run whose samples are not all there counts only its first whole ones, and a track left
    // without any sample is hidden (its box becomes a "free" one, which readers pass over).
    // In the order of the file.
    std::vector<Mp4Patch> patches;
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
