// Whether a compositing manager runs: the owner of the screen's compositing selection. Serial:
// while the test holds that selection, other programs would take it for a compositing manager.
#include "platform/x11/CompositingManager.h"

#include "common/TestDesktop.h"

#include <gtest/gtest.h>

namespace bastovin::x11 {
namespace {

// Waits until the server has handled everything sent on `c` so far.
void sync(Connection& c)
{
    Reply<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(c.get(), xcb_get_input_focus(c.get()), nullptr));
}

TEST(CompositingManager, IsTheOwnerOfTheScreensSelection)
{
    Connection c;
    if (hasCompositingManager(c))
        BASTOVIN_SKIP_UNLESS_KNOWN(test::onTestDesktop(), "a compositing manager runs on this desktop");
    // Another client takes the selection, as a compositing manager does.
    Connection other;
    const xcb_window_t owner = xcb_generate_id(other.get());
    xcb_create_window(other.get(), XCB_COPY_FROM_PARENT, owner, other.root(), 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t selection = other.atom("_NET_WM_CM_S" + std::to_string(other.screenNumber()));
    xcb_set_selection_owner(other.get(), owner, selection, XCB_CURRENT_TIME);
    sync(other);
    EXPECT_TRUE(hasCompositingManager(c));

    xcb_destroy_window(other.get(), owner);
    sync(other);
    EXPECT_FALSE(hasCompositingManager(c));
}

} // namespace
} // namespace bastovin::x11
