#pragma once

#include "platform/media/MediaPtr.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace bastovin::media {

struct AudioTrackSettings {
    int sampleRate = 48000;
    int channels = 2;
    std::int64_t bitRate = 192000;
};

// The AAC track of an MP4 file being written, for the recorder and the exports alike. Sound is
// handed in as interleaved 32-bit float samples placed at a frame of the track's time line
// (frames of its sample rate, 0 at the file's start). A stretch that nothing was placed on is
// silence and a part already written is left out, so the track's times never shift: sound
// that starts late, stops for a while or comes twice stays where it belongs.
class SoundTrackEncoder {
public:
    // Takes one encoded packet, its times in `timeBase()`; false when the file refused it.
    using PacketSink = std::function<bool(AVPacket*)>;

    // Opens the encoder and adds its stream to `format`. Throws MediaError.
    SoundTrackEncoder(AVFormatContext* format, const AudioTrackSettings& settings, PacketSink write);

    SoundTrackEncoder(const SoundTrackEncoder&) = delete;
    SoundTrackEncoder& operator=(const SoundTrackEncoder&) = delete;

    AVStream* stream() const { return stream_; }
    AVRational timeBase() const { return encoder_->time_base; }
    int channels() const { return channels_; }

    // Places `frames` frames at `startFrame`; the silence before them, if any, goes first.
    // Throws MediaError when the encoder fails; false when the sink refused a packet.
    bool place(std::int64_t startFrame, const float* samples, std::int64_t frames);
    // Silence up to `frame`, when the track ends before it.
    bool padTo(std::int64_t frame) { return place(frame, nullptr, 0); }
    // Encodes what is left and ends the track.
    bool finish();

    // Where the time line has got to: every frame before it is placed or silence.
    std::int64_t end() const { return placed_; }

private:
    bool encode(int frames);
    bool drainPackets();

    CodecContextPtr encoder_;
    AVStream* stream_ = nullptr;
    PacketSink write_;
    int channels_ = 0;
    AudioFifoPtr fifo_;
    std::vector<std::vector<float>> planes_;
    PacketPtr packet_;
    std::int64_t placed_ = 0; // frames accepted onto the time line
    std::int64_t sent_ = 0; // frames handed to the encoder
};

} // namespace bastovin::media
