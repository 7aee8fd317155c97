#pragma once

#include <cstdint>

namespace bastovin::x11 {

// Modifier keys held with a key, as bits.
enum KeyModifier : unsigned {
    kControl = 1u << 0,
    kAlt = 1u << 1,
    kShift = 1u << 2,
    kSuper = 1u << 3,
};

// The modifier a key symbol stands for (Meta counts as Alt); 0 for every other key.
unsigned modifierOf(std::uint32_t keysym);

} // namespace bastovin::x11
