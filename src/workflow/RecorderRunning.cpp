// The running recording: time, size and free space four times a second, the first-frame
// watchdog, pause and resume, and the engine's reports that end a recording by themselves.
#include "workflow/RecorderViewModel.h"

#include "engine/AudioService.h"
#include "engine/WriterError.h"
#include "workflow/Completion.h"
#include "workflow/MainThreadRelay.h"
#include "workflow/RecorderSeams.h"
#include "workflow/RecorderWindows.h"
#include "model/Formatting.h"
#include "workflow/Detach.h"
#include "workflow/WorkflowLog.h"
#include "workflow/WorkflowTexts.h"

#include <QFileInfo>
#include <QFuture>
#include <algorithm>
#include <chrono>

namespace bastovin {

namespace texts = workflow::texts;
using Kind = RecorderState::Kind;

namespace {

constexpr std::chrono::milliseconds kTickInterval { 250 };
// How long a recording may run without its first frame.
constexpr std::chrono::seconds kWatchdogDelay { 5 };
// The free space is read on every eighth tick: every two seconds.
constexpr qint64 kDiskCheckTicks = 8;
// Below this much free space a recording stops while the file can still be finished.
constexpr qint64 kRunningFreeBytes = 250'000'000;

// What the folder says about a running recording's file.
struct FileFigures {
    std::optional<qint64> size;
    std::optional<DiskSpace> space;
};

QFuture<FileFigures> askFileFigures(const RecorderSeams& seams, const QString& path, bool withSpace)
{
    auto fileSize = seams.fileSize;
    auto diskSpace = withSpace ? seams.diskSpace : nullptr;
    return askFolder([fileSize, diskSpace, path] {
        FileFigures figures;
        if (fileSize)
            figures.size = fileSize(path);
        if (diskSpace)
            figures.space = diskSpace(QFileInfo(path).absolutePath());
        return figures;
    });
}

} // namespace

void RecorderViewModel::pause()
{
    if (!state_.is(Kind::recording) || !session_)
        return;
    // Before its first frame the writer would ignore the pause and go on writing.
    if (!session_->hasStarted())
        return;
    session_->pause();
    pauseBegan_ = seams_->clock->now();
    setState(State::paused());
    setAudioLevel(0);
}

void RecorderViewModel::resume()
{
    if (!state_.is(Kind::paused))
        return;
    if (session_)
        session_->resume();
    if (pauseBegan_)
        pausedAccum_ += secondsBetween(*pauseBegan_, seams_->clock->now());
    pauseBegan_.reset();
    setState(State::recording());
}

QCoro::Task<> RecorderViewModel::stopWithReason(QString reason)
{
    if (state_.is(Kind::starting)) {
        // The first cause wins, as it would have started the stop.
        if (!pendingStopReason_)
            pendingStopReason_ = reason;
        co_return;
    }
    if (!state_.isRunning())
        co_return;
    stopReason_ = reason;
    co_await stop();
}

bool RecorderViewModel::isCurrent(const std::weak_ptr<IRecordingSession>& session) const
{
    const auto held = session.lock();
    return held && held == session_;
}

void RecorderViewModel::connectSession(const std::shared_ptr<IRecordingSession>& session)
{
    // Weak on both sides: the session keeps these, and the relay goes quiet with the model.
    const std::weak_ptr<IRecordingSession> weak = session;
    const std::shared_ptr<MainThreadRelay> relay = relay_;
    auto stopFor = [this, weak, relay](QString reason) {
        relay->post([this, weak, reason] {
            if (isCurrent(weak))
                detach(stopWithReason(reason));
        });
    };

    IRecordingSession::Callbacks callbacks;
    callbacks.preview = [this, weak, relay](const QImage& image) {
        relay->post([this, weak, image] {
            if (isCurrent(weak) && state_.isRunning())
                setLivePreview(image);
        });
    };
    callbacks.level = [this, weak, relay](float level) {
        relay->post([this, weak, level] {
            // A paused or stopping recording shows no level, whatever was still on its way.
            if (isCurrent(weak) && state_.is(Kind::recording))
                setAudioLevel(level);
        });
    };
    callbacks.failure = [stopFor](const WriterError& error) {
        stopFor(error.kind() == WriterError::Kind::Removed ? texts::fileRemovedReason
                                                           : texts::writerFailedReason(error.description()));
    };
    callbacks.captureStopped = [stopFor](std::optional<PlatformError> error) {
        stopFor(texts::captureStoppedReason(error ? std::optional<QString>(error->message()) : std::nullopt));
    };
    callbacks.windowEvent = [stopFor](CaptureService::WindowEvent event) {
        stopFor(event == CaptureService::WindowEvent::closed ? texts::windowClosedReason : texts::windowMinimizedReason);
    };
    // A device that goes away leaves the recording running without it; the end notice says so.
    callbacks.microphoneStopped = [this, weak, relay](std::optional<PlatformError> error) {
        relay->post([this, weak, error] { deviceStopped(weak, true, error); });
    };
    callbacks.cameraStopped = [this, weak, relay](std::optional<PlatformError> error) {
        relay->post([this, weak, error] { deviceStopped(weak, false, error); });
    };
    session->setCallbacks(std::move(callbacks));
}

double RecorderViewModel::recordedSeconds() const
{
    const IClock::TimePoint end = pauseBegan_.value_or(seams_->clock->now());
    return std::max(0.0, secondsBetween(recordingStart_, end) - pausedAccum_);
}

void RecorderViewModel::deviceStopped(
    const std::weak_ptr<IRecordingSession>& session, bool microphone, const std::optional<PlatformError>& error)
{
    qCInfo(workflowLog) << (microphone ? "the microphone" : "the camera") << "stopped during the recording:"
                        << (error ? error->message() : QStringLiteral("no reason given"));
    if (!isCurrent(session) || deviceLoss_)
        return;
    deviceLoss_ = DeviceLoss { microphone, recordedSeconds() };
}

QString RecorderViewModel::deviceLossNote() const
{
    if (!deviceLoss_)
        return {};
    const QString at = formatDuration(deviceLoss_->at);
    return deviceLoss_->microphone ? texts::microphoneLostNote(at) : texts::cameraLostNote(at);
}

void RecorderViewModel::startTicker()
{
    stopTicker();
    auto* timer = new QTimer(this);
    timer->setInterval(kTickInterval);
    connect(timer, &QTimer::timeout, this, &RecorderViewModel::tick);
    ticker_ = timer;
    timer->start();
}

void RecorderViewModel::stopTicker()
{
    if (ticker_) {
        ticker_->stop();
        ticker_->deleteLater();
        ticker_ = nullptr;
    }
}

void RecorderViewModel::tick()
{
    if (!state_.isRunning())
        return;
    const IClock::TimePoint now = seams_->clock->now();
    setElapsed(recordedSeconds());
    if (!session_)
        return;
    // No first frame five seconds after the start: the recording is stopped. Counted on the
    // model's clock from this recording's own start, so a check of an earlier one cannot reach it.
    if (watchdogArmed_ && now - recordingStart_ >= kWatchdogDelay) {
        watchdogArmed_ = false;
        if (!session_->hasStarted()) {
            detach(stopWithReason(texts::noFramesReason));
            return; // the stop may have ended the recording already
        }
    }

    ++tickCount_;
    // The folder is asked off the main thread, one question at a time: while it has not
    // answered the last one, the ticks only count the time.
    if (readingFigures_ || !figuresCall_.isFinished())
        return;
    const bool withSpace = tickCount_ % kDiskCheckTicks == 0 && !stopReason_ && seams_->diskSpace;
    detach(readFileFigures(session_, session_->outputURL(), withSpace));
}

QCoro::Task<> RecorderViewModel::readFileFigures(std::weak_ptr<IRecordingSession> session, QString path, bool withSpace)
{
    QPointer<RecorderViewModel> self(this);
    readingFigures_ = true;
    const QFuture<FileFigures> asked = askFileFigures(*seams_, path, withSpace);
    figuresCall_ = QFuture<void>(asked);
    const std::optional<FileFigures> answer = co_await answerWithin(asked, seams_->folderAnswerLimit);
    if (!self)
        co_return;
    readingFigures_ = false;
    if (!isCurrent(session) || !state_.isRunning())
        co_return;
    const auto estimate = static_cast<qint64>(double(estimatedBitrate_) * elapsed_ * 0.125);
    if (!answer) {
        // The size shown grows with the estimate; the free space is not known meanwhile.
        qCInfo(workflowLog) << "the save folder did not answer within" << seams_->folderAnswerLimit.count() << "ms";
        setFileSize(std::max(fileSize_, estimate));
        co_return;
    }
    setFileSize(std::max(answer->size.value_or(0), estimate));
    if (answer->space && answer->space->free < kRunningFreeBytes && !stopReason_)
        detach(stopWithReason(texts::diskAlmostFullReason(formatByteCount(answer->space->free))));
}

} // namespace bastovin
