#pragma once

#include "platform/media/MediaInfo.h"
#include "platform/media/MediaInput.h"
#include "platform/media/PictureSize.h"
#include "platform/media/UprightConverter.h"
#include "platform/media/VideoFrames.h"

#include <memory>
#include <optional>

namespace bastovin::media {

// The pictures of a video at rising times, each the one on screen at its time (the last one
// that starts at or before it, or the very first one before the video begins), upright and
// fitted into a box, never enlarged, drawn as RGBX (bytes red, green, blue, unused). The file
// is decoded once, from the keyframe before the first time asked for.
class PictureSampler {
public:
    // Throws MediaError when the file has no video that can be decoded.
    PictureSampler(const std::string& path, PictureSize box, std::stop_token stop);

    // The size of every picture drawn.
    PictureSize size() const { return size_; }
    const MediaInfo& info() const { return info_; }

    // Draws the picture on screen at `at` (a time of the file, in units of `timeBase`) into
    // `rgbx`, rows 4 x width bytes apart. Times must not go back. False when there is no
    // picture to draw. Throws Cancelled on a stop.
    bool draw(std::int64_t at, AVRational timeBase, std::uint8_t* rgbx);

private:
    bool advanceTo(std::int64_t at, AVRational timeBase);

    MediaInput input_;
    std::optional<VideoFrames> frames_;
    std::optional<UprightConverter> converter_;
    MediaInfo info_;
    PictureSize size_;
    bool started_ = false;
    bool ended_ = false;
    // The picture on screen at the last time asked for, and the first one after it.
    FramePtr current_;
    FramePtr upcoming_;
    // The picture already in the caller's buffer, to spare drawing it again.
    std::int64_t drawn_ = AV_NOPTS_VALUE;
    std::uint8_t* drawnInto_ = nullptr;
};

} // namespace bastovin::media
