#include "engine/RecordingSession.h"

#include "engine/EarlySound.h"
#include "engine/EngineLog.h"
#include "engine/InteractionTracker.h"
#include "engine/RecordingGeometry.h"
#include "platform/DetachedWork.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>

namespace bastovin {

namespace {

// How long a stop waits for the sound that belongs before it, beyond the length of the
// microphone's pieces; and at most, however long those are.
constexpr std::chrono::milliseconds kSoundAtStop { 500 };
constexpr std::chrono::milliseconds kMostSoundAtStop { 4000 };
// How long a session let go of mid-recording waits for its file to be finished.
constexpr std::chrono::seconds kReleaseFinishLimit { 15 };

} // namespace

RecordingSources RecordingSources::forOptions(const RecordingOptions& options, const CaptureWindow& window)
{
    RecordingSources sources;
    sources.window = window;
    sources.audioMode = options.audioMode;
    sources.hideCursor = options.hideCursor;
    if (options.micEnabled)
        sources.microphoneID = options.micDeviceID;
    sources.cameraID = options.webcamDeviceID;
    if (options.showClicks || options.highlightCursor || options.showKeystrokes)
        sources.tracker = InteractionTracker::create();
    return sources;
}

// Everything the session runs, shared with the background work that starts and stops it, so
// that work never outlives what it touches.
struct RecordingSession::Parts {
    WriterConfiguration config;
    RecordingSources sources;
    Environment environment;

    // Serialises start, stopping the sources and cancel.
    std::mutex control;
    Callbacks callbacks; // set before start, read only afterwards
    std::shared_ptr<WriterService> writer;
    std::shared_ptr<CaptureService> capture;
    std::unique_ptr<CameraService> camera;
    std::unique_ptr<AudioService> microphone;
    bool trackerRunning = false;
    bool startedOnce = false;
    bool soundEnded = false; // the stop has taken the sound that belongs before it
    bool ended = false; // finished or cancelled: the file is no longer the session's to remove

    std::atomic<bool> firstFrame { false };

    // The writer whose file the session names, once it has made one; read from any thread.
    std::mutex namingMutex;
    std::shared_ptr<WriterService> naming;
    void nameBy(std::shared_ptr<WriterService> made)
    {
        std::lock_guard lock(namingMutex);
        naming = std::move(made);
    }

    void prepare();
    void start();
    void stopSources();
    void cancel();
    void release();
    // With `control` held.
    void stopSourcesLocked();
    // With `control` held: the writer made and started, the capture service made and its
    // window stream prepared; `ahead` while a countdown runs.
    void makeWriterAndStream(std::exception_ptr* streamFailure, bool ahead);
    void makeCapture();
    void endSound();
    void installWriterCallbacks();
    CaptureService::Callbacks captureCallbacks();
};

// The writer's file and encoder (opened and warmed up) and the window's stream (its buffers
// and its first look at the window) each take a few hundred milliseconds, most of it waiting for
// fresh memory and for the X server: they are made ready side by side. A writer that did not
// start leaves no file; a stream that could not be prepared is left for the start to make and
// to report (`streamFailure`).
void RecordingSession::Parts::makeWriterAndStream(std::exception_ptr* streamFailure, bool ahead)
{
    writer = WriterService::createUnopened(config, environment.writer);
    auto opening = std::async(std::launch::async, [writer = writer, ahead] { writer->start(ahead); });
    try {
        makeCapture();
        capture->prepareWindowStreamNow(captureTarget(sources.window), config.fps, sources.hideCursor, writer->queue());
    } catch (...) {
        *streamFailure = std::current_exception();
    }
    try {
        opening.get();
    } catch (...) {
        capture.reset();
        writer.reset();
        throw;
    }
    nameBy(writer);
    installWriterCallbacks();
}

void RecordingSession::Parts::makeCapture()
{
    // The sound started during the countdown comes with the capture service it runs in.
    if (sources.earlySound)
        capture = sources.earlySound->take(sources.window, sources.audioMode);
    if (!capture)
        capture = CaptureService::create(environment.capture);
    capture->setCallbacks(captureCallbacks());
}

// The slow first steps of a start, while nothing is recorded yet, done ahead when a countdown
// gives time for them. What fails is undone; the start meets it again and reports it.
void RecordingSession::Parts::prepare()
{
    std::lock_guard lock(control);
    if (startedOnce || ended || writer)
        return;
    try {
        std::exception_ptr streamFailure;
        makeWriterAndStream(&streamFailure, true);
        if (streamFailure)
            std::rethrow_exception(streamFailure);
    } catch (const std::exception& e) {
        qCInfo(sessionLog) << "the recording could not be prepared; its start tries again:" << e.what();
        capture.reset();
        if (writer) {
            writer->cancel();
            writer->queue().sync([] {});
            writer.reset();
            nameBy(nullptr);
        }
    }
}

void RecordingSession::Parts::start()
{
    std::lock_guard lock(control);
    if (startedOnce)
        throw std::logic_error("a recording session starts once");
    startedOnce = true;

    const std::shared_ptr<InteractionTracker>& tracker = sources.tracker;
    const CaptureWindow& window = sources.window;
    if (tracker) {
        tracker->start(window.frame, window.pid > 0 ? std::optional<qint32>(window.pid) : std::nullopt,
            config.showClicks, config.showKeys);
        trackerRunning = true;
    }
    if (!writer) {
        std::exception_ptr streamFailure;
        try {
            makeWriterAndStream(&streamFailure, false);
        } catch (...) {
            stopSourcesLocked();
            throw;
        }
        if (streamFailure) {
            try {
                std::rethrow_exception(streamFailure);
            } catch (const std::exception& e) {
                qCInfo(sessionLog) << "the window's stream could not be prepared; it is made at the start:" << e.what();
            } catch (...) {
            }
        }
    }

    try {
        if (!capture)
            makeCapture();
        const DeliveryQueue queue = writer->queue();
        if (config.webcam) {
            auto fresh = std::make_unique<CameraService>(environment.camera);
            fresh->setOnFrame([writer = writer](const VideoFrame& frame) { writer->setLatestCamera(frame); });
            fresh->setOnStopped(callbacks.cameraStopped);
            fresh->startNow(sources.cameraID.toStdString(), queue);
            camera = std::move(fresh);
        }
        if (sources.microphoneID) {
            auto fresh = std::make_unique<AudioService>();
            fresh->setOnSample([writer = writer](const AudioBuffer& buffer) { writer->appendMicrophone(buffer); });
            fresh->setOnStopped(callbacks.microphoneStopped);
            fresh->startNow(sources.microphoneID->toStdString(), queue);
            microphone = std::move(fresh);
        }
        capture->startWindowStreamNow(captureTarget(window), config.fps, sources.hideCursor, sources.audioMode, queue);
    } catch (...) {
        qCInfo(sessionLog) << "a part of the recording could not start; stopping the others";
        writer->cancel();
        stopSourcesLocked();
        // The file is gone once the cancel has run.
        writer->queue().sync([] {});
        ended = true;
        throw;
    }
}

void RecordingSession::Parts::installWriterCallbacks()
{
    if (callbacks.preview)
        writer->setOnPreview(callbacks.preview);
    if (callbacks.level)
        writer->setOnLevel(callbacks.level);
    if (callbacks.failure)
        writer->setOnFailure(callbacks.failure);
}

CaptureService::Callbacks RecordingSession::Parts::captureCallbacks()
{
    CaptureService::Callbacks c;
    // The writer is held strongly: samples still queued when the session lets go of it are
    // taken by the writer that expects them.
    c.video = [writer = writer](const VideoFrame& frame) { writer->appendVideo(frame); };
    c.appAudio = [writer = writer](const AudioBuffer& buffer) { writer->appendAudio(buffer, AudioSource::App); };
    c.systemAudio
        = [writer = writer](const AudioBuffer& buffer) { writer->appendAudio(buffer, AudioSource::System); };
    c.stopped = callbacks.captureStopped;
    c.windowEvent = callbacks.windowEvent;
    c.windowFrame = [tracker = sources.tracker, owner = callbacks.windowFrame](const RectD& frame) {
        if (tracker)
            tracker->setWindowFrame(frame);
        if (owner)
            owner(frame);
    };
    return c;
}

void RecordingSession::Parts::stopSources()
{
    std::lock_guard lock(control);
    endSound();
    stopSourcesLocked();
}

// The pictures stop and the recording ends there; the sound sources run on until what they
// captured before that moment has reached the writer. The wait covers the microphone's next
// piece: a source with a latency of its own hands over seconds at a time, and the sound of the
// last moments comes only with it.
void RecordingSession::Parts::endSound()
{
    if (!writer || ended || soundEnded)
        return;
    soundEnded = true;
    if (capture)
        capture->stopPicturesNow();
    writer->endAt(environment.writer.hostNow());
    const std::chrono::nanoseconds piece(microphone ? microphone->pieceNs() : 0);
    writer->waitForSound(std::min<std::chrono::milliseconds>(
        kMostSoundAtStop, kSoundAtStop + std::chrono::ceil<std::chrono::milliseconds>(piece)));
}

void RecordingSession::Parts::stopSourcesLocked()
{
    if (capture)
        capture->stopNow();
    if (microphone)
        microphone->stopNow();
    if (camera)
        camera->stopNow();
    if (trackerRunning && sources.tracker)
        sources.tracker->stop();
    trackerRunning = false;
}

void RecordingSession::Parts::cancel()
{
    std::lock_guard lock(control);
    stopSourcesLocked();
    if (writer && !ended) {
        writer->cancel();
        writer->queue().sync([] {});
    }
    ended = true;
}

void RecordingSession::Parts::release()
{
    std::shared_ptr<WriterService> unfinished;
    {
        std::lock_guard lock(control);
        stopSourcesLocked();
        if (writer && !ended)
            unfinished = writer;
        ended = true;
    }
    if (!unfinished)
        return;
    // The queue may be stuck on a save folder that no longer answers: past the limit the
    // writer finishes on its own if it ever can, and every fragment written so far stays.
    if (unfinished->finishOrCancel().wait_for(kReleaseFinishLimit) != std::future_status::ready)
        qCWarning(sessionLog) << "the recording's file was not finished in time; what was written is kept";
}

RecordingSession::RecordingSession(WriterConfiguration config, RecordingSources sources, Environment environment)
    : parts_(std::make_shared<Parts>())
{
    if (!sources.tracker)
        sources.tracker = config.interaction;
    config.interaction = sources.tracker;
    config.hasAudio = config.hasAudio || sources.audioMode != AudioMode::none || sources.microphoneID.has_value();
    parts_->config = std::move(config);
    parts_->sources = std::move(sources);
    parts_->environment = std::move(environment);
}

RecordingSession::~RecordingSession()
{
    parts_->release();
    // The file is finished; letting go of the encoders, the capture and their threads takes a
    // while, and the caller is most often the main thread.
    blockingPool()->start([parts = std::move(parts_)]() mutable { parts.reset(); });
}

void RecordingSession::setCallbacks(Callbacks callbacks)
{
    std::lock_guard lock(parts_->control);
    parts_->callbacks = std::move(callbacks);
}

QFuture<std::exception_ptr> RecordingSession::prepare()
{
    return runDetached([parts = parts_] { parts->prepare(); });
}

void RecordingSession::startNow()
{
    parts_->start();
}

void RecordingSession::stopSourcesNow()
{
    parts_->stopSources();
}

void RecordingSession::cancelNow()
{
    parts_->cancel();
}

void RecordingSession::pause()
{
    if (parts_->writer)
        parts_->writer->pause();
}

void RecordingSession::resume()
{
    if (parts_->writer)
        parts_->writer->resume();
}

bool RecordingSession::hasStarted()
{
    if (parts_->firstFrame.load(std::memory_order_acquire))
        return true;
    // Until the first frame the queue has little to do, so asking it is quick.
    if (parts_->writer && parts_->writer->hasStarted())
        parts_->firstFrame.store(true, std::memory_order_release);
    return parts_->firstFrame.load(std::memory_order_acquire);
}

RecordingSession::FrameCounts RecordingSession::frameCounts() const
{
    FrameCounts counts;
    if (parts_->capture) {
        const CaptureService::FrameCounts capture = parts_->capture->frameCounts();
        counts.expected = capture.expected;
        counts.captured = capture.captured;
        counts.droppedByCapture = capture.skipped;
    }
    counts.droppedByWriter = parts_->writer ? parts_->writer->droppedFrames() : 0;
    return counts;
}

std::int64_t RecordingSession::droppedFrames() const
{
    const FrameCounts counts = frameCounts();
    return counts.droppedByCapture + counts.droppedByWriter;
}

const WriterConfiguration& RecordingSession::configuration() const
{
    return parts_->config;
}

QString RecordingSession::outputURL() const
{
    std::shared_ptr<WriterService> writer;
    {
        std::lock_guard lock(parts_->namingMutex);
        writer = parts_->naming;
    }
    return writer ? writer->outputURL() : parts_->config.outputURL;
}

const std::shared_ptr<InteractionTracker>& RecordingSession::tracker() const
{
    return parts_->sources.tracker;
}

// The blocking work for the thread pool. Made outside the coroutines: lambdas made inside a
// coroutine body do not keep their captures safely with this compiler.
QFuture<std::exception_ptr> RecordingSession::startWork()
{
    return runDetached([parts = parts_] { parts->start(); });
}

QFuture<std::exception_ptr> RecordingSession::stopSourcesWork()
{
    return runDetached([parts = parts_] { parts->stopSources(); });
}

QFuture<std::exception_ptr> RecordingSession::cancelWork()
{
    return runDetached([parts = parts_] { parts->cancel(); });
}

QCoro::Task<> RecordingSession::start()
{
    auto work = startWork();
    if (auto failure = co_await work)
        std::rethrow_exception(failure);
}

QCoro::Task<> RecordingSession::stopSources()
{
    auto work = stopSourcesWork();
    co_await work;
}

QCoro::Task<> RecordingSession::cancel()
{
    auto work = cancelWork();
    co_await work;
}

QCoro::Task<QString> RecordingSession::finish()
{
    auto work = stopSourcesWork();
    co_await work;
    std::shared_ptr<WriterService> writer = parts_->writer;
    if (!writer)
        throw WriterError::noFrames();
    {
        std::lock_guard lock(parts_->control);
        parts_->ended = true;
    }
    co_return co_await writer->finish();
}

} // namespace bastovin
