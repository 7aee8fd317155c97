#pragma once

#include "model/DiskSpace.h"

#include <QString>
#include <sys/statvfs.h>

namespace bastovin {

// The capacity of the volume that holds `path`; no value when it cannot be read.
std::optional<DiskSpace> diskSpaceFor(const QString& path);

// From a statvfs reply: the total is all blocks; free and available are the blocks an
// unprivileged write can use (f_bavail), not the blocks held back for the system (f_bfree).
std::optional<DiskSpace> diskSpaceFromStatvfs(const struct statvfs& figures);

} // namespace bastovin
