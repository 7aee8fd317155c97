#pragma once

#include "player/VideoPlayer.h"

#include <QPointer>
#include <memory>
#include <optional>

namespace bastovin::media {
class InputFile;
}

class QAudioOutput;
class QIODevice;
class QMediaPlayer;
class QVideoSink;

namespace bastovin {

class VideoSurface;

// The sheet's player on Qt Multimedia (its FFmpeg back end, chosen in main): pictures through a
// QVideoSink into a VideoSurface, sound to the default output. The back end reads only the
// regular file it is given, opened already (of a recording cut short, a view of it), which this
// player holds while it lives.
class MediaVideoPlayer : public VideoPlayer {
    Q_OBJECT
public:
    struct Options {
        // Off in tests: the pictures alone drive playback.
        bool sound = true;
    };

    explicit MediaVideoPlayer(Options options, QObject* parent = nullptr);
    explicit MediaVideoPlayer(QObject* parent = nullptr)
        : MediaVideoPlayer(Options {}, parent)
    {
    }
    ~MediaVideoPlayer() override;

    void open(PlayerSource source) override;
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
    void noteEnd();
    bool stoppedAtEnd() const;
    void leaveEnd();

    std::shared_ptr<const media::InputFile> file_;
    // What the back end reads of a recording cut short, in place of the file.
    std::unique_ptr<QIODevice> view_;
    QMediaPlayer* player_;
    QAudioOutput* audio_ = nullptr;
    QVideoSink* sink_;
    QPointer<VideoSurface> surface_;
    bool surfaceOwned_ = false;
    // Playing since the last play, until paused or at the end: only then is an end the end of
    // playback (the back end also says "end of media" when a seek while paused lands there, and
    // for a file without pictures on every seek).
    bool running_ = false;
    // Where a move while not playing put the player, and how often a late end report of the
    // back end's had to be undone since: see noteEnd.
    std::optional<qint64> parkedAt_;
    int repairs_ = 0;
    static constexpr int kRepairs = 10;
    // Without a sound output the volume is only remembered.
    double volume_ = 1;
    bool muted_ = false;
};

} // namespace bastovin
