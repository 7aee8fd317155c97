/*
 * Gives the media code its shared FFmpeg support: readable error texts, log lines sent to a Qt
 * category, and frames and packets that come as owning handles or throw.
 */
#include "platform/media/MediaPtr.h"

#include <QLoggingCategory>
#include <cstdarg>
#include <mutex>
#include <new>

namespace bastovin::media {

namespace {

// FFmpeg's own messages: what went wrong is reported through our errors, so its lines are
// shown only when this category is turned on.
Q_LOGGING_CATEGORY(lcFfmpeg, "bastovin.ffmpeg", QtWarningMsg)

void logLine(void* context, int level, const char* format, va_list arguments)
{
    // A callback of our own replaces FFmpeg's default one, which did this level check.
    if (level > av_log_get_level())
        return;
    // FFmpeg keeps here whether the next piece starts a new line; one per thread keeps threads
    // from mixing up their prefixes.
    thread_local int printPrefix = 1;
    char line[1024];
    av_log_format_line2(context, level, format, arguments, line, sizeof line, &printPrefix);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (text.empty())
        return;
    // Lower levels are graver, so only fatal and panic lines become warnings; plain errors go out
    // as debug lines.
    if (level <= AV_LOG_FATAL)
        qCWarning(lcFfmpeg, "%s", text.c_str());
    else
        qCDebug(lcFfmpeg, "%s", text.c_str());
}

} // namespace

std::string errorText(int averror)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(averror, text, sizeof text) < 0)
        return "Unknown error " + std::to_string(averror);
    return text;
}

void quietLibraryLogs()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // AV_LOG_INFO is FFmpeg's default; another level was set on purpose and is kept.
        if (av_log_get_level() == AV_LOG_INFO)
            av_log_set_level(AV_LOG_ERROR);
        av_log_set_callback(&logLine);
    });
}

FramePtr makeFrame()
{
    FramePtr frame(av_frame_alloc());
    if (!frame)
        throw std::bad_alloc();
    return frame;
}

PacketPtr makePacket()
{
    PacketPtr packet(av_packet_alloc());
    if (!packet)
        throw std::bad_alloc();
    return packet;
}

} // namespace bastovin::media
