#pragma once

#include <string>

namespace bastovin {

// One input of the sound server, as the microphone lists it; small enough for the screens
// that show the list to include without the sound service itself.
struct AudioDevice {
    std::string id; // the source's name, which stays the same across restarts
    std::string name; // its description
    bool operator==(const AudioDevice&) const = default;
};

} // namespace bastovin
