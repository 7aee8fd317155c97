#pragma once

#include "platform/x11/Connection.h"

namespace bastovin::x11 {

// Brings a managed window forward as a pager would: first to its workspace
// (_NET_CURRENT_DESKTOP to the window's _NET_WM_DESKTOP), then asks the window manager to
// activate it (_NET_ACTIVE_WINDOW), which also restores a minimised window. Without an EWMH
// window manager nobody answers and nothing changes. False when the X server refused a request.
bool activateWindow(Connection& c, xcb_window_t window);

// Marks one of our own windows, before it is first shown, as a floating panel of the whole
// desktop: on every workspace (_NET_WM_DESKTOP all, _NET_WM_STATE_STICKY) and kept out of task
// bars and pagers. The window's other _NET_WM_STATE entries stay. False when the X server
// refused a request.
bool markFloatingPanel(Connection& c, xcb_window_t window);

} // namespace bastovin::x11
