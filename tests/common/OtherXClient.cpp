/*
 * Plays a second X client over one connection: it grabs key combinations on the root window, reads
 * the lock keys and edits the keyboard map. Grabbing and ungrabbing both work out their key codes
 * and modifier masks through the same two helpers, with a symbol table made afresh for each
 * lookup. Requests that bring no answer are followed by a round trip, so their effect is in place
 * when the method returns.
 */
#include "common/OtherXClient.h"

#include "common/Fixtures.h"
#include "platform/x11/ModifierMap.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <xcb/xcb_keysyms.h>

namespace bastovin::test {

namespace {

struct SymbolsDeleter {
    void operator()(xcb_key_symbols_t* symbols) const { xcb_key_symbols_free(symbols); }
};
using Symbols = std::unique_ptr<xcb_key_symbols_t, SymbolsDeleter>;

} // namespace

// A key grab matches the exact modifier state, and the lock keys count as modifiers, so each lock
// state needs a mask of its own. With Control (4), Caps Lock (2) and Num Lock on Mod2 (16), all
// four states give 4, 6, 20 and 22.
std::vector<std::uint16_t> OtherXClient::masksFor(const x11::KeyCombination& combination, unsigned lockStates)
{
    Symbols symbols(xcb_key_symbols_alloc(connection_.get()));
    const x11::ModifierMasks masks = x11::readModifierMasks(connection_.get(), symbols.get());
    const std::uint16_t mask = masks.maskFor(combination.modifiers);
    std::vector<std::uint16_t> out;
    if (lockStates & plain)
        out.push_back(mask);
    if (lockStates & capsLock)
        out.push_back(mask | XCB_MOD_MASK_LOCK);
    if (lockStates & numLock)
        out.push_back(mask | masks.numLock);
    if (lockStates & bothLocks)
        out.push_back(mask | masks.numLock | XCB_MOD_MASK_LOCK);
    return out;
}

bool OtherXClient::grab(const x11::KeyCombination& combination, unsigned lockStates)
{
    xcb_connection_t* c = connection_.get();
    std::vector<xcb_void_cookie_t> cookies;
    // A keysym may sit on several keys, so each of its key codes is grabbed with each mask. The
    // requests all go out before the first result is awaited.
    for (const xcb_keycode_t keycode : keycodesOf(combination.keysym))
        for (const std::uint16_t mask : masksFor(combination, lockStates))
            cookies.push_back(xcb_grab_key_checked(
                c, 1, connection_.root(), mask, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    // A keysym on no key sends no request, and that must not count as granted.
    bool all = !cookies.empty();
    // The loop goes on after a refusal so that each cookie's error is collected. Grabs that were
    // granted stay in force even when the result is false.
    for (const xcb_void_cookie_t cookie : cookies)
        if (x11::Reply<xcb_generic_error_t> error(xcb_request_check(c, cookie)); error)
            all = false;
    return all;
}

// Looks the key codes and masks up again, so the keyboard map must still be the one the grab was
// made with. Combinations this client does not hold are left as they are.
void OtherXClient::ungrab(const x11::KeyCombination& combination, unsigned lockStates)
{
    for (const xcb_keycode_t keycode : keycodesOf(combination.keysym))
        for (const std::uint16_t mask : masksFor(combination, lockStates))
            xcb_ungrab_key(connection_.get(), keycode, connection_.root(), mask);
    sync();
}

// Finds out by trying: the server refuses a grab that another client has. Both paths ungrab, so a
// plain grab this client held before the call is gone afterwards.
bool OtherXClient::heldElsewhere(const x11::KeyCombination& combination)
{
    if (!grab(combination, plain)) {
        ungrab(combination, plain); // whatever part of it was granted
        return true;
    }
    ungrab(combination, plain);
    return false;
}

std::uint16_t OtherXClient::pointerMask()
{
    x11::Reply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(
        connection_.get(), xcb_query_pointer(connection_.get(), connection_.root()), nullptr));
    // The mask carries modifiers and pointer buttons alike, so callers pick out their bit. Without
    // a reply the locks read as off.
    return pointer ? pointer->mask : 0;
}

bool OtherXClient::capsLockOn()
{
    return pointerMask() & XCB_MOD_MASK_LOCK;
}

bool OtherXClient::numLockOn()
{
    Symbols symbols(xcb_key_symbols_alloc(connection_.get()));
    const x11::ModifierMasks masks = x11::readModifierMasks(connection_.get(), symbols.get());
    // Caps Lock has a fixed modifier bit, but Num Lock's depends on the modifier map; a mask of 0
    // means that no modifier carries it.
    return masks.numLock && (pointerMask() & masks.numLock);
}

void OtherXClient::setLocks(bool caps, bool num)
{
    const bool done = waitUntil(
        [&] {
            // A press toggles the lock, so it is sent only when the state differs.
            if (capsLockOn() != caps)
                run(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("Caps_Lock") });
            if (numLockOn() != num)
                run(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("Num_Lock") });
            // Gives the server up to a second to show the new state before the next attempt;
            // pressing again too soon would toggle the lock back.
            return waitUntil([&] { return capsLockOn() == caps && numLockOn() == num; }, 1000);
        },
        10000);
    if (!done)
        ADD_FAILURE() << "the lock keys did not reach caps " << caps << " num " << num;
}

bool OtherXClient::autoRepeats(std::uint32_t keysym)
{
    x11::Reply<xcb_get_keyboard_control_reply_t> control(xcb_get_keyboard_control_reply(
        connection_.get(), xcb_get_keyboard_control(connection_.get()), nullptr));
    // With the global switch off no key repeats, whatever its own bit says.
    if (!control || !control->global_auto_repeat)
        return false;
    const std::vector<xcb_keycode_t> keycodes = keycodesOf(keysym);
    if (keycodes.empty())
        return false;
    const xcb_keycode_t keycode = keycodes.front();
    // One bit per key code, eight to a byte: key code 38 is bit 6 of byte 4.
    return control->auto_repeats[keycode / 8] & (1u << (keycode % 8));
}

std::vector<xcb_keycode_t> OtherXClient::keycodesOf(std::uint32_t keysym)
{
    Symbols symbols(xcb_key_symbols_alloc(connection_.get()));
    std::vector<xcb_keycode_t> out;
    x11::Reply<xcb_keycode_t> keycodes(xcb_key_symbols_get_keycode(symbols.get(), keysym));
    // The list ends with XCB_NO_SYMBOL and is null when no key has the keysym.
    for (const xcb_keycode_t* k = keycodes.get(); k && *k != XCB_NO_SYMBOL; ++k)
        out.push_back(*k);
    return out;
}

std::vector<xcb_keysym_t> OtherXClient::keysymsOf(xcb_keycode_t keycode)
{
    xcb_connection_t* c = connection_.get();
    x11::Reply<xcb_get_keyboard_mapping_reply_t> map(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, keycode, 1), nullptr));
    if (!map)
        return {};
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(map.get());
    // The keysyms lie inside the reply, so they are copied out before it is freed.
    return std::vector<xcb_keysym_t>(keysyms, keysyms + map->keysyms_per_keycode);
}

xcb_keycode_t OtherXClient::unusedKeycode()
{
    const xcb_setup_t* setup = xcb_get_setup(connection_.get());
    for (int keycode = setup->max_keycode; keycode > setup->min_keycode; --keycode) {
        bool empty = true;
        for (const xcb_keysym_t keysym : keysymsOf(static_cast<xcb_keycode_t>(keycode)))
            empty = empty && keysym == XCB_NO_SYMBOL;
        if (empty)
            return static_cast<xcb_keycode_t>(keycode);
    }
    // X key codes start at 8, so 0 cannot be mistaken for a key.
    return 0;
}

void OtherXClient::setKeysyms(xcb_keycode_t keycode, const std::vector<xcb_keysym_t>& keysyms)
{
    xcb_change_keyboard_mapping(connection_.get(), 1, keycode,
        static_cast<std::uint8_t>(keysyms.size()), keysyms.data());
    sync();
}

void OtherXClient::sync()
{
    // The server handles a connection's requests in order, so any request with a reply will do;
    // the focus itself is not used.
    x11::Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(
        connection_.get(), xcb_get_input_focus(connection_.get()), nullptr));
}

} // namespace bastovin::test
