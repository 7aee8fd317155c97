/*
 * Steps a video forward and converts the picture on screen at each requested time into the
 * caller's buffer. The constructor fixes the output size and converter once; draw then calls
 * advanceTo, which slides a window of two decoded pictures, current_ and upcoming_, over the file.
 * The window never moves back, so requested times have to rise.
 */
#include "platform/media/PictureSampler.h"

#include "platform/Processors.h"

namespace bastovin::media {

PictureSampler::PictureSampler(const std::string& path, PictureSize box, std::stop_token stop)
    : input_(path, std::move(stop))
{
    frames_.emplace(input_, 0);
    info_ = describeMedia(input_);
    size_ = fitInside({ info_.displayWidth(), info_.displayHeight() }, box);
    if (size_.width <= 0 || size_.height <= 0)
        throw MediaError("The video has no picture size.");
    converter_.emplace(
        info_.rotation, size_.width, size_.height, AV_PIX_FMT_RGB0, SWS_BICUBIC, usableProcessors());
    current_ = makeFrame();
    upcoming_ = makeFrame();
}

bool PictureSampler::advanceTo(std::int64_t at, AVRational timeBase)
{
    const AVRational streamBase = frames_->stream().time_base;
    // The seek waits for the first request, which supplies the time. The first picture goes into
    // upcoming_, so one starting later than `at` leaves current_ empty.
    if (!started_) {
        started_ = true;
        frames_->seek(double(at) * av_q2d(timeBase));
        if (const AVFrame* first = frames_->next())
            av_frame_ref(upcoming_.get(), first);
        else
            ended_ = true;
    }
    // Pictures that start at or before the time take the screen in turn.
    while (!ended_ && upcoming_->buf[0]
        && av_compare_ts(VideoFrames::timestamp(*upcoming_), streamBase, at, timeBase) <= 0) {
        // With pictures at 0, 40 and 80 ms and a request for 50, the loop ends with 40 in current_
        // and 80 in upcoming_. The unref comes first because av_frame_move_ref overwrites its
        // target without releasing it.
        av_frame_unref(current_.get());
        av_frame_move_ref(current_.get(), upcoming_.get());
        if (const AVFrame* next = frames_->next())
            av_frame_ref(upcoming_.get(), next);
        else
            ended_ = true;
    }
    return current_->buf[0] || upcoming_->buf[0];
}

bool PictureSampler::draw(std::int64_t at, AVRational timeBase, std::uint8_t* rgbx)
{
    if (!advanceTo(at, timeBase))
        return false;
    // Before the first picture's time, the first picture.
    const AVFrame& picture = current_->buf[0] ? *current_ : *upcoming_;
    const std::int64_t stamp = VideoFrames::timestamp(picture);
    // Holds only if the caller left the buffer untouched since the last draw; a picture without a
    // timestamp is converted each time.
    if (stamp == drawn_ && rgbx == drawnInto_ && stamp != AV_NOPTS_VALUE)
        return true;
    if (!converter_->draw(picture, rgbx, std::ptrdiff_t(size_.width) * 4))
        return false;
    drawn_ = stamp;
    drawnInto_ = rgbx;
    return true;
}

} // namespace bastovin::media
