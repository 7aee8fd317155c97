#pragma once

#include <QtGlobal>
#include <optional>

namespace bastovin {

// The capacity of the volume that holds a folder, in bytes. The library's warnings use
// `available`, the recorder's start and stop checks use `free`.
struct DiskSpace {
    qint64 total = 0;
    qint64 available = 0; // for important use; never less than free
    qint64 free = 0; // what a write by this user can still use

    // From the volume's figures as read: no value without a total above 0; a missing free
    // figure counts as 0, a missing or smaller important-use figure as free.
    static std::optional<DiskSpace> fromCapacities(
        std::optional<qint64> total, std::optional<qint64> free, std::optional<qint64> important);

    friend bool operator==(const DiskSpace&, const DiskSpace&) = default;
};

inline std::optional<DiskSpace> DiskSpace::fromCapacities(
    std::optional<qint64> total, std::optional<qint64> free, std::optional<qint64> important)
{
    if (!total || *total <= 0)
        return std::nullopt;
    DiskSpace space;
    space.total = *total;
    space.free = free.value_or(0);
    space.available = important && *important >= space.free ? *important : space.free;
    return space;
}

} // namespace bastovin
