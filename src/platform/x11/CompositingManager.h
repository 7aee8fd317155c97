#pragma once

#include "platform/x11/Connection.h"

namespace bastovin::x11 {

// Whether a compositing manager runs on the connection's screen (the _NET_WM_CM_S<n> selection
// has an owner): only then do windows with an alpha channel show what lies under them.
bool hasCompositingManager(Connection& c);
// The same on a connection of its own; false when the X server cannot be reached.
bool hasCompositingManager();

} // namespace bastovin::x11
