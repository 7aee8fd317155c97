// Global hot keys on the test desktop's X server, pressed with xdotool. Serial: the keys go to
// the whole desktop.
#include "common/Fixtures.h"
#include "common/OtherXClient.h"
#include "platform/x11/XcbHotKeyGrabber.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace bastovin::x11 {
namespace {

using namespace Qt::StringLiterals;
using test::OtherXClient;
using test::run;
using test::waitUntil;

const KeyCombination ctrlAltR { XKB_KEY_r, kControl | kAlt };
// Pressed after the keys under test: once its press arrives, every press before it has been
// handled, since the server sends them in order.
const KeyCombination marker { XKB_KEY_F12, kControl | kAlt | kShift };
const QString markerKeys = u"ctrl+alt+shift+F12"_s;

class Presses {
public:
    explicit Presses(XcbHotKeyGrabber& grabber)
        : spy_(&grabber, &HotKeyGrabber::pressed)
        , marker_(*grabber.grab(marker))
    {
    }

    // How often `id` was pressed since the last call, counted up to a marker press.
    int count(HotKeyGrabber::GrabId id)
    {
        run(u"xdotool"_s, { u"key"_s, markerKeys });
        EXPECT_TRUE(waitUntil([&] { return countOf(marker_) > 0; }, 10000));
        const int n = countOf(id);
        spy_.clear();
        return n;
    }

private:
    int countOf(HotKeyGrabber::GrabId id) const
    {
        int n = 0;
        for (const auto& arguments : spy_)
            n += arguments[0].value<HotKeyGrabber::GrabId>() == id;
        return n;
    }

    QSignalSpy spy_;
    HotKeyGrabber::GrabId marker_;
};

void press(const QString& keys)
{
    run(u"xdotool"_s, { u"key"_s, keys });
}

TEST(XcbHotKeyGrabber, APressCountsOnceInEveryLockStateAndWhileHeld)
{
    XcbHotKeyGrabber grabber;
    ASSERT_TRUE(grabber.available());
    const auto id = grabber.grab(ctrlAltR);
    ASSERT_TRUE(id);
    Presses presses(grabber);
    OtherXClient desktop;
    const auto locksOff = qScopeGuard([&] { desktop.setLocks(false, false); });

    const std::pair<bool, bool> locks[] = { { false, false }, { true, false }, { false, true }, { true, true } };
    for (const auto& [caps, num] : locks) {
        desktop.setLocks(caps, num);
        press(u"ctrl+alt+r"_s);
        EXPECT_EQ(presses.count(*id), 1) << "caps " << caps << " num " << num;
    }
    desktop.setLocks(false, false);

    // A held key repeats on the server; it still counts once.
    ASSERT_TRUE(desktop.autoRepeats(XKB_KEY_r));
    run(u"xdotool"_s, { u"keydown"_s, u"ctrl+alt+r"_s });
    waitUntil([] { return false; }, 1500); // the key is held this long
    run(u"xdotool"_s, { u"keyup"_s, u"ctrl+alt+r"_s });
    EXPECT_EQ(presses.count(*id), 1);

    // Other modifiers with the key are another combination.
    press(u"ctrl+alt+shift+r"_s);
    press(u"ctrl+r"_s);
    EXPECT_EQ(presses.count(*id), 0);

    grabber.ungrab(*id);
    press(u"ctrl+alt+r"_s);
    EXPECT_EQ(presses.count(*id), 0);
}

TEST(XcbHotKeyGrabber, ACombinationAnotherProgramHoldsInOneLockStateIsNotTakenAtAll)
{
    OtherXClient other;
    ASSERT_TRUE(other.grab(ctrlAltR, OtherXClient::numLock));
    XcbHotKeyGrabber grabber;
    EXPECT_FALSE(grabber.grab(ctrlAltR));
    // The lock states the server did grant were given back.
    EXPECT_TRUE(waitUntil(
        [&] { return other.grab(ctrlAltR, OtherXClient::plain | OtherXClient::capsLock | OtherXClient::bothLocks); }));

    other.ungrab(ctrlAltR);
    const auto id = grabber.grab(ctrlAltR);
    EXPECT_TRUE(id);
    EXPECT_TRUE(other.heldElsewhere(ctrlAltR));
    grabber.ungrab(*id);
    EXPECT_TRUE(waitUntil([&] { return !other.heldElsewhere(ctrlAltR); }));

    // Everything held is given back when the grabber goes.
    {
        XcbHotKeyGrabber leaving;
        ASSERT_TRUE(leaving.grab(ctrlAltR));
        EXPECT_TRUE(other.heldElsewhere(ctrlAltR));
    }
    EXPECT_TRUE(waitUntil([&] { return !other.heldElsewhere(ctrlAltR); }));
}

TEST(XcbHotKeyGrabber, FollowsItsKeyToAnotherKeyCodeWhenTheKeyboardIsRemapped)
{
    XcbHotKeyGrabber grabber;
    const auto id = grabber.grab(ctrlAltR);
    ASSERT_TRUE(id);
    Presses presses(grabber);
    OtherXClient other;
    const std::vector<xcb_keycode_t> rKeys = other.keycodesOf(XKB_KEY_r);
    ASSERT_EQ(rKeys.size(), 1u);
    const xcb_keycode_t oldKey = rKeys[0];
    const xcb_keycode_t newKey = other.unusedKeycode();
    ASSERT_NE(newKey, 0);
    const std::vector<xcb_keysym_t> rSymbols = other.keysymsOf(oldKey);
    const std::vector<xcb_keysym_t> noSymbols(rSymbols.size(), XCB_NO_SYMBOL);
    const auto restore = qScopeGuard([&] {
        other.setKeysyms(newKey, noSymbols);
        other.setKeysyms(oldKey, rSymbols);
    });

    // The grabber takes the key again when the server tells it of the new map; until then a
    // press goes to the window in front, so the press is repeated until it is counted.
    const auto pressedOnce = [&] {
        press(u"ctrl+alt+r"_s);
        return presses.count(*id) == 1;
    };
    other.setKeysyms(oldKey, noSymbols);
    other.setKeysyms(newKey, rSymbols);
    ASSERT_EQ(other.keycodesOf(XKB_KEY_r), std::vector<xcb_keycode_t> { newKey });
    EXPECT_TRUE(waitUntil(pressedOnce, 15000));

    other.setKeysyms(newKey, noSymbols);
    other.setKeysyms(oldKey, rSymbols);
    EXPECT_TRUE(waitUntil(pressedOnce, 15000));
}

} // namespace
} // namespace bastovin::x11
