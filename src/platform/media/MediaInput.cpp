#include "platform/media/MediaInput.h"

#include <cmath>
#include <new>

namespace bastovin::media {

MediaInput::MediaInput(const std::string& path, std::stop_token stop, Probe probe)
    : path_(path)
    , stop_(std::move(stop))
{
    quietLibraryLogs();
    AVFormatContext* context = avformat_alloc_context();
    if (!context)
        throw std::bad_alloc();
    context->interrupt_callback = { &MediaInput::interrupted, this };
    Dictionary options;
    options.set("protocol_whitelist", "file");
    // "file:" keeps a name such as "a:b.mp4" from being read as a protocol.
    const std::string url = "file:" + path;
    int r = avformat_open_input(&context, url.c_str(), av_find_input_format("mp4"), &options.d);
    if (r < 0) {
        checkStop();
        throw MediaError(errorText(r), r);
    }
    format_.reset(context);
    if (probe == Probe::Streams) {
        r = avformat_find_stream_info(context, nullptr);
        checkStop();
        if (r < 0)
            throw MediaError(errorText(r), r);
    }

    const int video = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video >= 0 && !(context->streams[video]->disposition & AV_DISPOSITION_ATTACHED_PIC))
        video_ = context->streams[video];
    const int audio = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, video, nullptr, 0);
    if (audio >= 0)
        audio_ = context->streams[audio];
}

int MediaInput::interrupted(void* opaque)
{
    return static_cast<MediaInput*>(opaque)->stopRequested() ? 1 : 0;
}

void MediaInput::checkStop() const
{
    if (stopRequested())
        throw Cancelled();
}

bool MediaInput::read(AVPacket* packet)
{
    checkStop();
    const int r = av_read_frame(format_.get(), packet);
    if (r == AVERROR_EOF)
        return false;
    checkStop();
    if (r < 0)
        throw MediaError(errorText(r), r);
    return true;
}

void MediaInput::seekVideo(double seconds)
{
    if (!video_ || !std::isfinite(seconds))
        return;
    const std::int64_t at = std::llround(seconds / av_q2d(video_->time_base));
    // A time before the first keyframe finds none going backwards; the start then serves.
    if (av_seek_frame(format_.get(), video_->index, at, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(format_.get(), video_->index, at, 0);
    checkStop();
}

} // namespace bastovin::media
