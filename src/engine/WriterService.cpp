#include "engine/WriterService.h"

#include "engine/EngineLog.h"
#include "engine/FrameCompositor.h"
#include "model/SaveFolder.h"
#include "platform/media/Mp4Writer.h"

extern "C" {
#include <libavutil/mathematics.h>
}

#include <QFuture>
#include <QPromise>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <future>
#include <qcoro/qcorofuture.h>

namespace bastovin {

namespace {

constexpr std::int64_t kSecondNs = 1'000'000'000;
constexpr std::int64_t kLevelIntervalNs = 50'000'000;
constexpr std::int64_t kPreviewIntervalNs = 125'000'000;
// How far ahead of the recording's present a sound buffer may be stamped.
constexpr std::int64_t kSoundHorizonNs = 2 * kSecondNs;
constexpr int kPreviewWidth = 960;
constexpr int kTicks = media::Mp4Writer::kVideoTicksPerSecond;
// Sound that comes before the first frame is kept for this long, for its part after the frame:
// the sound sources start before the picture, so the recording has its sound from its first
// frame.
constexpr std::int64_t kEarlySoundNs = 2 * kSecondNs;
constexpr std::size_t kMostEarlyBuffers = 1000;
// A source whose sound ends this far before the end has fallen silent: it is not waited for.
constexpr std::int64_t kSilentSourceFrames = 3 * AudioMixer::kSampleRate;

// Time stamps come from outside; a wild one must saturate, not overflow.
std::int64_t minus(std::int64_t a, std::int64_t b)
{
    std::int64_t r;
    if (__builtin_sub_overflow(a, b, &r))
        return b > 0 ? INT64_MIN : INT64_MAX;
    return r;
}

std::int64_t plus(std::int64_t a, std::int64_t b)
{
    std::int64_t r;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? INT64_MAX : INT64_MIN;
    return r;
}

std::int64_t ticksAt(std::int64_t ns)
{
    return av_rescale_rnd(ns, kTicks, kSecondNs, AV_ROUND_NEAR_INF);
}

// A canvas side in whole pixels, fraction dropped; 0 for anything an encoder cannot take.
int canvasSide(double v)
{
    return std::isfinite(v) && v >= 1 && v <= 65536 ? static_cast<int>(v) : 0;
}

std::uint64_t levelSource(AudioSource source, std::uint32_t streamTag)
{
    return (std::uint64_t(source) << 32) | streamTag;
}

// Part of a buffer: frames [from, to), stamped with the time of its first.
AudioBuffer framesOf(const AudioBuffer& buffer, std::int64_t from, std::int64_t to)
{
    AudioBuffer part;
    part.format = buffer.format;
    part.sampleRate = buffer.sampleRate;
    part.channels = buffer.channels;
    part.streamTag = buffer.streamTag;
    part.frames = to - from;
    part.ptsNs = plus(buffer.ptsNs, av_rescale(from, kSecondNs, buffer.sampleRate));
    const std::size_t frameBytes = std::size_t(buffer.channels) * AudioBuffer::bytesPerSample(buffer.format);
    part.bytes.assign(buffer.bytes.begin() + std::ptrdiff_t(std::size_t(from) * frameBytes),
        buffer.bytes.begin() + std::ptrdiff_t(std::size_t(to) * frameBytes));
    return part;
}

} // namespace

// Tells the level meter, every interval, about the sound it still has to show. One tick waits
// on the queue at most: a queue held up by the disk does not gather them.
class WriterService::LevelClock {
public:
    LevelClock(DeliveryQueue queue, std::chrono::milliseconds interval, std::function<void()> tick,
        std::function<void()> onFailure)
        : thread_([this, queue = std::move(queue), interval, tick = std::move(tick),
                      onFailure = std::move(onFailure)] {
            // Nothing may leave the thread: it would end the program.
            try {
                run(queue, interval, tick);
            } catch (...) {
                try {
                    onFailure();
                } catch (...) {
                }
            }
        })
    {
    }
    ~LevelClock()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    void run(
        const DeliveryQueue& queue, std::chrono::milliseconds interval, const std::function<void()>& tick)
    {
        auto waiting = std::make_shared<std::atomic<bool>>(false);
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, interval, [&] { return stopping_; }))
            if (!waiting->exchange(true))
                queue.post([waiting, tick] {
                    waiting->store(false);
                    tick();
                });
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

std::shared_ptr<WriterService> WriterService::create(Configuration config, Environment environment)
{
    return std::shared_ptr<WriterService>(new WriterService(std::move(config), std::move(environment), true));
}

std::shared_ptr<WriterService> WriterService::createUnopened(Configuration config, Environment environment)
{
    return std::shared_ptr<WriterService>(new WriterService(std::move(config), std::move(environment), false));
}

WriterService::WriterService(Configuration config, Environment environment, bool openNow)
    : config_(std::move(config))
    , env_(std::move(environment))
    , outputURL_(config_.outputURL)
{
    // A job that throws is a write that failed: the recording keeps what it has and stops.
    queue_ = std::make_unique<SerialQueue>(
        "bastovin-writer", [this](std::exception_ptr) { reportFailure(QString::fromUtf8(writertext::writeFailed)); });
    if (openNow)
        open();
}

void WriterService::open()
{
    const std::string path = config_.outputURL.toStdString();
    if (!std::filesystem::path(path).is_absolute())
        throw WriterError::failed(QString::fromStdString(media::errorText(AVERROR(EINVAL))));

    media::Mp4WriterSettings settings;
    // Whatever has the name stays as it is (a file, a link, which is not followed): the recording
    // takes the next free name.
    settings.path = path;
    settings.otherName = [](const std::string& taken, int n) {
        return SaveFolder::numberedPath(QString::fromStdString(taken), n).toStdString();
    };
    settings.keepFolder = config_.keepFolder.toStdString();
    // The owner hears of a failure, or of the file removed, at once: a window that does not
    // change sends no sample that would find it. It comes from the encoder's thread, which runs
    // until the writer is gone (the queue may be gone first, or run on without it: its last
    // owner can let go of it from one of its jobs).
    settings.onProblem = [queue = DeliveryQueue(*queue_), this] {
        queue.post([weak = weak_from_this()] {
            if (const auto self = weak.lock())
                self->writerProblem();
        });
    };
    settings.video.encoding
        = config_.codec == VideoCodec::hevc ? media::VideoEncoding::Hevc : media::VideoEncoding::H264;
    settings.video.width = canvasSide(config_.layout.canvas.w);
    settings.video.height = canvasSide(config_.layout.canvas.h);
    settings.video.fps = std::clamp(config_.fps, 1, 1000);
    settings.video.bitRate = std::max<std::int64_t>(config_.videoBitrate, 0);
    settings.video.preset = env_.videoPreset;
    settings.video.cores = env_.encoderCores;
    if (config_.hasAudio)
        settings.audio = media::AudioTrackSettings {};
    settings.byteLimit = env_.outputByteLimit;
    settings.extraMuxerOptions = env_.extraMuxerOptions;
    settings.encoderQueueCapacity = env_.encoderQueueCapacity;
    settings.beforeEncode = env_.beforeEncode;
    settings.beforeWrite = env_.beforeWrite;

    // The compositor is made while the encoder opens and warms up (see start): each takes a
    // while, most of it fresh memory.
    composing_
        = std::async(std::launch::async, [this] { return std::make_unique<FrameCompositor>(config_); });
    try {
        mp4_ = std::make_unique<media::Mp4Writer>(std::move(settings));
    } catch (const media::Mp4Writer::Error& e) {
        switch (e.stage()) {
        case media::Mp4Writer::Stage::VideoTrack:
            throw WriterError::failed(QString::fromUtf8(writertext::videoTrack));
        case media::Mp4Writer::Stage::AudioTrack:
            throw WriterError::failed(QString::fromUtf8(writertext::audioTrack));
        default:
            throw WriterError::failed(QString::fromStdString(e.what()));
        }
    }
    setOutputURL(QString::fromStdString(mp4_->path()));
    if (config_.hasAudio)
        mixer_ = std::make_unique<AudioMixer>(14400, 4800);
}

WriterService::~WriterService()
{
    levelClock_.reset();
    queue_.reset(); // runs what is still queued while everything else exists
}

void WriterService::start(bool ahead)
{
    // Sound keeps coming while the file's writes hold the queue up; past the bound the disk
    // cannot keep up, and the recording stops with what it has.
    queue_->limitSamples(kMostSoundWaitingBytes, [weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->reportFailure(QString::fromUtf8(writertext::diskTooSlow));
    });
    if (!mp4_) {
        try {
            open();
        } catch (...) {
            // What was opened goes, with its file.
            mixer_.reset();
            mp4_.reset();
            throw;
        }
    }
    try {
        mp4_->start(ahead ? media::Mp4Writer::Lead::Ahead : media::Mp4Writer::Lead::AtOnce);
    } catch (const media::Mp4Writer::Error& e) {
        const QString text = QString::fromStdString(e.what());
        throw WriterError::failed(text.isEmpty() ? QString::fromUtf8(writertext::cannotStart) : text);
    }
    // The encoder now warms up on its own thread while the compositor is finished, so that the
    // first pictures find it ready: each one that comes during the warm-up waits in a picture of
    // its own, which the writer keeps for the rest of the recording.
    if (composing_.valid()) {
        try {
            compositor_ = composing_.get();
        } catch (...) {
            // Nothing but the file's start was written: it goes.
            mp4_->cancel();
            throw;
        }
    }
    if (mixer_ && env_.levelInterval.count() > 0)
        levelClock_ = std::make_unique<LevelClock>(
            *queue_, env_.levelInterval,
            [weak = weak_from_this()] {
                if (auto self = weak.lock())
                    self->emitLevel();
            },
            // The clock is joined before the rest of the writer goes.
            [this] { reportFailure(QString::fromUtf8(writertext::writeFailed)); });
}

void WriterService::stopLevelClock()
{
    levelClock_.reset();
}

QString WriterService::outputURL() const
{
    std::lock_guard lock(pathMutex_);
    return outputURL_;
}

void WriterService::setOutputURL(const QString& path)
{
    std::lock_guard lock(pathMutex_);
    outputURL_ = path;
}

void WriterService::setOnLevel(std::function<void(float)> callback)
{
    std::lock_guard lock(callbackMutex_);
    onLevel_ = std::move(callback);
}

void WriterService::setOnPreview(std::function<void(const QImage&)> callback)
{
    std::lock_guard lock(callbackMutex_);
    onPreview_ = std::move(callback);
}

void WriterService::setOnFailure(std::function<void(const WriterError&)> callback)
{
    std::lock_guard lock(callbackMutex_);
    onFailure_ = std::move(callback);
}

std::int64_t WriterService::recordingTime(std::int64_t hostNs) const
{
    std::int64_t paused = 0;
    for (const Pause& pause : pauses_) {
        if (hostNs < pause.startNs)
            break;
        if (!pause.endNs || hostNs < *pause.endNs) {
            hostNs = pause.startNs;
            break;
        }
        paused = plus(paused, minus(*pause.endNs, pause.startNs));
    }
    return minus(minus(hostNs, *t0_), paused);
}

bool WriterService::isRecordedAt(std::int64_t hostNs) const
{
    if (endNs_ && hostNs >= *endNs_)
        return false;
    for (const Pause& pause : pauses_)
        if (hostNs >= pause.startNs && (!pause.endNs || hostNs < *pause.endNs))
            return false;
    return true;
}

// ---- video ------------------------------------------------------------------------------

void WriterService::appendVideo(const VideoFrame& frame)
{
    if (isFinishing_ || didFail_ || !frame.isValid())
        return;
    if (!t0_) {
        t0_ = frame.ptsNs;
        // What came before it is laid down now, its part after the frame.
        for (const auto& [buffer, source] : std::exchange(earlySound_, {}))
            laySound(buffer, source);
        drainAudio(false);
    }
    if (!isRecordedAt(frame.ptsNs))
        return;
    const std::int64_t t = recordingTime(frame.ptsNs);
    if (t < 0)
        return;
    // Compared in the file's own ticks: two times that round to one tick would make the
    // second frame's time step backwards.
    const std::int64_t ticks = ticksAt(t);
    if (lastVideoTicks_ && ticks <= *lastVideoTicks_)
        return;
    if (mp4_->status() == media::Mp4Writer::Status::Failed) {
        checkWriterFailure();
        return;
    }
    if (!mp4_->isReadyForVideo()) {
        droppedFrames_.fetch_add(1);
        return;
    }
    AVFrame* canvas = mp4_->takeVideoFrame();
    if (!canvas) { // no memory for another picture
        droppedFrames_.fetch_add(1);
        return;
    }
    compositor_->render(frame, canvas, hostclock::seconds(frame.ptsNs));
    if (mp4_->appendVideo(canvas, ticks)) {
        lastVideoTicks_ = ticks;
        emitPreview(canvas);
    } else {
        checkWriterFailure();
    }
}

void WriterService::setLatestCamera(VideoFrame frame)
{
    compositor_->setCamera(std::move(frame));
}

void WriterService::waitUntilReadyForVideo()
{
    mp4_->waitUntilReadyForVideo();
}

void WriterService::checkWriterFailure()
{
    if (didFail_)
        return;
    // A file removed stops the recording even though it is still written: what it holds was
    // moved, and its folder may be gone.
    if (mp4_->removal() != media::Mp4Writer::Removal::None) {
        reportFailure(removedError());
        return;
    }
    if (mp4_->status() != media::Mp4Writer::Status::Failed)
        return;
    const QString message = QString::fromStdString(mp4_->errorMessage());
    reportFailure(message.isEmpty() ? QString::fromUtf8(writertext::writeFailed) : message);
}

void WriterService::writerProblem()
{
    // What goes wrong during the finish is the finish's to report.
    if (!isFinishing_)
        checkWriterFailure();
}

WriterError WriterService::removedError()
{
    if (mp4_->removal() != media::Mp4Writer::Removal::Kept)
        return WriterError::removed({});
    const QString kept = QString::fromStdString(mp4_->path());
    setOutputURL(kept);
    return WriterError::removed(kept);
}

void WriterService::reportFailure(const QString& message)
{
    reportFailure(WriterError::failed(message));
}

void WriterService::reportFailure(const WriterError& error)
{
    if (didFail_.exchange(true))
        return;
    std::function<void(const WriterError&)> callback;
    {
        std::lock_guard lock(callbackMutex_);
        callback = onFailure_;
    }
    if (callback)
        callback(error);
}

void WriterService::emitPreview(const AVFrame* canvas)
{
    std::function<void(const QImage&)> callback;
    {
        std::lock_guard lock(callbackMutex_);
        callback = onPreview_;
    }
    if (!callback)
        return;
    const std::int64_t now = env_.throttleNow();
    if (lastPreviewNs_ && now - *lastPreviewNs_ < kPreviewIntervalNs)
        return;
    lastPreviewNs_ = now;

    const int w = canvas->width;
    const int h = canvas->height;
    const double scale = w > 1 && double(kPreviewWidth) / w < 1 ? double(kPreviewWidth) / w : 1.0;
    const int pw = std::max(1, static_cast<int>(std::lround(w * scale)));
    const int ph = std::max(1, static_cast<int>(std::lround(h * scale)));
    const int key[4] = { w, h, pw, ph };
    if (!previewScaler_ || !std::equal(key, key + 4, previewKey_)) {
        previewScaler_.reset(sws_getContext(
            w, h, AV_PIX_FMT_YUV420P, pw, ph, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!previewScaler_)
            return;
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(previewScaler_.get(), bt709, 0, bt709, 1, 0, 1 << 16, 1 << 16);
        std::copy(key, key + 4, previewKey_);
    }
    QImage image(pw, ph, QImage::Format_RGBA8888);
    if (image.isNull())
        return;
    std::uint8_t* out[4] = { image.bits(), nullptr, nullptr, nullptr };
    const int outStride[4] = { static_cast<int>(image.bytesPerLine()), 0, 0, 0 };
    sws_scale(previewScaler_.get(), canvas->data, canvas->linesize, 0, h, out, outStride);
    callback(image);
}

// ---- sound ------------------------------------------------------------------------------

void WriterService::appendAudio(const AudioBuffer& buffer, AudioSource source)
{
    appendSound(buffer, source);
}

void WriterService::appendMicrophone(const AudioBuffer& buffer)
{
    appendSound(buffer, AudioSource::Mic);
}

void WriterService::appendSound(const AudioBuffer& buffer, AudioSource source)
{
    if (!mixer_ || isFinishing_ || didFail_ || !buffer.isValid())
        return;
    if (!t0_) {
        holdEarlySound(buffer, source);
        return;
    }
    laySound(buffer, source);
    drainAudio(false);
    checkSoundComplete();
    emitLevel();
}

void WriterService::holdEarlySound(const AudioBuffer& buffer, AudioSource source)
{
    earlySound_.emplace_back(buffer, source);
    const std::int64_t newest = buffer.ptsNs;
    while (earlySound_.size() > kMostEarlyBuffers
        || (earlySound_.size() > 1
            && plus(earlySound_.front().first.ptsNs,
                   av_rescale(earlySound_.front().first.frames, kSecondNs, earlySound_.front().first.sampleRate))
                < minus(newest, kEarlySoundNs)))
        earlySound_.pop_front();
}

void WriterService::laySound(const AudioBuffer& buffer, AudioSource source)
{
    // The frame captured at or after a host time, within the buffer.
    auto frameFrom = [&](std::int64_t hostNs) {
        return std::clamp<std::int64_t>(
            av_rescale_rnd(minus(hostNs, buffer.ptsNs), buffer.sampleRate, kSecondNs, AV_ROUND_UP), 0,
            buffer.frames);
    };
    // The stretches captured while the recording ran: before the first pause, between two,
    // after the last; none after the end.
    const std::int64_t limit = endNs_ ? frameFrom(*endNs_) : buffer.frames;
    std::int64_t from = 0;
    auto lay = [&](std::int64_t to) {
        to = std::min(to, limit);
        if (to <= from)
            return;
        if (from == 0 && to == buffer.frames)
            mix(buffer, source);
        else
            mix(framesOf(buffer, from, to), source);
    };
    for (const Pause& pause : pauses_) {
        lay(frameFrom(pause.startNs));
        if (!pause.endNs)
            return;
        from = std::max(from, frameFrom(*pause.endNs));
    }
    lay(buffer.frames);
}

void WriterService::mix(const AudioBuffer& buffer, AudioSource source)
{
    const std::int64_t t = recordingTime(buffer.ptsNs);
    const std::int64_t horizon = AudioMixer::frameAt(plus(recordingTime(env_.hostNow()), kSoundHorizonNs));
    std::vector<float> peaks;
    mixer_->push(buffer, source, t, horizon, &peaks);
    if (!peaks.empty())
        levels_.add(levelSource(source, buffer.streamTag), peaks,
            av_rescale(buffer.frames, kSecondNs, buffer.sampleRate), env_.throttleNow());
}

void WriterService::checkSoundComplete()
{
    if (!endNs_)
        return;
    const bool complete = !mixer_ || !t0_ || isFinishing_ || didFail_
        || mixer_->hasSoundUntil(AudioMixer::frameAt(recordingTime(*endNs_)), kSilentSourceFrames);
    if (!complete)
        return;
    {
        std::lock_guard lock(soundMutex_);
        soundComplete_ = true;
    }
    soundChanged_.notify_all();
}

// Every chunk is written: the track's times count its samples, so a chunk left out would
// move all later sound earlier.
void WriterService::drainAudio(bool final)
{
    if (!mixer_)
        return;
    for (const auto& chunk : mixer_->drain(final)) {
        if (!mp4_->appendAudio(chunk.startFrame, chunk.samples.data(), chunk.frames())) {
            checkWriterFailure();
            return;
        }
    }
}

void WriterService::emitLevel()
{
    const std::int64_t now = env_.throttleNow();
    if (lastLevelNs_ && now - *lastLevelNs_ < kLevelIntervalNs)
        return;
    lastLevelNs_ = now;
    const float peak = levels_.take(now);
    std::function<void(float)> callback;
    {
        std::lock_guard lock(callbackMutex_);
        callback = onLevel_;
    }
    if (callback)
        callback(std::clamp((20.0f * std::log10(std::max(peak, 0.00001f)) + 60.0f) / 60.0f, 0.0f, 1.0f));
}

// ---- pause, resume, end -----------------------------------------------------------------

void WriterService::pause()
{
    const std::int64_t at = env_.hostNow();
    queue_->post([self = shared_from_this(), at] {
        // A pause asked for before the first frame is ignored.
        if (!self->t0_ || at < *self->t0_ || self->isPaused() || self->isFinishing_)
            return;
        const std::int64_t start = self->pauses_.empty() ? at : std::max(at, *self->pauses_.back().endNs);
        self->pauses_.push_back({ start, std::nullopt });
    });
}

void WriterService::resume()
{
    const std::int64_t at = env_.hostNow();
    queue_->post([self = shared_from_this(), at] {
        if (!self->isPaused())
            return;
        Pause& pause = self->pauses_.back();
        pause.endNs = std::max(at, pause.startNs);
    });
}

void WriterService::endAt(std::int64_t hostNs)
{
    queue_->post([self = shared_from_this(), hostNs] {
        if (!self->endNs_)
            self->endNs_ = hostNs;
        self->checkSoundComplete();
    });
}

bool WriterService::waitForSound(std::chrono::milliseconds limit)
{
    std::unique_lock lock(soundMutex_);
    return soundChanged_.wait_for(lock, limit, [this] { return soundComplete_; });
}

void WriterService::cancel()
{
    queue_->post([self = shared_from_this()] {
        // Once finish has begun, the file is the recording's; a late cancel must not take it.
        if (self->isFinishing_)
            return;
        self->isFinishing_ = true;
        self->stopLevelClock();
        self->mp4_->cancel();
    });
}

bool WriterService::hasStarted()
{
    bool started = false;
    queue_->sync([&] { started = t0_.has_value(); });
    return started;
}

QCoro::Task<QString> WriterService::finish()
{
    auto promise = std::make_shared<QPromise<QString>>();
    QFuture<QString> future = promise->future();
    promise->start();
    queue_->post([self = shared_from_this(), promise] {
        try {
            promise->addResult(self->finishOnQueue());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    co_return co_await future;
}

std::future<void> WriterService::finishOrCancel()
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> future = done->get_future();
    queue_->post([self = shared_from_this(), done] {
        if (!self->isFinishing_) {
            try {
                self->finishOnQueue();
            } catch (const WriterError& e) {
                qCInfo(writerLog) << "the file of a recording let go of was not finished:" << e.description();
            } catch (const std::exception& e) {
                qCInfo(writerLog) << "the file of a recording let go of was not finished:" << e.what();
            }
        }
        done->set_value();
    });
    return future;
}

QString WriterService::finishOnQueue()
{
    using Status = media::Mp4Writer::Status;
    if (isFinishing_)
        throw WriterError::failed(QString::fromUtf8(writertext::alreadyFinishing));
    isFinishing_ = true;
    stopLevelClock();

    if (t0_ && mp4_->status() == Status::Writing) {
        drainAudio(true);
        // Within a pause, the file ends where it began.
        std::int64_t end = ticksAt(recordingTime(endNs_ ? *endNs_ : env_.hostNow()));
        if (lastVideoTicks_)
            end = std::max(end, *lastVideoTicks_);
        if (mixer_) {
            // The sound runs as long as the picture: what never arrived is silence.
            const std::int64_t soundEnd = std::max(mixer_->flushedFrame(),
                av_rescale_rnd(end, AudioMixer::kSampleRate, kTicks, AV_ROUND_NEAR_INF));
            if (!mp4_->appendAudio(soundEnd, nullptr, 0))
                checkWriterFailure();
            // The sound's end, rounded up so it is never cut.
            end = std::max(end, av_rescale_rnd(soundEnd, kTicks, AudioMixer::kSampleRate, AV_ROUND_UP));
        }
        mp4_->finish(end);
        if (mp4_->removal() != media::Mp4Writer::Removal::None)
            throw removedError();
        if (mp4_->status() == Status::Completed)
            return outputURL();
        QString message = QString::fromStdString(mp4_->errorMessage());
        if (message.isEmpty())
            message = QString::fromUtf8(writertext::notFinalized);
        // Without a whole fragment the writer has removed the file.
        if (mp4_->hasContent())
            throw WriterError::partial(outputURL(), message);
        throw WriterError::failed(message);
    }

    // A write or encoder failure always ends here, whether or not a frame made it: it is a
    // failure to report, never "no frames".
    if (t0_ || mp4_->status() == Status::Failed) {
        mp4_->finish(0);
        if (mp4_->removal() != media::Mp4Writer::Removal::None)
            throw removedError();
        QString message = QString::fromStdString(mp4_->errorMessage());
        if (message.isEmpty())
            message = QString::fromUtf8(writertext::writeFailed);
        // A failure before the first fragment leaves nothing a player opens: the writer has
        // removed the file.
        if (!mp4_->hasContent())
            throw WriterError::failed(message);
        throw WriterError::partial(outputURL(), message);
    }

    mp4_->cancel();
    throw WriterError::noFrames();
}

} // namespace bastovin
