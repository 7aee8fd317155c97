#include "player/MediaVideoPlayer.h"

#include "platform/media/InputFile.h"
#include "platform/media/MediaPtr.h"
#include "platform/media/TimeRange.h"
#include "platform/media/WholeSamplesDevice.h"
#include "player/VideoSurface.h"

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

MediaVideoPlayer::MediaVideoPlayer(Options options, QObject* parent)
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
    connect(player_, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        if (state == QMediaPlayer::PlayingState)
            running_ = true;
        else if (state == QMediaPlayer::PausedState)
            running_ = false;
        emit playingChanged(state == QMediaPlayer::PlayingState);
        noteEnd();
    });
    connect(player_, &QMediaPlayer::mediaStatusChanged, this, &MediaVideoPlayer::noteEnd);
    connect(player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString& text) {
        if (error != QMediaPlayer::NoError)
            emit errorOccurred(text);
    });
    connect(sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        if (surface_)
            surface_->showFrame(frame);
    });
}

MediaVideoPlayer::~MediaVideoPlayer()
{
    // The back end lets go of the file (and of the view of it) before they go.
    player_->stop();
    player_->setSource(QUrl());
    if (surfaceOwned_ && surface_ && !surface_->parent())
        delete surface_.data();
}

void MediaVideoPlayer::open(PlayerSource source)
{
    if (!source.file)
        return;
    if (file_) {
        player_->stop();
        player_->setSource(QUrl());
        view_.reset();
    }
    file_ = std::move(source.file);
    if (source.extent.cutShort && source.extent.typedAsMp4) {
        // A fragmented file cut short lists samples its data never reached, which the back
        // end takes at their word: its length is the whole fragment's, and with the sound of
        // that fragment all missing it waits at the start for ever. It reads a view of the
        // file that lists only the samples present. The back end reads a device without the
        // limits it puts on a file (what a playlist lists may be fetched from anywhere): only
        // a file it can take for nothing but MP4 is given that way. (The back end of Qt 6.4
        // also loses its reader of a device, some 32 KB, each time.)
        view_ = std::make_unique<media::WholeSamplesDevice>(file_, source.extent);
        player_->setSourceDevice(view_.get());
    } else {
        // The file that was read, by its descriptor's name: a file renamed or replaced
        // meanwhile is still the one that was chosen.
        player_->setSource(QUrl::fromLocalFile(QStringLiteral("/proc/self/fd/%1").arg(file_->descriptor())));
    }
}

void MediaVideoPlayer::noteEnd()
{
    // The back end reports the end and its stop one after the other, in either order: the end
    // of playback is when both came, so whoever answers it finds the player settled.
    if (!stoppedAtEnd())
        return;
    if (running_) {
        running_ = false;
        emit endOfMedia();
        return;
    }
    // Not playing, yet at the end: a late report of the back end's own, from reading the end
    // once more after it had stopped there, undid the move that came after. The move is made
    // again on the next pass, a bounded number of times (a file that ends at once would repeat
    // it for ever).
    if (parkedAt_ && repairs_ < kRepairs) {
        ++repairs_;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!running_ && parkedAt_ && stoppedAtEnd()) {
                    leaveEnd();
                    player_->setPosition(*parkedAt_);
                }
            },
            Qt::QueuedConnection);
    }
}

void MediaVideoPlayer::play()
{
    parkedAt_.reset();
    repairs_ = 0;
    player_->play();
}

bool MediaVideoPlayer::stoppedAtEnd() const
{
    return player_->mediaStatus() == QMediaPlayer::EndOfMedia
        && player_->playbackState() == QMediaPlayer::StoppedState;
}

void MediaVideoPlayer::leaveEnd()
{
    // At the end the back end's reader has stopped for good: paused there, or moved while
    // paused, it waits for a picture that never comes (one thread polling every millisecond)
    // or reports the end once more. A stop sets the reader going again from the start.
    player_->stop();
    player_->pause();
}

void MediaVideoPlayer::pause()
{
    running_ = false;
    if (stoppedAtEnd())
        leaveEnd();
    else
        player_->pause();
}

void MediaVideoPlayer::seek(double seconds)
{
    if (stoppedAtEnd()) {
        running_ = false;
        leaveEnd();
    }
    if (!running_)
        parkedAt_ = milliseconds(seconds);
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
