#pragma once

#include <cstdint>
#include <map>
#include <set>

namespace bastovin::x11 {

// Tells a key going down from the X server repeating a key that is held. The core protocol
// sends every repeat as a release and a press with the same time stamp; with the keyboard
// extension's detectable auto-repeat a held key sends presses without releases in between.
// Both are caught.
class KeyRepeatFilter {
public:
    // True when this press is a new one, false when it repeats a held key.
    bool press(std::uint8_t keycode, std::uint32_t time);
    void release(std::uint8_t keycode, std::uint32_t time);
    // After the keyboard was remapped the same key codes may name other keys.
    void clear();

private:
    std::set<std::uint8_t> down_;
    std::map<std::uint8_t, std::uint32_t> lastRelease_;
};

} // namespace bastovin::x11
