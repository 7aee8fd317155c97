#pragma once

#include "platform/media/MediaPtr.h"

namespace bastovin::media {

// The decoder of one stream. A packet the decoder rejects as broken is left out and decoding
// goes on, so a damaged stretch costs its own pictures and no more.
class StreamDecoder {
public:
    // `threads` 0 lets FFmpeg choose; throws MediaError when the stream cannot be decoded.
    StreamDecoder(const AVStream& stream, int threads);

    AVCodecContext* context() const { return context_.get(); }
    AVRational timeBase() const { return timeBase_; }

    // Hands over one packet; null starts draining.
    void send(const AVPacket* packet);
    // The next decoded frame; false when the decoder needs more input or is drained.
    bool receive(AVFrame* frame);

private:
    CodecContextPtr context_;
    AVRational timeBase_;
};

} // namespace bastovin::media
