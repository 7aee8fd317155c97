#include "library/MediaVideoPlayer.h"

#include "library/VideoSurface.h"
#include "platform/media/MediaPtr.h"
#include "platform/media/TimeRange.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoSink>
#include <cmath>

namespace bastovin {

namespace {

qint64 milliseconds(double seconds)
{
    // On the media grid first, like every other time handed to the media layer.
    const std::int64_t ticks = media::TimeRange::ticks(std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0);
    return std::llround(double(ticks) * 1000 / media::TimeRange::kTicksPerSecond);
}

} // namespace

MediaVideoPlayer::MediaVideoPlayer(const QString& path, Options options, QObject* parent)
    : VideoPlayer(parent)
    , player_(new QMediaPlayer(this))
    , sink_(new QVideoSink(this))
{
    // The back end shares FFmpeg with our own reading: its messages go where ours go.
    media::quietLibraryLogs();
    if (options.sound) {
        audio_ = new QAudioOutput(this);
        player_->setAudioOutput(audio_);
        connect(audio_, &QAudioOutput::volumeChanged, this, &VideoPlayer::volumeChanged);
        connect(audio_, &QAudioOutput::mutedChanged, this, &VideoPlayer::volumeChanged);
    }
    player_->setVideoSink(sink_);
    connect(player_, &QMediaPlayer::positionChanged, this, [this](qint64 ms) { emit positionChanged(ms / 1000.0); });
    connect(player_, &QMediaPlayer::durationChanged, this, [this](qint64 ms) { emit durationChanged(ms / 1000.0); });
    connect(player_, &QMediaPlayer::playbackStateChanged, this,
        [this](QMediaPlayer::PlaybackState state) { emit playingChanged(state == QMediaPlayer::PlayingState); });
    connect(player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia)
            emit endOfMedia();
    });
    connect(sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        if (surface_)
            surface_->showFrame(frame);
    });
    player_->setSource(QUrl::fromLocalFile(path));
}

MediaVideoPlayer::~MediaVideoPlayer()
{
    player_->stop();
    if (surfaceOwned_ && surface_ && !surface_->parent())
        delete surface_.data();
}

void MediaVideoPlayer::play()
{
    player_->play();
}

void MediaVideoPlayer::pause()
{
    player_->pause();
}

void MediaVideoPlayer::seek(double seconds)
{
    player_->setPosition(milliseconds(seconds));
}

double MediaVideoPlayer::position() const
{
    return player_->position() / 1000.0;
}

double MediaVideoPlayer::duration() const
{
    return player_->duration() / 1000.0;
}

bool MediaVideoPlayer::isPlaying() const
{
    return player_->playbackState() == QMediaPlayer::PlayingState;
}

double MediaVideoPlayer::volume() const
{
    return audio_ ? audio_->volume() : volume_;
}

void MediaVideoPlayer::setVolume(double volume)
{
    volume = std::clamp(volume, 0.0, 1.0);
    if (audio_) {
        audio_->setVolume(float(volume));
    } else if (volume != volume_) {
        volume_ = volume;
        emit volumeChanged();
    }
}

bool MediaVideoPlayer::isMuted() const
{
    return audio_ ? audio_->isMuted() : muted_;
}

void MediaVideoPlayer::setMuted(bool muted)
{
    if (audio_) {
        audio_->setMuted(muted);
    } else if (muted != muted_) {
        muted_ = muted;
        emit volumeChanged();
    }
}

QWidget* MediaVideoPlayer::view()
{
    if (!surface_) {
        surface_ = new VideoSurface();
        surfaceOwned_ = true;
        connect(surface_, &QObject::destroyed, this, [this] { surfaceOwned_ = false; });
    }
    return surface_;
}

} // namespace bastovin
