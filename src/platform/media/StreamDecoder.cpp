#include "platform/media/StreamDecoder.h"

#include <QLoggingCategory>

namespace bastovin::media {

namespace {
Q_LOGGING_CATEGORY(lcDecoder, "bastovin.media.decoder")
}

StreamDecoder::StreamDecoder(const AVStream& stream, int threads)
    : timeBase_(stream.time_base)
{
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!codec)
        throw MediaError("No decoder for " + std::string(avcodec_get_name(stream.codecpar->codec_id)) + ".");
    context_.reset(avcodec_alloc_context3(codec));
    if (!context_)
        throw std::bad_alloc();
    int r = avcodec_parameters_to_context(context_.get(), stream.codecpar);
    if (r < 0)
        throw MediaError(errorText(r), r);
    // Lets the decoder leave out the sound encoder's delay and keep times on the stream's line.
    context_->pkt_timebase = stream.time_base;
    context_->thread_count = threads;
    r = avcodec_open2(context_.get(), codec, nullptr);
    if (r < 0)
        throw MediaError(errorText(r), r);
}

void StreamDecoder::send(const AVPacket* packet)
{
    const int r = avcodec_send_packet(context_.get(), packet);
    if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_EOF)
        qCDebug(lcDecoder) << "packet left out:" << errorText(r).c_str();
}

bool StreamDecoder::receive(AVFrame* frame)
{
    // A decoder reports each broken picture once; the bound only guards against one that
    // would keep reporting.
    for (int attempt = 0; attempt < 64; ++attempt) {
        const int r = avcodec_receive_frame(context_.get(), frame);
        if (r >= 0)
            return true;
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return false;
        qCDebug(lcDecoder) << "frame left out:" << errorText(r).c_str();
    }
    return false;
}

} // namespace bastovin::media
