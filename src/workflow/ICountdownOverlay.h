#pragma once

#include "model/Geometry.h"

#include <optional>

namespace bastovin {

// The round 3-2-1 badge shown before a recording starts. The recorder drives it; the screens
// hand in the real one (ui/CountdownOverlay), tests one that keeps a log.
class ICountdownOverlay {
public:
    virtual ~ICountdownOverlay() = default;
    // Shows `value`, making the badge when there is none, centred on `over` (a window's frame in
    // desktop pixels) or, without one, on the primary screen. Never takes the focus.
    virtual void show(int value, const std::optional<RectD>& over) = 0;
    // Takes the badge away; the next show makes a new one.
    virtual void hide() = 0;
};

} // namespace bastovin
