#include "platform/media/UprightConverter.h"

#include "platform/media/PlaneRotation.h"
#include "platform/media/Scaler.h"

namespace bastovin::media {

UprightConverter::UprightConverter(int rotation, int width, int height, AVPixelFormat format, int flags)
    : rotation_(rotation)
    , width_(width)
    , height_(height)
    , format_(format)
    , flags_(flags)
{
}

bool UprightConverter::draw(const AVFrame& frame, std::uint8_t* to, std::ptrdiff_t stride)
{
    const bool quarter = rotation_ % 180 != 0;
    const int scaledWidth = quarter ? height_ : width_;
    const int scaledHeight = quarter ? width_ : height_;
    const Colours colours = coloursOf(frame);
    if (!scaler_ || frame.width != fromWidth_ || frame.height != fromHeight_ || frame.format != fromFormat_
        || colours.matrix != fromMatrix_ || colours.fullRange != fromFull_) {
        scaler_ = makeScaler(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), colours,
            scaledWidth, scaledHeight, format_, { AVCOL_SPC_BT709, true }, flags_);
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
    std::uint8_t* planes[4] = { target, nullptr, nullptr, nullptr };
    int strides[4] = { targetStride, 0, 0, 0 };
    if (sws_scale(scaler_.get(), frame.data, frame.linesize, 0, frame.height, planes, strides) <= 0)
        return false;
    if (rotation_ != 0)
        rotatePlane(target, targetStride, scaledWidth, scaledHeight, 4, rotation_, to, stride);
    return true;
}

} // namespace bastovin::media
