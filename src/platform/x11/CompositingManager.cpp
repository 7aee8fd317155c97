/*
 * Finds a compositing manager by asking who owns the screen's selection, "_NET_WM_CM_S0" for
 * screen 0. The overload without arguments opens a connection for this one question and closes it
 * again.
 */
#include "platform/x11/CompositingManager.h"

#include <QLoggingCategory>
#include <string>

namespace bastovin::x11 {

namespace {
Q_LOGGING_CATEGORY(lcCompositing, "bastovin.x11.compositing")
}

bool hasCompositingManager(Connection& c)
{
    const xcb_atom_t selection = c.atom("_NET_WM_CM_S" + std::to_string(c.screenNumber()));
    if (selection == XCB_ATOM_NONE)
        return false;
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c.get(), xcb_get_selection_owner(c.get(), selection), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

bool hasCompositingManager()
{
    // The Connection constructor throws without a display; the caller gets a plain false and the
    // reason goes to the log.
    try {
        Connection connection;
        return hasCompositingManager(connection);
    } catch (const std::exception& error) {
        qCInfo(lcCompositing) << "cannot ask for a compositing manager:" << error.what();
        return false;
    }
}

} // namespace bastovin::x11
