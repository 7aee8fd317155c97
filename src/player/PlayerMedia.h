#pragma once

#include "player/VideoPlayer.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>
#include <stop_token>

namespace bastovin {

// What the player sheet shows of a recording before it plays.
struct PlayerMedia {
    double duration = 0; // seconds; 0 when the file does not say
    int sourceHeight = 0; // the video's stored height; 0 without video
    // "01:05 · 1920 × 1080 · 23.4 MB": the parts known, in that order; "" for a file that
    // cannot be read.
    QString info;
    // Where the picture begins on the file's time line, in seconds: the selection's 0. Not 0
    // in some files from elsewhere.
    double start = 0;
    // Why the file cannot be played (it cannot be read, or its video holds no picture); ""
    // when it can. The other fields are then left empty.
    QString problem;
    // What the player is given: only a file that was read as an MP4 recording, with a picture.
    PlayerSource source;
};

// Reads the recording's description; never fails. Runs on any thread.
PlayerMedia describePlayerMedia(const QString& path);

// The timeline's pictures: 14 taken at the middles of equal stretches of the recording.
inline constexpr int kTimelineThumbnails = 14;
inline constexpr QSize kTimelineThumbnailBox { 240, 140 };

// Takes the timeline's pictures one after the other through `picture` (the picture at a time,
// none when it fails), skipping those that fail, in time order; stops early on a stop.
QList<QImage> collectThumbnails(double duration, const std::function<std::optional<QImage>(double)>& picture,
    const std::stop_token& stop);
// The same from the file itself (the keyframe at or before each time will do).
QList<QImage> timelineThumbnails(const QString& path, double duration, std::stop_token stop);

} // namespace bastovin
