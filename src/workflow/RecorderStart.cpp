// The recording's start: the checks a user can act on, the countdown, a fresh look at the
// chosen window, and the file and the engine's session.
#include "workflow/RecorderViewModel.h"

#include "engine/AudioService.h"
#include "engine/WriterError.h"
#include "workflow/Completion.h"
#include "workflow/MainThreadRelay.h"
#include "workflow/RecorderSeams.h"
#include "workflow/RecorderWindows.h"
#include "engine/RecordingGeometry.h"
#include "model/Formatting.h"
#include "model/SaveFolder.h"
#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"
#include "platform/FolderWork.h"
#include "platform/PlatformError.h"
#include "workflow/Detach.h"
#include "workflow/PermissionService.h"
#include "workflow/WorkflowLog.h"
#include "workflow/WorkflowTexts.h"

#include <QFuture>
#include <chrono>
#include <utility>

namespace bastovin {

namespace texts = workflow::texts;
using Kind = RecorderState::Kind;

namespace {

// A start needs this much free space on the recordings' disk.
constexpr qint64 kStartFreeBytes = 500'000'000;
// What the sound track adds to the estimate of the file's growth, in bits per second.
constexpr qint64 kAudioBitrate = 192'000;
// How long a window brought from another workspace gets to show itself before its capture.
constexpr std::chrono::milliseconds kWorkspaceSwitch { 1200 };

// The save folder resolved off the main thread, with what the start needs of it then.
struct FolderAnswer {
    SaveFolder::Found found;
    std::optional<DiskSpace> space; // the checks: the volume's figures
    QString path; // the session: a name in it that no file has yet
};

// For the start's checks.
QFuture<FolderAnswer> askFolderSpace(SaveFolder& folder, std::function<std::optional<DiskSpace>(const QString&)> diskSpace)
{
    return askFolder([lookup = folder.lookup(), diskSpace] {
        FolderAnswer answer { SaveFolder::find(lookup), std::nullopt, QString() };
        if (answer.found.folder && diskSpace)
            answer.space = diskSpace(*answer.found.folder);
        return answer;
    });
}

// For the session: the file's name, taken from a listing of the folder as it is then.
QFuture<FolderAnswer> askFolderName(SaveFolder& folder, QDateTime date)
{
    return askFolder([lookup = folder.lookup(), date] {
        FolderAnswer answer { SaveFolder::find(lookup), std::nullopt, QString() };
        if (answer.found.folder)
            answer.path = SaveFolder::nextRecordingPath(*answer.found.folder, date);
        return answer;
    });
}

QString describe(const std::exception& e)
{
    if (const auto* platform = dynamic_cast<const PlatformError*>(&e))
        return platform->message();
    if (const auto* writer = dynamic_cast<const WriterError*>(&e))
        return writer->description();
    return QString::fromUtf8(e.what());
}

} // namespace

// Clears isPreparingStart on every way out of a start, also when the model is gone by then.
struct RecorderViewModel::PreparingStart {
    QPointer<RecorderViewModel> model;
    ~PreparingStart()
    {
        if (model)
            model->isPreparingStart_ = false;
    }
};

QCoro::Task<> RecorderViewModel::start()
{
    return startFor(std::nullopt);
}

QCoro::Task<> RecorderViewModel::start(quint32 windowID)
{
    return startFor(windowID);
}

QCoro::Task<> RecorderViewModel::startFor(std::optional<quint32> expected)
{
    if (!state_.is(Kind::idle) || isPreparingStart_)
        co_return;
    if (expected && catalogue_->selectedWindowID() != expected) {
        qCInfo(workflowLog) << "start dropped: another window is chosen";
        co_return;
    }
    isPreparingStart_ = true;
    const PreparingStart preparing { this };
    QPointer<RecorderViewModel> self(this);

    const std::optional<StartChoice> choice = co_await preflightStart(expected);
    if (!self || !choice)
        co_return;
    // Everything after this point reads this snapshot, never the settings again.
    const RecordingOptions& options = choice->options;
    // The window's sound starts with the countdown: a sound stream takes a moment to run, and
    // the recording is to have its sound from its first picture.
    std::shared_ptr<EarlySound> early;
    if (options.countdown && options.audioMode != AudioMode::none && seams_->startEarlySound)
        if (const auto chosen = catalogue_->selectedWindow(); chosen && chosen->id == choice->windowID)
            early = seams_->startEarlySound(*chosen, options.audioMode);
    if (options.countdown) {
        // The file, the encoder's warm-up and the window's stream take up to a second or two
        // on a busy machine: made ready while the countdown shows, the first picture follows
        // its end at once. A folder that cannot be had is left for the start to report.
        if (const auto chosen = catalogue_->selectedWindow(); chosen && chosen->id == choice->windowID && chosen->isOnScreen) {
            const MadeSession made = co_await makeRecordingSession(options, *chosen, early);
            if (!self)
                co_return;
            if (made.made) {
                early.reset(); // the session's now
                prepared_ = PreparedSession { *made.made, *chosen };
                made.made->session->prepare();
            }
        }
        const bool ranDown = co_await runCountdown();
        if (!self)
            co_return;
        if (!ranDown) {
            co_await dropPreparedSession();
            co_return;
        }
    }
    setState(State::starting());
    const std::optional<CaptureWindow> window = co_await switchToWindowSpace(choice->windowID);
    if (!self)
        co_return;
    if (!window) {
        co_await dropPreparedSession();
        co_return;
    }
    co_await beginRecording(options, *window, std::move(early));
}

std::optional<RecorderViewModel::NewSession> RecorderViewModel::takePreparedSession(const CaptureWindow& window)
{
    std::optional<PreparedSession> prepared = std::exchange(prepared_, std::nullopt);
    if (!prepared)
        return std::nullopt;
    // The picture's size and the overlays' place come from the window as it was then.
    const CaptureWindow& then = prepared->window;
    if (then.id == window.id && then.scWindow == window.scWindow && then.frame == window.frame
        && window.isOnScreen)
        return prepared->made;
    qCInfo(workflowLog) << "the window changed during the countdown; the recording is set up afresh";
    detach(prepared->made.session->cancel());
    return std::nullopt;
}

QCoro::Task<> RecorderViewModel::dropPreparedSession()
{
    if (const auto prepared = std::exchange(prepared_, std::nullopt))
        co_await prepared->made.session->cancel();
}

QCoro::Task<RecorderViewModel::MadeSession> RecorderViewModel::makeRecordingSession(
    RecordingOptions options, CaptureWindow window, std::shared_ptr<EarlySound> early)
{
    QPointer<RecorderViewModel> self(this);
    SaveFolder* const saveFolder = seams_->saveFolder;
    if (!saveFolder)
        co_return MadeSession {};
    // A name no file has yet (should one come meanwhile, the writer takes the next free name).
    const QDateTime date = seams_->currentDate ? seams_->currentDate() : QDateTime::currentDateTime();
    const QFuture<FolderAnswer> asked = askFolderName(*saveFolder, date);
    const std::optional<FolderAnswer> answer = co_await answerWithin(asked, seams_->folderAnswerLimit);
    if (!self)
        co_return MadeSession {};
    if (!answer)
        co_return MadeSession { std::nullopt, texts::folderNotAnsweringMessage(saveFolder->displayPath()) };
    QString folderError;
    if (!saveFolder->adopt(answer->found, &folderError))
        co_return MadeSession { std::nullopt, folderError };
    if (const auto warning = saveFolder->lastWarning())
        setNotice(Notice::make(Notice::Kind::warning, texts::defaultFolderTitle, *warning));

    const QImage picture = options.style.enabled && options.style.background == BackgroundPreset::image && seams_->backgroundPicture
        ? seams_->backgroundPicture(options.style.imageVersion)
        : QImage();
    WriterConfiguration config = writerConfiguration(options, window, answer->path, picture);
    config.keepFolder = saveFolder->defaultFolder();
    const qint64 bitrate = config.videoBitrate + (config.hasAudio ? kAudioBitrate : 0);
    RecordingSources sources = RecordingSources::forOptions(options, window);
    sources.earlySound = std::move(early);
    std::shared_ptr<IRecordingSession> session = seams_->makeSession(std::move(config), std::move(sources));
    connectSession(session);
    co_return MadeSession { NewSession { std::move(session), bitrate }, QString() };
}

void RecorderViewModel::refuseStart(const Notice& notice)
{
    setNotice(notice);
    bringAppToFront();
}

QCoro::Task<std::optional<RecorderViewModel::StartChoice>> RecorderViewModel::preflightStart(
    std::optional<quint32> expected)
{
    QPointer<RecorderViewModel> self(this);
    setNotice(std::nullopt);
    setLastRecording(std::nullopt);
    co_await permissions_.reread();
    if (!self)
        co_return std::nullopt;

    const bool captureAllowed = permissions_.screenGranted() && !permissions_.captureDenied();
    const auto window = catalogue_->selectedWindow();
    if (!window) {
        // Without window capture the last refresh emptied the list: the missing access is what
        // the user has to fix, not the choice of a window.
        if (!captureAllowed)
            refuseStart(Notice::make(Notice::Kind::warning, texts::screenCaptureTitle, texts::screenCaptureMessage));
        else
            refuseStart(Notice::make(Notice::Kind::warning, texts::chooseWindowTitle, texts::chooseWindowMessage));
        co_return std::nullopt;
    }
    if (expected && window->id != *expected) {
        qCInfo(workflowLog) << "start dropped: another window is chosen";
        co_return std::nullopt;
    }
    const quint32 windowID = window->id;
    catalogue_->setStep(Step::options);
    if (!captureAllowed) {
        refuseStart(Notice::make(Notice::Kind::warning, texts::screenCaptureTitle, texts::screenCaptureMessage));
        co_return std::nullopt;
    }

    const RecordingOptions options = RecordingOptions::load(*seams_->settings);
    if (options.micEnabled) {
        const bool allowed = co_await permissions_.requestMicrophone();
        if (!self)
            co_return std::nullopt;
        if (!allowed) {
            refuseStart(Notice::make(Notice::Kind::warning, texts::microphoneTitle, texts::microphoneMessage));
            co_return std::nullopt;
        }
    }
    if (options.webcamEnabled) {
        const bool allowed = co_await permissions_.requestCamera();
        if (!self)
            co_return std::nullopt;
        if (!allowed) {
            refuseStart(Notice::make(Notice::Kind::warning, texts::cameraTitle, texts::cameraMessage));
            co_return std::nullopt;
        }
    }

    // A folder that cannot be made or a volume that cannot be read does not stop the start
    // here: the file's creation tells what is wrong, if anything. A folder that does not answer
    // does: nothing could be written to it.
    if (SaveFolder* const saveFolder = seams_->saveFolder; saveFolder && seams_->diskSpace) {
        const QFuture<FolderAnswer> asked = askFolderSpace(*saveFolder, seams_->diskSpace);
        const std::optional<FolderAnswer> answer = co_await answerWithin(asked, seams_->folderAnswerLimit);
        if (!self)
            co_return std::nullopt;
        if (!answer) {
            refuseStart(Notice::make(Notice::Kind::error, texts::folderNotAnsweringTitle,
                texts::folderNotAnsweringMessage(saveFolder->displayPath())));
            co_return std::nullopt;
        }
        if (saveFolder->adopt(answer->found) && answer->space && answer->space->free < kStartFreeBytes) {
            refuseStart(Notice::make(Notice::Kind::error, texts::diskSpaceTitle,
                texts::diskSpaceMessage(formatByteCount(answer->space->free))));
            co_return std::nullopt;
        }
    }
    co_return StartChoice { options, windowID };
}

QCoro::Task<std::optional<CaptureWindow>> RecorderViewModel::switchToWindowSpace(quint32 windowID)
{
    QPointer<RecorderViewModel> self(this);
    auto source = seams_->windowSource;
    auto clock = seams_->clock;

    std::vector<CaptureWindow> listed;
    try {
        listed = co_await source->listWindows();
    } catch (const std::exception& e) {
        // Counts as an empty list: the window is not available.
        qCInfo(workflowLog) << "the fresh listing failed:" << e.what();
    }
    if (!self)
        co_return std::nullopt;

    std::optional<CaptureWindow> fresh;
    for (const CaptureWindow& window : listed)
        if (window.id == windowID)
            fresh = window;
    if (!fresh) {
        setState(State::idle());
        setNotice(Notice::make(Notice::Kind::warning, texts::windowGoneTitle, texts::windowGoneMessage));
        co_await catalogue_->refreshWindows();
        co_return std::nullopt;
    }

    // A window on another workspace (or minimised) sends no pictures until it is shown.
    if (!fresh->isOnScreen && seams_->settings->boolValue(QLatin1String(keys::switchToSpace))) {
        if (fresh->pid > 0 && seams_->activator)
            seams_->activator->activate(*fresh);
        co_await clock->sleep(kWorkspaceSwitch);
        if (!self)
            co_return std::nullopt;
    }
    co_return fresh;
}

QCoro::Task<> RecorderViewModel::beginRecording(
    RecordingOptions options, CaptureWindow window, std::shared_ptr<EarlySound> early)
{
    QPointer<RecorderViewModel> self(this);
    pendingStopReason_.reset();

    if (options.showKeystrokes && !permissions_.inputMonitoringGranted())
        setNotice(Notice::make(Notice::Kind::warning, texts::keystrokesTitle, texts::keystrokesMessage));

    std::optional<NewSession> made = takePreparedSession(window);
    if (!made) {
        const MadeSession fresh = co_await makeRecordingSession(options, window, std::move(early));
        if (!self)
            co_return;
        if (!fresh.made) {
            setState(State::idle());
            setNotice(Notice::make(Notice::Kind::error, texts::createFileFailedTitle, fresh.folderError));
            co_return;
        }
        made = fresh.made;
    }
    const std::shared_ptr<IRecordingSession> session = made->session;
    const qint64 bitrate = made->bitrate;
    // Held from here, so the library leaves the new file alone and reports of this session
    // are recognised while it starts.
    session_ = session;

    // The file could not be made (nothing else was started), or a source failed after it.
    std::optional<QString> fileFailure, sourceFailure;
    try {
        co_await session->start();
    } catch (const WriterError& e) {
        fileFailure = e.description();
    } catch (const std::exception& e) {
        sourceFailure = describe(e);
    }
    if (!self)
        co_return; // the session goes with this frame and takes its file along
    if (fileFailure || sourceFailure) {
        // The session stopped whatever it had started and removed its file.
        session_.reset();
        pendingStopReason_.reset();
        setState(State::idle());
        if (sourceFailure) {
            permissions_.refresh(PermissionService::Scope::everything);
            setNotice(Notice::make(Notice::Kind::error, texts::startFailedTitle, *sourceFailure));
        } else {
            setNotice(Notice::make(Notice::Kind::error, texts::createFileFailedTitle, *fileFailure));
        }
        co_return;
    }
    estimatedBitrate_ = bitrate;
    recordingBegan(session);
}

void RecorderViewModel::recordingBegan(std::shared_ptr<IRecordingSession> session)
{
    session_ = std::move(session);
    recordingStart_ = seams_->clock->now();
    pausedAccum_ = 0;
    pauseBegan_.reset();
    setElapsed(0);
    setFileSize(0);
    setAudioLevel(0);
    stopReason_.reset();
    deviceLoss_.reset();
    setState(State::recording());
    watchdogArmed_ = true;
    startTicker();
    // A cause that came while the session started stops it now that it runs.
    if (const auto reason = std::exchange(pendingStopReason_, std::nullopt))
        post(this, [this, reason = *reason] { detach(stopWithReason(reason)); });
}

} // namespace bastovin
