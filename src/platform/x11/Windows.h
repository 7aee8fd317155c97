#pragma once

#include "platform/x11/Connection.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

namespace bastovin::x11 {

// One application window as the X server and the window manager describe it. Geometry is the
// client area (what Composite captures, without the manager's decorations) in root pixels.
struct ClientWindow {
    xcb_window_t id = 0;
    xcb_window_t frame = 0; // the ancestor just below the root: the manager's frame, or the window
    bool normalLayer = true; // an ordinary or dialog window, not a panel, menu or tooltip
    QString title;
    qint64 pid = 0; // 0 when the owning process is unknown
    QString gtkApplicationId;
    QString kdeDesktopFile;
    QString wmClassInstance;
    QString wmClassClass;
    QRect geometry;
    bool onScreen = false;
    bool hidden = false; // _NET_WM_STATE_HIDDEN: minimised
    bool fullScreen = false; // _NET_WM_STATE_FULLSCREEN
};

// The managed application windows, bottom of the stack first. With an EWMH window manager these
// are its clients; without one, the mapped or unmapped top-level windows that carry a name or
// class.
std::vector<ClientWindow> listClientWindows(Connection& c);

struct WindowState {
    QRect geometry;
    bool onScreen = false;
    qint64 pid = 0; // 0 when unknown
};

// The window's current geometry, whether it is shown, and its process; nothing when it no
// longer exists. A window that exists but was withdrawn (no longer managed) is off screen.
// Window ids are reused once their client has gone, so callers that know the process compare
// it.
std::optional<WindowState> lookupWindow(Connection& c, xcb_window_t window);

// Sizes of the screens in X pixels: the RandR monitors, or the root window when there are none.
std::vector<QSize> screenSizes(Connection& c);

// The process of the window in front (_NET_ACTIVE_WINDOW, else the input focus).
std::optional<qint64> activeWindowPid(Connection& c);

// The process that owns a window: _NET_WM_PID, else what the X-Resource extension knows.
qint64 windowPid(Connection& c, xcb_window_t window);

// The process of a top-level window, looking inside a window manager's frame when needed.
qint64 topLevelPid(Connection& c, xcb_window_t topLevel);

// The top-level window (child of the root) that contains `window`; 0 when there is none.
xcb_window_t topLevelOf(Connection& c, xcb_window_t window);

// Whether the window manager shows the window in full-screen state.
bool hasFullScreenState(Connection& c, xcb_window_t window);

} // namespace bastovin::x11
