/*
 * Converts a statvfs reply into byte counts for DiskSpace, holding a product too large for qint64
 * at its maximum.
 */
#include "platform/desktop/VolumeCapacity.h"

#include <QFile>
#include <limits>

namespace bastovin {

namespace {

qint64 bytes(unsigned long long blocks, unsigned long long blockSize)
{
    constexpr auto most = quint64(std::numeric_limits<qint64>::max());
    // Dividing first keeps the test itself from overflowing; a block size of 0 skips the division
    // and gives 0 bytes.
    if (blockSize != 0 && blocks > most / blockSize)
        return std::numeric_limits<qint64>::max();
    return qint64(blocks * blockSize);
}

} // namespace

std::optional<DiskSpace> diskSpaceFromStatvfs(const struct statvfs& figures)
{
    // Block counts are in units of f_frsize; f_bsize serves when that is 0.
    const unsigned long long blockSize = figures.f_frsize ? figures.f_frsize : figures.f_bsize;
    return DiskSpace::fromCapacities(
        bytes(figures.f_blocks, blockSize), bytes(figures.f_bavail, blockSize), std::nullopt);
}

std::optional<DiskSpace> diskSpaceFor(const QString& path)
{
    struct statvfs figures { };
    if (path.isEmpty() || ::statvfs(QFile::encodeName(path).constData(), &figures) != 0)
        return std::nullopt;
    return diskSpaceFromStatvfs(figures);
}

} // namespace bastovin
