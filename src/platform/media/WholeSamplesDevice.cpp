/*
 * Answers each read from the file at the device's position, cut off at a fixed length, and then
 * lays the patches over the bytes just read.
 */
#include "platform/media/WholeSamplesDevice.h"

#include "platform/media/InputFile.h"

#include <algorithm>
#include <array>

namespace bastovin::media {

// The length is read through file_, since the argument has been moved from by then; file_ must
// stay declared before length_.
WholeSamplesDevice::WholeSamplesDevice(std::shared_ptr<const InputFile> file, const Mp4Extent& extent, QObject* parent)
    : QIODevice(parent)
    , file_(std::move(file))
    , length_(std::clamp<qint64>(extent.wholeLength, 0, file_->length()))
    , patches_(extent.patches)
{
    open(QIODevice::ReadOnly);
}

WholeSamplesDevice::~WholeSamplesDevice() = default;

bool WholeSamplesDevice::open(OpenMode mode)
{
    // ReadWrite contains this bit too, so it is refused as well.
    if (mode & QIODevice::WriteOnly)
        return false;
    // Unbuffered: every read is a read of the file at the device's position.
    return QIODevice::open(mode | QIODevice::Unbuffered);
}

qint64 WholeSamplesDevice::readData(char* data, qint64 maxSize)
{
    const qint64 at = pos();
    const qint64 wanted = std::min(maxSize, length_ - at);
    if (wanted <= 0)
        return 0;
    const std::int64_t read = file_->readAt(at, data, std::size_t(wanted));
    if (read < 0)
        return -1;
    // A patch is four bytes, highest first, and may lie only partly in this read. For a read at
    // 100 and a patch at 98, its last two bytes go to offsets 0 and 1 and the first two are
    // skipped.
    for (const Mp4Patch& patch : patches_) {
        const std::array<unsigned char, 4> word { static_cast<unsigned char>(patch.value >> 24),
            static_cast<unsigned char>(patch.value >> 16), static_cast<unsigned char>(patch.value >> 8),
            static_cast<unsigned char>(patch.value) };
        for (std::int64_t i = 0; i < 4; ++i) {
            const std::int64_t offset = patch.at + i - at;
            if (offset >= 0 && offset < read)
                data[offset] = char(word[std::size_t(i)]);
        }
    }
    return read;
}

qint64 WholeSamplesDevice::writeData(const char*, qint64)
{
    return -1;
}

} // namespace bastovin::media
