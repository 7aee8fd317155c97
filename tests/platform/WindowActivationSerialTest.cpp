// Bringing a window forward through the window manager: from a minimised state and from
// another workspace. Serial: it changes the desktop's workspace and stacking.
#include "platform/x11/WindowActivation.h"

#include "common/Fixtures.h"
#include "common/TestDesktop.h"
#include "platform/x11/Windows.h"

#include <gtest/gtest.h>

namespace bastovin::test {
namespace {

using namespace Qt::StringLiterals;

// A window that can't be looked up also counts as not on screen.
bool onScreen(x11::Connection& c, std::uint32_t window)
{
    const auto state = x11::lookupWindow(c, window);
    return state && state->onScreen;
}

// Gives the first value of the property, or nothing when it is missing or empty, so comparing the
// result with a number fails in that case.
std::optional<std::uint32_t> cardinal(x11::Connection& c, xcb_window_t window, const char* property)
{
    const auto values = x11::readCardinals(c, window, c.atom(property), XCB_ATOM_CARDINAL);
    return values.empty() ? std::nullopt : std::optional<std::uint32_t>(values.front());
}

TEST(WindowActivation, BringsBackAMinimisedWindow)
{
    FixtureWindow window({ u"--title"_s, uniqueTitle(u"Activated"_s), u"--size"_s, u"200x150"_s });
    x11::Connection c;
    window.minimize();
    // Checked without waiting, so it relies on the window having left the screen by the time
    // minimize() returns.
    ASSERT_FALSE(onScreen(c, window.id()));
    ASSERT_TRUE(x11::activateWindow(c, window.id()));
    // The window manager acts on the request in its own time, so the result has to be waited for.
    EXPECT_TRUE(waitUntil([&] { return onScreen(c, window.id()); }, 10000));
}

TEST(WindowActivation, SwitchesToTheWindowsWorkspace)
{
    x11::Connection c;
    const auto desktops = cardinal(c, c.root(), "_NET_NUMBER_OF_DESKTOPS");
    if (!desktops || *desktops < 2)
        BASTOVIN_SKIP_UNLESS_KNOWN(test::onTestDesktop(), "the window manager has one workspace");
    FixtureWindow window({ u"--title"_s, uniqueTitle(u"Elsewhere"_s), u"--size"_s, u"200x150"_s });
    // Workspaces are numbered from zero, so 1 is the second.
    run(u"xdotool"_s, { u"set_desktop_for_window"_s, window.hexId(), u"1"_s });
    ASSERT_TRUE(waitUntil([&] { return !onScreen(c, window.id()); }, 10000)) << "moved to the second workspace";

    ASSERT_TRUE(x11::activateWindow(c, window.id()));
    EXPECT_TRUE(waitUntil([&] { return onScreen(c, window.id()); }, 10000));
    // Being on screen isn't enough: the window could have been brought to the current workspace
    // instead of the desktop switching to the window's.
    EXPECT_EQ(cardinal(c, c.root(), "_NET_CURRENT_DESKTOP"), 1u);
    // Goes back to the first workspace and waits for it, so that the next test on this desktop
    // doesn't start on the second one or in the middle of the switch.
    run(u"xdotool"_s, { u"set_desktop"_s, u"0"_s });
    EXPECT_TRUE(waitUntil([&] { return cardinal(c, c.root(), "_NET_CURRENT_DESKTOP") == 0u; }));
}

} // namespace
} // namespace bastovin::test
