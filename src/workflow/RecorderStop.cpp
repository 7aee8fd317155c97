// The end of a recording: its sources stopped, its file finished, and what the user is told
// about it (the banner, the clipboard, the notification) before the library hears of it.
#include "workflow/RecorderViewModel.h"

#include "engine/AudioService.h"
#include "engine/WriterError.h"
#include "workflow/Completion.h"
#include "workflow/MainThreadRelay.h"
#include "workflow/RecorderSeams.h"
#include "workflow/RecorderWindows.h"
#include "model/Formatting.h"
#include "model/SaveFolder.h"
#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"
#include "platform/FolderWork.h"
#include "workflow/Detach.h"
#include "workflow/WorkflowLog.h"
#include "workflow/WorkflowTexts.h"

#include <QFileInfo>
#include <QFuture>

namespace bastovin {

namespace texts = workflow::texts;
using Kind = RecorderState::Kind;

namespace {

// From this many frames skipped the saved notice says the machine could not keep up.
constexpr std::int64_t kNoticedDroppedFrames = 31;

// Ends a stop for whoever waits on it, on every way out.
struct StopDone {
    std::shared_ptr<Completion> completion;
    ~StopDone() { completion->finish(); }
};

QFuture<std::optional<qint64>> askFileSize(const RecorderSeams& seams, const QString& path)
{
    return askFolder([fileSize = seams.fileSize, path]() -> std::optional<qint64> {
        return fileSize ? fileSize(path) : std::nullopt;
    });
}

// "Recording 2025-03-05 14.07.09.mp4 · 00:03 · 1.2 MB"
QString summary(const QString& path, double elapsed, qint64 size)
{
    const QString separator = QString::fromUtf16(summarySeparator);
    return QFileInfo(path).fileName() + separator + formatDuration(elapsed) + separator + formatByteCount(size);
}

} // namespace

QCoro::Task<> RecorderViewModel::stop()
{
    if (state_.is(Kind::stopping) && stopping_) {
        // The stop under way runs once; this caller waits for its file.
        co_await Completion::wait(stopping_);
        co_return;
    }
    if (!state_.isRunning() || !session_)
        co_return;
    QPointer<RecorderViewModel> self(this);
    const StopDone done { std::make_shared<Completion>() };
    stopping_ = done.completion;
    setState(State::stopping());
    stopTicker();

    const std::shared_ptr<IRecordingSession> session = session_;
    co_await session->stopSources();
    if (self)
        setAudioLevel(0);
    // The file is finished even when the model has gone meanwhile: it is the user's recording.
    std::optional<QString> path;
    std::optional<WriterError> failure;
    try {
        path = co_await session->finish();
    } catch (const WriterError& e) {
        failure = e;
    } catch (const std::exception& e) {
        failure = WriterError::failed(QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    // The kept file's size, asked off the main thread; a folder that does not answer leaves the
    // last size shown.
    std::optional<qint64> size;
    const bool keptSome = failure
        && (failure->kind() == WriterError::Kind::Partial || failure->kind() == WriterError::Kind::Removed);
    const QString kept = path ? *path : keptSome ? failure->url() : QString();
    if (!kept.isEmpty()) {
        const QFuture<std::optional<qint64>> asked = askFileSize(*seams_, kept);
        const auto answer = co_await answerWithin(asked, seams_->folderAnswerLimit);
        if (!self)
            co_return;
        size = answer ? answer->value_or(0) : fileSize_;
    }

    if (path)
        didFinishWriting(*path, session->droppedFrames(), size);
    else
        didFailWriting(*failure, size);
    session_.reset();
    setLivePreview({});
    stopReason_.reset();
    setState(State::idle());
    stopping_.reset();
    done.completion->finish();
    co_await catalogue_->refreshWindows();
}

void RecorderViewModel::didFinishWriting(const QString& path, std::int64_t droppedFrames, std::optional<qint64> known)
{
    setLastRecording(path);
    const qint64 size = known.value_or(fileSize_);
    setFileSize(size);

    // A device lost on the way makes a saved recording a warning: part of it lacks that device.
    const QString lost = deviceLossNote();
    if (stopReason_) {
        setNotice(Notice::make(Notice::Kind::warning, texts::stoppedTitle,
            texts::stoppedMessage(*stopReason_, formatByteCount(size)) + lost, path));
    } else if (droppedFrames >= kNoticedDroppedFrames) {
        setNotice(Notice::make(Notice::Kind::warning, texts::savedTitle,
            summary(path, elapsed_, size) + lost + texts::droppedFramesNote(int(droppedFrames)), path));
    } else {
        setNotice(Notice::make(lost.isEmpty() ? Notice::Kind::success : Notice::Kind::warning, texts::savedTitle,
            summary(path, elapsed_, size) + lost, path));
    }

    if (seams_->clipboard && seams_->settings->boolValue(QLatin1String(keys::copyToClipboard)))
        seams_->clipboard->copyFile(path);
    if (seams_->notifier && seams_->settings->boolValue(QLatin1String(keys::notifyOnFinish)))
        detach(notifyRecordingSaved(this, seams_->notifier, path, elapsed_, size, lost));
    if (onRecordingFinished_)
        onRecordingFinished_();
}

void RecorderViewModel::didFailWriting(const WriterError& error, std::optional<qint64> known)
{
    const bool removed = error.kind() == WriterError::Kind::Removed;
    if (error.kind() == WriterError::Kind::Partial || (removed && !error.url().isEmpty())) {
        // The writer kept what it had: the file is the user's, though not all of it, or not where
        // it was.
        setLastRecording(error.url());
        const qint64 size = known.value_or(fileSize_);
        setFileSize(size);
        const QString shown = seams_->saveFolder ? seams_->saveFolder->shown(error.url()) : error.url();
        const QString message = removed
            ? texts::fileKeptMessage(stopReason_, shown, formatByteCount(size))
            : texts::stoppedEarlyMessage(stopReason_, error.message(), formatByteCount(size));
        setNotice(
            Notice::make(Notice::Kind::warning, removed ? texts::fileKeptTitle : texts::stoppedEarlyTitle,
                message + deviceLossNote(), error.url()));
        if (onRecordingFinished_)
            onRecordingFinished_();
        return;
    }
    qCInfo(workflowLog) << "the recording could not be finished:" << error.description();
    setNotice(Notice::make(Notice::Kind::error, texts::finishFailedTitle,
        removed ? texts::fileLostMessage(stopReason_)
                : texts::finishFailedMessage(stopReason_, error.description())));
}

QCoro::Task<> RecorderViewModel::notifyRecordingSaved(QPointer<RecorderViewModel> model,
    std::shared_ptr<INotifier> notifier, QString path, double elapsed, qint64 size, QString note)
{
    bool granted = false;
    try {
        granted = co_await notifier->isAllowed();
    } catch (const std::exception& e) {
        qCInfo(workflowLog) << "notifications could not be asked for:" << e.what();
    }
    if (!granted || !model)
        co_return;
    // Built now, with the clipboard setting as it is now.
    QString body = summary(path, elapsed, size);
    if (model->seams_->settings->boolValue(QLatin1String(keys::copyToClipboard)))
        body += texts::copiedToClipboardSuffix;
    body += note;
    notifier->notifyRecordingSaved(texts::notificationTitle, body, path);
}

} // namespace bastovin
