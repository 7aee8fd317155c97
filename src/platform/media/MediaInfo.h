#pragma once

#include "platform/media/MediaInput.h"

#include <cmath>
#include <limits>
#include <string>

namespace bastovin::media {

// What the library, the player and the exports need to know of a recording.
struct MediaInfo {
    bool hasVideo = false;
    bool hasAudio = false;
    // The video's own stretch of the file's time line, in seconds. Taken from the video
    // stream, not the file: the sound's encoder delay makes the file start 0.021 s early.
    // Without a video stream, the file's. The duration is NaN when the file does not say. For a
    // fragmented file cut short it is what the video's samples present in the file hold.
    double start = 0;
    double duration = std::numeric_limits<double>::quiet_NaN();
    // The stored picture size, and the clockwise turn (0, 90, 180 or 270 degrees) a player
    // applies before showing it.
    int width = 0;
    int height = 0;
    int rotation = 0;
    // The rate the pictures were taken at, which a steady copy keeps: for our own recordings
    // the rate they were recorded at, as the file keeps it; else FFmpeg's base rate (the
    // lowest that gives every picture's time), at most 60, else the average; 0 when unknown.
    // Never the average of a recording: it takes pictures only when its window changed.
    double nominalFrameRate = 0;
    AVColorPrimaries colourPrimaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic colourTransfer = AVCOL_TRC_UNSPECIFIED;
    AVColorSpace colourMatrix = AVCOL_SPC_UNSPECIFIED;
    AVColorRange colourRange = AVCOL_RANGE_UNSPECIFIED;
    // The file ends in a box cut short: its writer was stopped mid-box, or is still writing.
    bool cutShort = false;

    // The picture as shown, after the turn.
    int displayWidth() const { return rotation % 180 ? height : width; }
    int displayHeight() const { return rotation % 180 ? width : height; }
};

MediaInfo describeMedia(const MediaInput& input);
// Opens the file only to describe it; throws MediaError.
MediaInfo probeMedia(const std::string& path);

// The clockwise turn a stream's display matrix asks for, to the nearest quarter; 0 without one.
int streamRotation(const AVStream& stream);

} // namespace bastovin::media
