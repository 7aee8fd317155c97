#include "platform/x11/KeyModifier.h"

#include <xkbcommon/xkbcommon-keysyms.h>

namespace bastovin::x11 {

unsigned modifierOf(std::uint32_t keysym)
{
    switch (keysym) {
    case XKB_KEY_Shift_L:
    case XKB_KEY_Shift_R:
        return kShift;
    case XKB_KEY_Control_L:
    case XKB_KEY_Control_R:
        return kControl;
    case XKB_KEY_Alt_L:
    case XKB_KEY_Alt_R:
    case XKB_KEY_Meta_L:
    case XKB_KEY_Meta_R:
        return kAlt;
    case XKB_KEY_Super_L:
    case XKB_KEY_Super_R:
        return kSuper;
    default:
        return 0;
    }
}

} // namespace bastovin::x11
