#pragma once

#include "workflow/DesktopActions.h"

namespace bastovin {

// Asks the X window manager to show the window: its workspace first, then the window itself.
class DesktopWindowActivator final : public IWindowActivator {
public:
    void activate(const CaptureWindow& window) override;
};

} // namespace bastovin
