#pragma once

#include "platform/media/MediaInput.h"
#include "platform/media/StreamDecoder.h"

namespace bastovin::media {

// The decoded pictures of a file's video stream, in display order, from the start or from a
// keyframe. Other streams are skipped.
class VideoFrames {
public:
    // Throws MediaError when the file has no video stream or it cannot be decoded.
    VideoFrames(MediaInput& input, int threads);

    // Continues from the keyframe at or before `seconds`.
    void seek(double seconds);
    // The next picture, valid until the next call; null at the end of the stream. Throws
    // Cancelled on a stop.
    const AVFrame* next();

    const AVStream& stream() const { return *input_.video(); }
    // A picture's time on the file's time line, in the stream's units.
    static std::int64_t timestamp(const AVFrame& frame);

private:
    MediaInput& input_;
    StreamDecoder decoder_;
    PacketPtr packet_;
    FramePtr frame_;
    bool draining_ = false;
};

} // namespace bastovin::media
