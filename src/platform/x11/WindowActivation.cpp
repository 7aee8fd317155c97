#include "platform/x11/WindowActivation.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace bastovin::x11 {

namespace {

// _NET_WM_DESKTOP of a window shown on every workspace.
constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;
// The source indication of a pager: the window manager honours it even without a user time.
constexpr std::uint32_t kSourcePager = 2;

// An EWMH request: a client message to the root window, as window managers expect it.
bool sendRootMessage(Connection& c, xcb_window_t window, xcb_atom_t type, const std::array<std::uint32_t, 5>& data)
{
    if (type == XCB_ATOM_NONE)
        return false;
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::memcpy(event.data.data32, data.data(), sizeof event.data.data32);
    const xcb_void_cookie_t cookie = xcb_send_event_checked(c.get(), 0, c.root(),
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, reinterpret_cast<const char*>(&event));
    Reply<xcb_generic_error_t> error(xcb_request_check(c.get(), cookie));
    return !error;
}

} // namespace

bool activateWindow(Connection& c, xcb_window_t window)
{
    c.prefetch({ "_NET_WM_DESKTOP", "_NET_CURRENT_DESKTOP", "_NET_ACTIVE_WINDOW" });
    bool sent = true;
    const auto desktop = readCardinals(c, window, c.atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL);
    if (!desktop.empty() && desktop.front() != kAllDesktops)
        sent = sendRootMessage(c, c.root(), c.atom("_NET_CURRENT_DESKTOP"), { desktop.front(), XCB_CURRENT_TIME, 0, 0, 0 });
    sent = sendRootMessage(c, window, c.atom("_NET_ACTIVE_WINDOW"), { kSourcePager, XCB_CURRENT_TIME, 0, 0, 0 }) && sent;
    return sent;
}

bool markFloatingPanel(Connection& c, xcb_window_t window)
{
    c.prefetch({ "_NET_WM_DESKTOP", "_NET_WM_STATE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
        "_NET_WM_STATE_SKIP_PAGER" });
    const xcb_atom_t desktop = c.atom("_NET_WM_DESKTOP");
    const xcb_atom_t state = c.atom("_NET_WM_STATE");
    if (desktop == XCB_ATOM_NONE || state == XCB_ATOM_NONE)
        return false;
    std::vector<std::uint32_t> states = readCardinals(c, window, state, XCB_ATOM_ATOM);
    for (const char* name : { "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER" }) {
        const xcb_atom_t atom = c.atom(name);
        if (atom != XCB_ATOM_NONE && std::find(states.begin(), states.end(), atom) == states.end())
            states.push_back(atom);
    }
    const xcb_void_cookie_t desktopSet = xcb_change_property_checked(
        c.get(), XCB_PROP_MODE_REPLACE, window, desktop, XCB_ATOM_CARDINAL, 32, 1, &kAllDesktops);
    const xcb_void_cookie_t stateSet = xcb_change_property_checked(c.get(), XCB_PROP_MODE_REPLACE, window, state,
        XCB_ATOM_ATOM, 32, std::uint32_t(states.size()), states.data());
    Reply<xcb_generic_error_t> desktopError(xcb_request_check(c.get(), desktopSet));
    Reply<xcb_generic_error_t> stateError(xcb_request_check(c.get(), stateSet));
    return !desktopError && !stateError;
}

} // namespace bastovin::x11
