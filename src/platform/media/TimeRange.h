#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace bastovin::media {

// A stretch of a recording on the 1/600 s grid that every time handed to the media layer is
// rounded to (halves away from zero). Times are those of the file's own time line, so a
// player's position and an export's range mean the same picture.
struct TimeRange {
    static constexpr int kTicksPerSecond = 600;

    std::int64_t start = 0;
    std::int64_t duration = 0;

    static std::int64_t ticks(double seconds) { return std::llround(seconds * kTicksPerSecond); }
    static TimeRange fromSeconds(double startSeconds, double durationSeconds)
    {
        return { ticks(startSeconds), ticks(durationSeconds) };
    }

    std::int64_t end() const { return start + duration; }
    double startSeconds() const { return double(start) / kTicksPerSecond; }
    double endSeconds() const { return double(end()) / kTicksPerSecond; }
    double durationSeconds() const { return double(duration) / kTicksPerSecond; }

    // This range cut to the media's own stretch [mediaStart, mediaStart + mediaDuration]. A range
    // that misses the media, or keeps less than one frame of `frame` ticks, becomes the frame
    // nearest to it, so every export has a picture to show.
    TimeRange within(std::int64_t mediaStart, std::int64_t mediaDuration, std::int64_t frame) const
    {
        const std::int64_t mediaEnd = mediaStart + std::max<std::int64_t>(mediaDuration, 0);
        frame = std::max<std::int64_t>(frame, 1);
        std::int64_t from = std::clamp(start, mediaStart, mediaEnd);
        std::int64_t to = std::clamp(end(), mediaStart, mediaEnd);
        if (to - from < frame) {
            to = std::min(from + frame, mediaEnd);
            from = std::max(to - frame, mediaStart);
        }
        return { from, to - from };
    }

    friend bool operator==(const TimeRange&, const TimeRange&) = default;
};

} // namespace bastovin::media
