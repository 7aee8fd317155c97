#pragma once

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
}

#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace bastovin::media {

// The answer to FFmpeg's seek callback for a file of `length` bytes at `position`: the size for
// AVSEEK_SIZE, else the new position (set in `position`), or an error for a place before the
// start. Past the end is allowed, as for any file: reading there finds the end, writing there
// extends the file.
inline std::int64_t avioSeek(std::int64_t& position, std::int64_t length, std::int64_t offset, int whence)
{
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return length;
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += position;
        break;
    case SEEK_END:
        offset += length;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (offset < 0)
        return AVERROR(EINVAL);
    position = offset;
    return offset;
}

} // namespace bastovin::media
