/*
 * Gathers what an opened recording's container, streams and extent say of it into one plain
 * structure. The video stream's own fields come first and the file's serve where they are missing,
 * each checked for FFmpeg's "not set" value before use. What stays unknown keeps the structure's
 * defaults.
 */
#include "platform/media/MediaInfo.h"

#include "platform/media/FrameRateTag.h"

#include <algorithm>

extern "C" {
#include <libavutil/display.h>
}

#include <algorithm>

namespace bastovin::media {

namespace {

// A base rate above this is a guess from uneven times, not a rate anything was made at.
constexpr double kHighestBaseRate = 60;

double seconds(std::int64_t value, AVRational unit)
{
    return double(value) * av_q2d(unit);
}

} // namespace

int streamRotation(const AVStream& stream)
{
    size_t size = 0;
    const std::uint8_t* matrix = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    // The matrix is nine 32-bit integers; a shorter block would be read past its end.
    if (!matrix || size < 9 * sizeof(std::int32_t))
        return 0;
    const double counterClockwise = av_display_rotation_get(reinterpret_cast<const std::int32_t*>(matrix));
    // A matrix without a usable scale gives NaN, which lround cannot turn into a meaningful
    // number.
    if (!std::isfinite(counterClockwise))
        return 0;
    // FFmpeg's angle is counterclockwise, hence the minus. The double remainder brings negative
    // quarters into 0 to 3: 90 counterclockwise is -1, then 3, so 270 clockwise.
    const long quarters = std::lround(-counterClockwise / 90.0);
    return int(((quarters % 4) + 4) % 4) * 90;
}

MediaInfo describeMedia(const MediaInput& input)
{
    MediaInfo info;
    const AVFormatContext* format = input.format();
    info.cutShort = input.extent().cutShort;
    info.hasAudio = input.audio() != nullptr;
    if (const AVStream* video = input.video()) {
        info.hasVideo = true;
        const AVCodecParameters* p = video->codecpar;
        info.width = p->width;
        info.height = p->height;
        info.rotation = streamRotation(*video);
        info.colourPrimaries = p->color_primaries;
        info.colourTransfer = p->color_trc;
        info.colourMatrix = p->color_space;
        info.colourRange = p->color_range;
        // The cap applies to the base rate alone: a stored 120 stays 120, while a base rate of
        // 1000 becomes 60.
        if (const auto stored = frameRateTag::read(*format))
            info.nominalFrameRate = *stored;
        else if (video->r_frame_rate.num > 0 && video->r_frame_rate.den > 0)
            info.nominalFrameRate = std::min(av_q2d(video->r_frame_rate), kHighestBaseRate);
        else if (video->avg_frame_rate.num > 0 && video->avg_frame_rate.den > 0)
            info.nominalFrameRate = av_q2d(video->avg_frame_rate);
        if (video->start_time != AV_NOPTS_VALUE)
            info.start = seconds(video->start_time, video->time_base);
        if (video->duration != AV_NOPTS_VALUE && video->duration > 0)
            info.duration = seconds(video->duration, video->time_base);
        else if (format->duration != AV_NOPTS_VALUE) {
            // The file's duration counts from the file's start, so the video's later start is
            // taken off: a file from 0 lasting 10 s whose video starts at 0.5 gives 9.5 s.
            const double fileStart
                = format->start_time != AV_NOPTS_VALUE ? seconds(format->start_time, AV_TIME_BASE_Q) : 0;
            info.duration = seconds(format->duration, AV_TIME_BASE_Q) - (info.start - fileStart);
        }
        // FFmpeg counts the samples a cut fragment lists without their data.
        if (const auto present = input.extent().presentVideo)
            info.duration = std::isfinite(info.duration) ? std::min(info.duration, *present) : *present;
    } else {
        if (format->start_time != AV_NOPTS_VALUE)
            info.start = seconds(format->start_time, AV_TIME_BASE_Q);
        if (format->duration != AV_NOPTS_VALUE)
            info.duration = seconds(format->duration, AV_TIME_BASE_Q);
    }
    return info;
}

MediaInfo probeMedia(const std::string& path)
{
    // The default probe also decodes the first packets, so start times are more exact than from
    // the header alone.
    const MediaInput input(path);
    return describeMedia(input);
}

} // namespace bastovin::media
