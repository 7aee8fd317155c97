#pragma once

#include <QStringView>

namespace bastovin::shell {

// Orders two version texts the way people read them: runs of digits compare as numbers
// (1.10 after 1.9), a missing part counts as 0 (2.1 equals 2.1.0), and pre-release words come
// before the release they lead to, alpha < beta < rc ("2.1 Beta 2" before "2.1", "2.1b1" before
// "2.1b2", "2.1 beta 3" before "2.1rc1"). Case and separators do not matter. Negative when `a`
// comes first, 0 when equal, positive when `b` does.
int compareVersions(QStringView a, QStringView b);

} // namespace bastovin::shell
