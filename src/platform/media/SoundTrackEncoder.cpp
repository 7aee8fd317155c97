/*
 * Turns interleaved float sound placed on a time line into AAC packets for a sink. Placing sound
 * fills gaps with silence, drops overlaps, splits the samples into planes and queues them in a
 * FIFO, from which whole encoder frames are taken as soon as they are there. `placed_` counts what
 * went into the FIFO and `sent_` what came out, so their difference is what still waits.
 * `finish()` must be the last call, because it flushes the encoder.
 */
#include "platform/media/SoundTrackEncoder.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>

namespace bastovin::media {

SoundTrackEncoder::SoundTrackEncoder(AVFormatContext* format, const AudioTrackSettings& settings, PacketSink write)
    : write_(std::move(write))
    , channels_(settings.channels)
    , packet_(makePacket())
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec)
        throw MediaError("No AAC encoder.");
    if (settings.channels < 1 || settings.sampleRate < 1)
        throw MediaError(errorText(AVERROR(EINVAL)), AVERROR(EINVAL));
    encoder_.reset(avcodec_alloc_context3(codec));
    if (!encoder_)
        throw MediaError(errorText(AVERROR(ENOMEM)), AVERROR(ENOMEM));
    AVCodecContext* c = encoder_.get();
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = settings.sampleRate;
    av_channel_layout_default(&c->ch_layout, settings.channels);
    c->bit_rate = settings.bitRate;
    c->time_base = { 1, settings.sampleRate };
    // Containers with this flag keep the codec's setup data in their header, not in the packets;
    // the encoder must know before it is opened.
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int r = avcodec_open2(c, codec, nullptr);
    if (r < 0)
        throw MediaError(errorText(r), r);

    stream_ = avformat_new_stream(format, nullptr);
    if (!stream_)
        throw MediaError(errorText(AVERROR(ENOMEM)), AVERROR(ENOMEM));
    stream_->time_base = c->time_base;
    // Done after opening, since the encoder's setup data and frame size are only known then.
    r = avcodec_parameters_from_context(stream_->codecpar, c);
    if (r < 0)
        throw MediaError(errorText(r), r);

    // Only a starting size: the FIFO grows when a write needs more room.
    fifo_.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, channels_, std::max(c->frame_size, 1024) * 4));
    if (!fifo_)
        throw MediaError(errorText(AVERROR(ENOMEM)), AVERROR(ENOMEM));
    planes_.resize(static_cast<std::size_t>(channels_));
}

bool SoundTrackEncoder::place(std::int64_t startFrame, const float* samples, std::int64_t frames)
{
    if (frames < 0 || (frames > 0 && !samples))
        return true;
    // With `placed_` at 1000, 1000 frames placed at 600 lose their first 400, and the other 600 go
    // in at 1000. Sound that lies wholly before `placed_` shrinks to nothing and returns below.
    if (startFrame < placed_) {
        const std::int64_t skip = std::min(placed_ - startFrame, frames);
        if (samples)
            samples += skip * channels_;
        frames -= skip;
        startFrame += skip;
    }
    // With `placed_` at 1000, 200 frames placed at 1500 give a gap of 500 and a total of 700.
    const std::int64_t gap = std::max<std::int64_t>(startFrame - placed_, 0);
    const std::int64_t total = gap + frames;
    if (total <= 0)
        return true;
    // The FIFO counts samples in an int, so a larger total would not survive the cast below.
    if (total > INT32_MAX)
        throw MediaError(errorText(AVERROR(EINVAL)), AVERROR(EINVAL));
    // Zeroing the whole length makes the gap silent; the samples are then written behind it.
    for (auto& plane : planes_)
        plane.assign(static_cast<std::size_t>(total), 0.0f);
    for (std::int64_t i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels_; ++ch)
            planes_[std::size_t(ch)][std::size_t(gap + i)] = samples[i * channels_ + ch];
    std::vector<void*> pointers;
    for (auto& plane : planes_)
        pointers.push_back(plane.data());
    if (av_audio_fifo_write(fifo_.get(), pointers.data(), static_cast<int>(total)) < total)
        throw MediaError(errorText(AVERROR(ENOMEM)), AVERROR(ENOMEM));
    placed_ += total;
    const int frameSize = encoder_->frame_size > 0 ? encoder_->frame_size : 1024;
    // A remainder shorter than a frame stays queued for the next call, as only the track's last
    // frame may be short.
    while (av_audio_fifo_size(fifo_.get()) >= frameSize)
        if (!encode(frameSize))
            return false;
    return true;
}

bool SoundTrackEncoder::encode(int frames)
{
    FramePtr frame = makeFrame();
    frame->nb_samples = frames;
    frame->format = encoder_->sample_fmt;
    frame->sample_rate = encoder_->sample_rate;
    int r = av_channel_layout_copy(&frame->ch_layout, &encoder_->ch_layout);
    if (r >= 0)
        r = av_frame_get_buffer(frame.get(), 0);
    if (r >= 0 && av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame->data), frames) < frames)
        r = AVERROR_BUG;
    if (r < 0)
        throw MediaError(errorText(r), r);
    // The time base is one sample frame, so the running count is itself the timestamp.
    frame->pts = sent_;
    sent_ += frames;
    r = avcodec_send_frame(encoder_.get(), frame.get());
    if (r < 0)
        throw MediaError(errorText(r), r);
    return drainPackets();
}

bool SoundTrackEncoder::drainPackets()
{
    for (;;) {
        const int r = avcodec_receive_packet(encoder_.get(), packet_.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return true;
        if (r < 0)
            throw MediaError(errorText(r), r);
        const bool taken = write_(packet_.get());
        // Released before the result is looked at, so a refused packet does not stay in `packet_`.
        av_packet_unref(packet_.get());
        if (!taken)
            return false;
    }
}

bool SoundTrackEncoder::finish()
{
    const int left = av_audio_fifo_size(fifo_.get());
    if (left > 0 && !encode(left))
        return false;
    // A null frame tells the encoder that no more sound comes, so it gives out the packets it was
    // holding back.
    const int r = avcodec_send_frame(encoder_.get(), nullptr);
    if (r < 0 && r != AVERROR_EOF)
        throw MediaError(errorText(r), r);
    return drainPackets();
}

} // namespace bastovin::media
