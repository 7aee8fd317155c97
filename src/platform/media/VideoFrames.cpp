/*
 * Feeds the video packets of the input to the decoder until a picture comes out, reusing one
 * packet and one frame throughout.
 */
#include "platform/media/VideoFrames.h"

namespace bastovin::media {

namespace {

const AVStream& videoOf(const MediaInput& input)
{
    if (!input.video())
        throw MediaError("The file has no video.");
    return *input.video();
}

} // namespace

VideoFrames::VideoFrames(MediaInput& input, int threads)
    : input_(input)
    , decoder_(videoOf(input), threads)
    , packet_(makePacket())
    , frame_(makeFrame())
{
}

void VideoFrames::seek(double seconds)
{
    input_.seekVideo(seconds);
    // Pictures from before the jump must not come out after it, and a drained decoder takes
    // packets again only once flushed.
    avcodec_flush_buffers(decoder_.context());
    draining_ = false;
}

std::int64_t VideoFrames::timestamp(const AVFrame& frame)
{
    return frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
}

const AVFrame* VideoFrames::next()
{
    for (;;) {
        input_.checkStop();
        av_frame_unref(frame_.get());
        // Ask for a picture before reading on, as one packet may yield several or none.
        if (decoder_.receive(frame_.get()))
            return frame_.get();
        if (draining_)
            return nullptr;
        if (!input_.read(packet_.get())) {
            draining_ = true;
            // Null marks the end of the input; the loop then collects the pictures still held
            // back.
            decoder_.send(nullptr);
            continue;
        }
        if (packet_->stream_index == input_.video()->index)
            decoder_.send(packet_.get());
        av_packet_unref(packet_.get());
    }
}

} // namespace bastovin::media
