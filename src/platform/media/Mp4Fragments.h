#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace bastovin::media {

// A fragmented MP4 file whose writer was stopped mid-fragment (the program killed, the
// machine off) ends in a box cut short. Its readers count the samples of that last fragment
// although their data is missing, so the recording claims a length it cannot play.
//
// The length to cut the file back to so it ends with its last complete fragment: the start of
// the box cut short, or of the fragment header whose data it was. No value when the file is
// whole, is not a fragmented MP4 (no complete "moov" with "mvex" first), or the part cut short
// is anything but fragment boxes.
std::optional<std::int64_t> completeFragmentsLength(const std::string& path);

// Cuts the file back as above; true when it was cut.
bool cutIncompleteFragment(const std::string& path);

} // namespace bastovin::media
