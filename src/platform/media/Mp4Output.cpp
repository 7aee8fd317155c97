/*
 * Muxes packets into an MP4 through FFmpeg, with both the output and the read-back for the index's
 * move going through callbacks instead of file names. Calls run in one order: construct, addStream
 * for each track, start, write, finish. While the trailer is written, the muxer calls
 * openForReading, which wraps the output's descriptor in a ReadBack, and later closeReading.
 * Errors leave as MediaError, and finished_ decides whether the destructor keeps the file.
 */
#include "platform/media/Mp4Output.h"

#include "platform/media/AvioSeek.h"
#include "platform/media/FrameRateTag.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace bastovin::media {

namespace {

constexpr int kReadBufferSize = 64 * 1024;

// What the index's move reads back: the file written so far, through its own descriptor.
struct ReadBack {
    int fd = -1;
    std::int64_t position = 0;
    std::int64_t length = 0;

    static int read(void* opaque, std::uint8_t* buffer, int size)
    {
        auto* self = static_cast<ReadBack*>(opaque);
        for (;;) {
            // pread takes its offset from position and leaves the descriptor's own offset alone,
            // so reading back does not move whoever writes through the same descriptor.
            const ssize_t n = ::pread(self->fd, buffer, std::size_t(std::max(size, 0)), self->position);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return AVERROR(errno);
            // FFmpeg wants the end of the data as an error code, not as a count of zero.
            if (n == 0)
                return AVERROR_EOF;
            self->position += n;
            return int(n);
        }
    }
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence)
    {
        auto* self = static_cast<ReadBack*>(opaque);
        return avioSeek(self->position, self->length, offset, whence);
    }
};

} // namespace

Mp4Output::Mp4Output(const HeldFile& held, std::int64_t byteLimit)
{
    quietLibraryLogs();
    file_ = std::make_unique<OutputFile>(held, byteLimit);
    AVFormatContext* context = nullptr;
    const int r = avformat_alloc_output_context2(&context, nullptr, "mp4", nullptr);
    if (r < 0 || !context) {
        // A constructor that throws gets no destructor call, so the file is closed and removed
        // here.
        file_->close();
        file_->remove();
        throw MediaError(errorText(r < 0 ? r : AVERROR(ENOMEM)), r);
    }
    format_.reset(context);
    format_->pb = file_->io();
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Moving the index to the front reads the file back through io_open; ours reads only this
    // file, through its descriptor, never by its name.
    format_->url = av_strdup(held.path.c_str());
    // The callbacks find their way back through this pointer, so the object must stay at its
    // address while the context lives.
    format_->opaque = this;
    format_->io_open = &Mp4Output::openForReading;
    format_->io_close2 = &Mp4Output::closeReading;
}

Mp4Output::~Mp4Output()
{
    // The context goes first because its pb belongs to file_.
    format_.reset();
    if (file_) {
        file_->close();
        if (!finished_)
            file_->remove();
    }
}

int Mp4Output::openForReading(AVFormatContext* s, AVIOContext** pb, const char*, int flags, AVDictionary**)
{
    if (flags & AVIO_FLAG_WRITE)
        return AVERROR(EPERM);
    const auto* self = static_cast<const Mp4Output*>(s->opaque);
    const int fd = self->file_ ? self->file_->descriptor() : -1;
    struct stat st { };
    if (fd < 0)
        return AVERROR(EBADF);
    if (::fstat(fd, &st) != 0)
        return AVERROR(errno);
    auto reader = std::make_unique<ReadBack>(ReadBack { fd, 0, std::int64_t(st.st_size) });
    auto* buffer = static_cast<unsigned char*>(av_malloc(kReadBufferSize));
    AVIOContext* io = buffer
        ? avio_alloc_context(buffer, kReadBufferSize, 0, reader.get(), &ReadBack::read, nullptr, &ReadBack::seek)
        : nullptr;
    if (!io) {
        av_free(buffer);
        return AVERROR(ENOMEM);
    }
    // From here the I/O context's opaque pointer owns the ReadBack, and closeReading deletes it.
    reader.release();
    *pb = io;
    return 0;
}

int Mp4Output::closeReading(AVFormatContext*, AVIOContext* pb)
{
    if (!pb)
        return 0;
    delete static_cast<ReadBack*>(pb->opaque);
    // Freed through the context, since FFmpeg may have replaced the buffer it was given.
    av_freep(&pb->buffer);
    avio_context_free(&pb);
    return 0;
}

AVStream* Mp4Output::addStream()
{
    AVStream* stream = avformat_new_stream(format_.get(), nullptr);
    if (!stream)
        throw MediaError(errorText(AVERROR(ENOMEM)));
    return stream;
}

void Mp4Output::fail(int code)
{
    // The first write error says more than what the muxer made of it.
    const int written = file_->io()->error;
    // If the muxer returns 0 while the I/O context holds AVERROR(ENOSPC), the exception carries
    // the ENOSPC code; without a write error it carries the muxer's own.
    throw MediaError(errorText(written < 0 ? written : code), written < 0 ? written : code);
}

void Mp4Output::start()
{
    Dictionary options;
    // A recording's rate goes with its copies.
    const bool tagged = frameRateTag::read(*format_).has_value();
    options.set("movflags", std::string("+faststart") + (tagged ? frameRateTag::kMovFlags : ""));
    const int r = avformat_write_header(format_.get(), &options.d);
    if (r < 0 || file_->io()->error < 0)
        fail(r);
    // A flag not taken would give a file that plays only once downloaded in full.
    if (const std::string left = options.left(); !left.empty())
        throw MediaError("the muxer did not take: " + left);
}

void Mp4Output::write(AVPacket* packet)
{
    // The muxer takes over the packet's reference and may queue it, so an error can belong to an
    // earlier packet.
    const int r = av_interleaved_write_frame(format_.get(), packet);
    if (r < 0 || file_->io()->error < 0)
        fail(r);
}

void Mp4Output::finish()
{
    int r = av_write_trailer(format_.get());
    if (r < 0 || file_->io()->error < 0)
        fail(r);
    // Nothing may use format() after this.
    format_.reset();
    r = file_->close();
    if (r < 0) {
        file_->remove();
        throw MediaError(errorText(r), r);
    }
    // Set only after a clean close; any throw before it leaves the file to be removed.
    finished_ = true;
}

} // namespace bastovin::media
