#pragma once

#include <cstdint>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace bastovin::x11 {

// The modifier bits of the keys that sit on different bits in different keyboard maps: Alt,
// Super and NumLock (Shift, CapsLock and Control have fixed bits).
struct ModifierMasks {
    std::uint16_t alt = XCB_MOD_MASK_1;
    std::uint16_t super = XCB_MOD_MASK_4;
    std::uint16_t numLock = 0; // 0 when the map has no NumLock

    // The X modifier bits for KeyModifier bits.
    std::uint16_t maskFor(unsigned modifiers) const;

    friend bool operator==(const ModifierMasks&, const ModifierMasks&) = default;
};

// Reads the server's modifier map; Alt and Super fall back to Mod1 and Mod4 when unmapped.
ModifierMasks readModifierMasks(xcb_connection_t* c, xcb_key_symbols_t* symbols);

} // namespace bastovin::x11
