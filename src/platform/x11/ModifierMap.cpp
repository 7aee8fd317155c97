#include "platform/x11/ModifierMap.h"

#include "platform/x11/Connection.h"
#include "platform/x11/KeyModifier.h"

#include <xkbcommon/xkbcommon-keysyms.h>

namespace bastovin::x11 {

std::uint16_t ModifierMasks::maskFor(unsigned modifiers) const
{
    std::uint16_t mask = 0;
    if (modifiers & kShift)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & kControl)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & kAlt)
        mask |= alt;
    if (modifiers & kSuper)
        mask |= super;
    return mask;
}

ModifierMasks readModifierMasks(xcb_connection_t* c, xcb_key_symbols_t* symbols)
{
    ModifierMasks masks;
    Reply<xcb_get_modifier_mapping_reply_t> map(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    if (!map)
        return masks;
    ModifierMasks found { 0, 0, 0 };
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(map.get());
    const int perModifier = map->keycodes_per_modifier;
    // Mod1 to Mod5 are the modifiers 3 to 7.
    for (int modifier = 3; modifier < 8; ++modifier) {
        const auto bit = static_cast<std::uint16_t>(1u << modifier);
        for (int k = 0; k < perModifier; ++k) {
            const xcb_keycode_t keycode = keycodes[modifier * perModifier + k];
            if (keycode == 0)
                continue;
            for (int column = 0; column < 4; ++column) {
                const xcb_keysym_t keysym = xcb_key_symbols_get_keysym(symbols, keycode, column);
                if (keysym == XKB_KEY_Num_Lock && !found.numLock)
                    found.numLock = bit;
                else if (modifierOf(keysym) == kAlt && !found.alt)
                    found.alt = bit;
                else if (modifierOf(keysym) == kSuper && !found.super)
                    found.super = bit;
            }
        }
    }
    if (found.alt)
        masks.alt = found.alt;
    if (found.super)
        masks.super = found.super;
    masks.numLock = found.numLock;
    return masks;
}

} // namespace bastovin::x11
