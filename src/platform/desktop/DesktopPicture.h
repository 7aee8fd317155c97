#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace bastovin {

// The desktop's wallpaper file, where the desktop says which it is (GNOME and its relatives
// through their settings); no value elsewhere. The desktop's settings program is asked
// without waiting on the caller's thread.
QCoro::Task<std::optional<QString>> desktopPicturePath();

} // namespace bastovin
