#pragma once

#include "workflow/DesktopActions.h"

namespace bastovin {

// The desktop's clipboard, holding the file as a file manager's copy does.
class DesktopClipboard final : public IClipboard {
public:
    void copyFile(const QString& path) override;
};

} // namespace bastovin
