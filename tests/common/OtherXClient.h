#pragma once

#include "platform/x11/Connection.h"
#include "platform/x11/HotKeyGrabber.h"

#include <cstdint>
#include <vector>
#include <xcb/xcb.h>

namespace bastovin::test {

// Another program on the test desktop, as the X server sees it: a connection of its own that
// holds key combinations, reads the lock keys and changes the keyboard map. Everything it
// holds is released when it goes.
class OtherXClient {
public:
    // The lock states a combination is grabbed in.
    enum LockStates : unsigned {
        plain = 1u,
        capsLock = 2u,
        numLock = 4u,
        bothLocks = 8u,
        everyLockState = 15u,
    };

    OtherXClient() = default;

    // Takes the combination in the chosen lock states; true when the server granted all.
    bool grab(const x11::KeyCombination& combination, unsigned lockStates = everyLockState);
    void ungrab(const x11::KeyCombination& combination, unsigned lockStates = everyLockState);
    // Whether another client holds the combination without locks: a grab of it is refused.
    bool heldElsewhere(const x11::KeyCombination& combination);

    bool capsLockOn();
    bool numLockOn();
    // Presses the lock keys (xdotool) until the server reports the wanted state.
    void setLocks(bool caps, bool num);
    // Whether the server repeats this key while it is held.
    bool autoRepeats(std::uint32_t keysym);

    // The keyboard map, by key code.
    std::vector<xcb_keycode_t> keycodesOf(std::uint32_t keysym);
    std::vector<xcb_keysym_t> keysymsOf(xcb_keycode_t keycode);
    xcb_keycode_t unusedKeycode();
    void setKeysyms(xcb_keycode_t keycode, const std::vector<xcb_keysym_t>& keysyms);

private:
    std::vector<std::uint16_t> masksFor(const x11::KeyCombination& combination, unsigned lockStates);
    std::uint16_t pointerMask();
    // A round trip: everything sent before has been handled by the server.
    void sync();

    x11::Connection connection_;
};

} // namespace bastovin::test
