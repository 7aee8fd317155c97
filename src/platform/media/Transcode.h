#pragma once

#include "platform/media/ExportControl.h"
#include "platform/media/MediaInput.h"
#include "platform/media/Mp4Writer.h"
#include "platform/media/OutputFile.h"
#include "platform/media/PictureSize.h"
#include "platform/media/TimeRange.h"

#include <optional>
#include <string>

namespace bastovin::media {

struct TranscodeSettings {
    VideoEncoding encoding = VideoEncoding::H264;
    int crf = 18;
    std::string preset = "medium";
    // Upright pictures of exactly this size (the source's turn applied, none written) at
    // `frameRate` pictures a second: each source picture in the one nearest its time (or the
    // next, when that one is taken), the one before repeated until then.
    // Without it, the source's own pictures and times, its turn kept, fitted into `fitBox`
    // when that is set (never enlarged).
    std::optional<PictureSize> uprightSize;
    int frameRate = 30;
    std::optional<PictureSize> fitBox;
    std::int64_t audioBitRate = 192000;
};

// Whether this build of FFmpeg has the encoder.
bool encoderAvailable(VideoEncoding encoding);

// Decodes `range` of the file and encodes it into `dest` as an MP4 file: the picture on
// screen at the range's start is the first picture, at time 0, and the last one lasts until
// the range's end; the sound is cut to the same stretch, as 48 kHz stereo AAC, each part at
// its own time (sound that starts late or has holes keeps them, as silence). Colours keep
// their matrix, in limited range. `dest` is written through its descriptor only. The input
// must have been opened with the control's stop token. Throws MediaError or Cancelled; `dest`
// is then removed (while its name still holds it).
void transcodeRange(MediaInput& input, const HeldFile& dest, TimeRange range,
    const TranscodeSettings& settings, const ExportControl& control);

} // namespace bastovin::media
