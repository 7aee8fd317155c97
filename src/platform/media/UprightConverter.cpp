/*
 * Draws a picture by scaling it with swscale and then, if it needs a turn, rotating the result
 * into the caller's memory. Without a turn the scaler writes to that memory directly. The scaler
 * and the buffer for the unturned picture are kept from one draw to the next.
 */
#include "platform/media/UprightConverter.h"

#include "platform/media/PlaneRotation.h"
#include "platform/media/Scaler.h"

#include <algorithm>

namespace bastovin::media {

namespace {

// The caller's memory as a frame's buffer, which sws_scale_frame needs to share the work out.
void keep(void*, std::uint8_t*)
{
}

} // namespace

UprightConverter::UprightConverter(
    int rotation, int width, int height, AVPixelFormat format, int flags, int threads)
    : rotation_(rotation)
    , width_(width)
    , height_(height)
    , format_(format)
    , flags_(flags)
    , threads_(std::max(threads, 1))
{
}

bool UprightConverter::draw(const AVFrame& frame, std::uint8_t* to, std::ptrdiff_t stride)
{
    const bool quarter = rotation_ % 180 != 0;
    // The turn comes after the scaling, so a quarter turn swaps the sides: for an upright 1080 by
    // 1920 at 90 degrees the scaler makes 1920 by 1080.
    const int scaledWidth = quarter ? height_ : width_;
    const int scaledHeight = quarter ? width_ : height_;
    const Colours colours = coloursOf(frame);
    // A scaler fits one kind of source, and that may change from picture to picture. After a
    // failed attempt scaler_ is null, so the next picture tries again.
    if (!scaler_ || frame.width != fromWidth_ || frame.height != fromHeight_ || frame.format != fromFormat_
        || colours.matrix != fromMatrix_ || colours.fullRange != fromFull_) {
        scaler_ = makeScaler(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), colours,
            scaledWidth, scaledHeight, format_, { AVCOL_SPC_BT709, true }, flags_, threads_);
        fromWidth_ = frame.width;
        fromHeight_ = frame.height;
        fromFormat_ = frame.format;
        fromMatrix_ = colours.matrix;
        fromFull_ = colours.fullRange;
    }
    if (!scaler_)
        return false;

    std::uint8_t* target = to;
    int targetStride = int(stride);
    if (rotation_ != 0) {
        turned_.resize(size_t(scaledWidth) * scaledHeight * 4);
        target = turned_.data();
        targetStride = scaledWidth * 4;
    }
    FramePtr into = makeFrame();
    into->format = format_;
    into->width = scaledWidth;
    into->height = scaledHeight;
    into->data[0] = target;
    into->linesize[0] = targetStride;
    // Releasing this buffer frees nothing: the memory stays with the caller or with turned_.
    into->buf[0]
        = av_buffer_create(target, std::size_t(targetStride) * std::size_t(scaledHeight), &keep, nullptr, 0);
    if (!into->buf[0] || sws_scale_frame(scaler_.get(), into.get(), &frame) < 0)
        return false;
    if (rotation_ != 0)
        rotatePlane(target, targetStride, scaledWidth, scaledHeight, 4, rotation_, to, stride);
    return true;
}

} // namespace bastovin::media
