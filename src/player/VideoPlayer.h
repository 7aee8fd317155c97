#pragma once

#include "platform/media/Mp4Fragments.h"

#include <QObject>
#include <memory>

class QWidget;

namespace bastovin {

namespace media {
class InputFile;
}

// A recording for a player, given only once the sheet's own reader (MP4 alone) has read it:
// the file that reader read, opened once for both, so what plays is what was accepted; and
// what the reader found of a fragmented file cut short.
struct PlayerSource {
    std::shared_ptr<const media::InputFile> file;
    media::Mp4Extent extent;
};

// What the player sheet needs of a video player, so the playing part can be replaced without
// touching the sheet. Times are seconds of the file's own time line, like an export's range.
class VideoPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The recording to play; until it is given the player has none.
    virtual void open(PlayerSource source) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Lands on the picture at that time, not the keyframe before it.
    virtual void seek(double seconds) = 0;
    virtual double position() const = 0;
    // 0 until known.
    virtual double duration() const = 0;
    virtual bool isPlaying() const = 0;

    // 0 to 1.
    virtual double volume() const = 0;
    virtual void setVolume(double volume) = 0;
    virtual bool isMuted() const = 0;
    virtual void setMuted(bool muted) = 0;

    // The picture, made on first use and owned by the player until it is put in a layout.
    virtual QWidget* view() = 0;

signals:
    void positionChanged(double seconds);
    void durationChanged(double seconds);
    void playingChanged(bool playing);
    void volumeChanged();
    // Playback ran to the end of the file (not: a seek while paused found the end).
    void endOfMedia();
    // The file cannot be played; the text says why.
    void errorOccurred(const QString& text);
};

} // namespace bastovin
