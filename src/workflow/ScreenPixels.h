#pragma once

#include "model/Geometry.h"

#include <QPoint>
#include <QRect>

namespace bastovin {

// The X server lists windows in its own pixels, from the top-left of the root window; Qt places
// windows in device-independent pixels, which on a scaled screen (a device pixel ratio other
// than 1) are that many X pixels each, counted from the screen's top-left corner. These turn the
// one into the other through the screen the place falls on (the primary screen when it falls on
// none).
QPoint logicalPoint(QPointF xPixels);
QRect logicalRect(const RectD& xPixels);

} // namespace bastovin
