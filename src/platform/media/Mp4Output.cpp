#include "platform/media/Mp4Output.h"

#include "platform/media/FrameRateTag.h"

namespace bastovin::media {

Mp4Output::Mp4Output(const std::string& path, std::int64_t byteLimit)
    : path_(path)
{
    quietLibraryLogs();
    file_ = std::make_unique<OutputFile>(path, byteLimit);
    AVFormatContext* context = nullptr;
    const int r = avformat_alloc_output_context2(&context, nullptr, "mp4", nullptr);
    if (r < 0 || !context) {
        file_->close();
        file_->remove();
        throw MediaError(errorText(r < 0 ? r : AVERROR(ENOMEM)), r);
    }
    format_.reset(context);
    format_->pb = file_->io();
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Moving the index to the front reads the file back by its name, through io_open; ours
    // opens only this file, only for reading.
    format_->url = av_strdup(path.c_str());
    format_->opaque = this;
    format_->io_open = &Mp4Output::openForReading;
}

Mp4Output::~Mp4Output()
{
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
    const std::string url = "file:" + self->path_;
    return avio_open2(pb, url.c_str(), AVIO_FLAG_READ, &s->interrupt_callback, nullptr);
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
}

void Mp4Output::write(AVPacket* packet)
{
    const int r = av_interleaved_write_frame(format_.get(), packet);
    if (r < 0 || file_->io()->error < 0)
        fail(r);
}

void Mp4Output::finish()
{
    int r = av_write_trailer(format_.get());
    if (r < 0 || file_->io()->error < 0)
        fail(r);
    format_.reset();
    r = file_->close();
    if (r < 0) {
        file_->remove();
        throw MediaError(errorText(r), r);
    }
    finished_ = true;
}

} // namespace bastovin::media
