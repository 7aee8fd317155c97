#pragma once

#include <QHash>
#include <qcoro/qcorotask.h>

namespace bastovin::x11 {

// The X server's stacking order of the client windows on screen: window id to place, 0 the
// topmost. A round trip per window, so it is read on a pool thread; empty when the X server
// cannot be reached.
QCoro::Task<QHash<quint32, int>> stackingOrder();

} // namespace bastovin::x11
