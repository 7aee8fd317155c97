#pragma once

#include <QString>
#include <optional>

namespace bastovin {

// The desktop's wallpaper file, where the desktop says which it is (GNOME and its relatives
// through their settings); no value elsewhere.
std::optional<QString> desktopPicturePath();

} // namespace bastovin
