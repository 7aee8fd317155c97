#pragma once

#include "library/VideoPlayer.h"

#include <QPointer>
#include <QString>

class QAudioOutput;
class QMediaPlayer;
class QVideoSink;

namespace bastovin {

class VideoSurface;

// The sheet's player on Qt Multimedia (its FFmpeg back end, chosen in main): pictures through a
// QVideoSink into a VideoSurface, sound to the default output.
class MediaVideoPlayer : public VideoPlayer {
    Q_OBJECT
public:
    struct Options {
        // Off in tests: the pictures alone drive playback.
        bool sound = true;
    };

    MediaVideoPlayer(const QString& path, Options options, QObject* parent = nullptr);
    explicit MediaVideoPlayer(const QString& path, QObject* parent = nullptr)
        : MediaVideoPlayer(path, Options {}, parent)
    {
    }
    ~MediaVideoPlayer() override;

    void play() override;
    void pause() override;
    void seek(double seconds) override;
    double position() const override;
    double duration() const override;
    bool isPlaying() const override;
    double volume() const override;
    void setVolume(double volume) override;
    bool isMuted() const override;
    void setMuted(bool muted) override;
    QWidget* view() override;

    QVideoSink* sink() const { return sink_; }

private:
    QMediaPlayer* player_;
    QAudioOutput* audio_ = nullptr;
    QVideoSink* sink_;
    QPointer<VideoSurface> surface_;
    bool surfaceOwned_ = false;
    // Without a sound output the volume is only remembered.
    double volume_ = 1;
    bool muted_ = false;
};

} // namespace bastovin
