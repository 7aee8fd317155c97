/*
 * Feeds one opened file to FFmpeg's MP4 reader through callbacks and hands out its packets.
 * Opening goes in order: the extent, the I/O context, the demuxer, the optional probe, then the
 * choice of streams. The callbacks move a position kept in this object, so several inputs can
 * share one InputFile. A stop request interrupts FFmpeg from inside, and checkStop around the
 * calls turns that into Cancelled.
 */
#include "platform/media/MediaInput.h"

#include "platform/media/AvioSeek.h"

#include <cmath>
#include <new>

namespace bastovin::media {

namespace {

constexpr int kBufferSize = 64 * 1024;

// The reader opens nothing but the file it was given (no data references, no side files).
int refuseToOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR(EPERM);
}

} // namespace

void MediaInput::IoDeleter::operator()(AVIOContext* io) const
{
    // FFmpeg may have replaced the buffer since it was allocated, so the one the context holds now
    // is freed; avio_context_free leaves it alone.
    if (io)
        av_freep(&io->buffer);
    avio_context_free(&io);
}

MediaInput::MediaInput(const std::string& path, std::stop_token stop, Probe probe)
    : MediaInput(std::make_shared<const InputFile>(path), std::move(stop), probe)
{
}

MediaInput::MediaInput(std::shared_ptr<const InputFile> file, std::stop_token stop, Probe probe)
    : file_(std::move(file))
    , extent_(readMp4Extent(*file_))
    , stop_(std::move(stop))
{
    quietLibraryLogs();
    checkStop();
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    // The callbacks get this object's address, so it must not move while the context lives.
    if (buffer)
        io_.reset(avio_alloc_context(buffer, kBufferSize, 0, this, &MediaInput::readPacket, nullptr, &MediaInput::seek));
    // Reached when either allocation failed; av_free accepts null.
    if (!io_) {
        av_free(buffer);
        throw std::bad_alloc();
    }
    AVFormatContext* context = avformat_alloc_context();
    if (!context)
        throw std::bad_alloc();
    context->pb = io_.get();
    // Tells FFmpeg that closing the input must leave pb alone: io_ owns it, and being declared
    // before format_ it is destroyed after it.
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    context->interrupt_callback = { &MediaInput::interrupted, this };
    context->io_open = &refuseToOpen;
    int r = avformat_open_input(&context, file_->path().c_str(), av_find_input_format("mp4"), nullptr);
    if (r < 0) {
        // A stop makes the open fail as well, so it is looked for before the failure is reported
        // as an error.
        checkStop();
        throw MediaError(errorText(r), r);
    }
    // Ownership is taken only now because avformat_open_input frees the context itself when it
    // fails.
    format_.reset(context);
    if (probe == Probe::Streams) {
        r = avformat_find_stream_info(context, nullptr);
        checkStop();
        if (r < 0)
            throw MediaError(errorText(r), r);
    }

    // Cover art counts as a video stream in FFmpeg; it is not taken as the recording's picture.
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

int MediaInput::readPacket(void* opaque, std::uint8_t* buffer, int size)
{
    auto* self = static_cast<MediaInput*>(opaque);
    const std::int64_t n = self->file_->readAt(self->position_, buffer, std::size_t(std::max(size, 0)));
    if (n < 0)
        return AVERROR(int(-n));
    // FFmpeg wants the end told by its own code, not by a count of 0.
    if (n == 0)
        return AVERROR_EOF;
    self->position_ += n;
    return int(n);
}

std::int64_t MediaInput::seek(void* opaque, std::int64_t offset, int whence)
{
    auto* self = static_cast<MediaInput*>(opaque);
    return avioSeek(self->position_, self->file_->length(), offset, whence);
}

void MediaInput::checkStop() const
{
    if (stopRequested())
        throw Cancelled();
}

bool MediaInput::read(AVPacket* packet)
{
    for (;;) {
        checkStop();
        const int r = av_read_frame(format_.get(), packet);
        // An interrupted read can look like an error or the end, so the stop is checked before the
        // result is judged.
        checkStop();
        if (r >= 0)
            return true;
        // A sample whose data never reached the file reads as the end (or as invalid data);
        // the samples after it, of the other stream, may well be there. The reader has moved
        // past it: the next read goes on with them.
        if ((r == AVERROR_EOF || r == AVERROR_INVALIDDATA) && skipped_ < extent_.missingSamples) {
            // Each skip uses up one missing sample: with 2 missing, a third such result is taken
            // as the real end or error.
            ++skipped_;
            continue;
        }
        if (r == AVERROR_EOF)
            return false;
        throw MediaError(errorText(r), r);
    }
}

void MediaInput::seekVideo(double seconds)
{
    if (!video_ || !std::isfinite(seconds))
        return;
    // Seconds become ticks of the stream's time base: 2.5 s at 1/1000 is 2500.
    const std::int64_t at = std::llround(seconds / av_q2d(video_->time_base));
    // A time before the first keyframe finds none going backwards; the start then serves.
    if (av_seek_frame(format_.get(), video_->index, at, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(format_.get(), video_->index, at, 0);
    checkStop();
}

} // namespace bastovin::media
