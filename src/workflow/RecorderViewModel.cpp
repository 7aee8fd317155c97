#include "workflow/RecorderViewModel.h"

#include "model/ChromeBundleIDs.h"
#include "model/CropMemory.h"
#include "model/SettingsStore.h"
#include "workflow/Detach.h"
#include "workflow/ObservedProperty.h"
#include "workflow/PermissionService.h"
#include "workflow/SettingsLinks.h"
#include "workflow/WorkflowLog.h"

#include <chrono>

namespace bastovin {

using Kind = RecorderState::Kind;

// Clears isPreparingStart on every way out of a start, also when the model is gone by then.
struct RecorderViewModel::PreparingStart {
    QPointer<RecorderViewModel> model;
    ~PreparingStart()
    {
        if (model)
            model->isPreparingStart_ = false;
    }
};

RecorderViewModel::RecorderViewModel(PermissionService& permissions, RecorderSeams seams, QObject* parent)
    : QObject(parent)
    , permissions_(permissions)
    , seams_(std::move(seams))
    , recordingStart_(seams_.clock->now())
{
}

RecorderViewModel::~RecorderViewModel()
{
    stopLiveUpdates();
}

// ---- Setters of the observed fields ----

void RecorderViewModel::setState(State state)
{
    if (state == state_)
        return;
    state_ = state;
    emit stateChanged(state);
}

void RecorderViewModel::setWindows(const Windows& windows)
{
    // Every field counts: a title, a frame or the on-screen flag that changed must show.
    auto same = [](const Windows& a, const Windows& b) {
        return a.size() == b.size()
            && std::equal(a.begin(), a.end(), b.begin(),
                [](const CaptureWindow& x, const CaptureWindow& y) { return x.sameInEveryField(y); });
    };
    setObserved(this, windows_, windows, &RecorderViewModel::windowsChanged, same);
}

void RecorderViewModel::setSelectedWindowID(WindowID id)
{
    setObserved(this, selectedWindowID_, id, &RecorderViewModel::selectedWindowIDChanged);
    std::optional<QString> application;
    if (const auto window = selectedWindow())
        application = window->bundleID;
    seams_.crops->restoreCrop(application);
}

void RecorderViewModel::setIsLoadingWindows(bool loading)
{
    setObserved(this, isLoadingWindows_, loading, &RecorderViewModel::isLoadingWindowsChanged);
}

void RecorderViewModel::setElapsed(double seconds)
{
    setObserved(this, elapsed_, seconds, &RecorderViewModel::elapsedChanged);
}

void RecorderViewModel::setFileSize(qint64 bytes)
{
    setObserved(this, fileSize_, bytes, &RecorderViewModel::fileSizeChanged);
}

void RecorderViewModel::setAudioLevel(float level)
{
    setObserved(this, audioLevel_, level, &RecorderViewModel::audioLevelChanged);
}

void RecorderViewModel::setLivePreview(const QImage& image)
{
    // A picture is a new one when it is another image; comparing pixels would cost a frame's
    // worth of work eight times a second.
    auto same = [](const QImage& a, const QImage& b) {
        return a.isNull() == b.isNull() && (a.isNull() || a.cacheKey() == b.cacheKey());
    };
    setObserved(this, livePreview_, image, &RecorderViewModel::livePreviewChanged, same);
}

void RecorderViewModel::setNotice(const OptionalNotice& notice)
{
    setObserved(this, notice_, notice, &RecorderViewModel::noticeChanged);
}

void RecorderViewModel::setLastRecording(const OptionalText& path)
{
    setObserved(this, lastRecording_, path, &RecorderViewModel::lastRecordingChanged);
}

void RecorderViewModel::setIsDetectingToolbar(bool detecting)
{
    setObserved(this, isDetectingToolbar_, detecting, &RecorderViewModel::isDetectingToolbarChanged);
}

void RecorderViewModel::setToolbarNote(const OptionalText& note)
{
    setObserved(this, toolbarNote_, note, &RecorderViewModel::toolbarNoteChanged);
}

void RecorderViewModel::setMicrophones(const Microphones& microphones)
{
    setObserved(this, microphones_, microphones, &RecorderViewModel::microphonesChanged);
}

void RecorderViewModel::setTabsState(const TabsState& state)
{
    setObserved(this, tabsState_, state, &RecorderViewModel::tabsStateChanged);
}

void RecorderViewModel::setActivatingTabID(const OptionalText& id)
{
    setObserved(this, activatingTabID_, id, &RecorderViewModel::activatingTabIDChanged);
}

void RecorderViewModel::setIsCapturingTabPreviews(bool capturing)
{
    setObserved(this, isCapturingTabPreviews_, capturing, &RecorderViewModel::isCapturingTabPreviewsChanged);
}

void RecorderViewModel::setTabPreviewProgress(const OptionalProgress& progress)
{
    setObserved(this, tabPreviewProgress_, progress, &RecorderViewModel::tabPreviewProgressChanged);
}

void RecorderViewModel::setChromeTabs(const OptionalChromeWindow& window)
{
    setObserved(this, chromeTabs_, window, &RecorderViewModel::chromeTabsChanged);
}

void RecorderViewModel::storeThumbnail(quint32 windowID, const QImage& image)
{
    thumbnails_.insert(windowID, image);
    emit thumbnailChanged(windowID);
    emit thumbnailsChanged();
}

void RecorderViewModel::storeTabThumbnail(const QString& previewKey, const QImage& image)
{
    tabThumbnails_.insert(previewKey, image);
    emit tabThumbnailChanged(previewKey);
    emit tabThumbnailsChanged();
}

// ---- Derived ----

std::optional<CaptureWindow> RecorderViewModel::selectedWindow() const
{
    if (!selectedWindowID_)
        return std::nullopt;
    for (const CaptureWindow& window : windows_)
        if (window.id == *selectedWindowID_)
            return window;
    return std::nullopt;
}

QList<RecorderStep> RecorderViewModel::visibleSteps() const
{
    const auto window = selectedWindow();
    if (window && isBrowserWindow(*window))
        return { Step::window, Step::tab, Step::options };
    return { Step::window, Step::options };
}

bool RecorderViewModel::isBrowserWindow(const CaptureWindow& window)
{
    return isChromeBundleID(window.bundleID);
}

std::optional<QString> RecorderViewModel::activeRecordingPath() const
{
    if (!writer_)
        return std::nullopt;
    return writer_->outputURL();
}

// ---- Recording ----

void RecorderViewModel::toggleRecording()
{
    switch (state_.kind) {
    case Kind::idle:
        post(this, [this] { detach(start()); });
        break;
    case Kind::recording:
    case Kind::paused:
        post(this, [this] { detach(stop()); });
        break;
    case Kind::countdown:
        // The start that runs the countdown notices when its second is over and ends quietly.
        setState(State::idle());
        seams_.countdown->hide();
        break;
    case Kind::starting:
    case Kind::stopping:
        break;
    }
}

QCoro::Task<> RecorderViewModel::start()
{
    if (!state_.is(Kind::idle) || isPreparingStart_)
        co_return;
    isPreparingStart_ = true;
    const PreparingStart preparing { this };
    QPointer<RecorderViewModel> self(this);

    // Everything after this point reads this snapshot, never the settings again.
    const RecordingOptions options = RecordingOptions::load(*seams_.settings);
    if (options.countdown) {
        const bool ranDown = co_await runCountdown();
        if (!self || !ranDown)
            co_return;
    }
    setState(State::starting());
    co_await beginRecording(options);
}

QCoro::Task<> RecorderViewModel::beginRecording(RecordingOptions)
{
    // The services and the file of a recording are built by the recording start, which is not
    // part of this model yet: until then a start ends here, idle again, with nothing started.
    qCInfo(workflowLog) << "starting a recording is not available yet";
    setState(State::idle());
    co_return;
}

void RecorderViewModel::recordingBegan(std::shared_ptr<IWriter> writer)
{
    writer_ = std::move(writer);
    recordingStart_ = seams_.clock->now();
    pausedAccum_ = 0;
    pauseBegan_.reset();
    setElapsed(0);
    setFileSize(0);
    setAudioLevel(0);
    stopReason_.reset();
    setState(State::recording());
}

QCoro::Task<> RecorderViewModel::stop()
{
    if (!state_.isRunning() || !writer_)
        co_return;
    QPointer<RecorderViewModel> self(this);
    setState(State::stopping());
    setAudioLevel(0);
    // The outcome (notice, clipboard, notification, the library hook) is handled by the
    // recording stop, which is not part of this model yet; here the file is only finished.
    auto writer = writer_;
    try {
        co_await writer->finish();
    } catch (const std::exception& e) {
        qCWarning(workflowLog) << "finishing the recording failed:" << e.what();
    }
    if (!self)
        co_return;
    writer_.reset();
    setLivePreview({});
    stopReason_.reset();
    setState(State::idle());
    co_await refreshWindows();
}

void RecorderViewModel::pause()
{
    if (!state_.is(Kind::recording) || !writer_)
        return;
    // Before its first frame the writer would ignore the pause and go on writing.
    if (!writer_->hasStarted())
        return;
    writer_->pause();
    pauseBegan_ = seams_.clock->now();
    setState(State::paused());
    setAudioLevel(0);
}

void RecorderViewModel::resume()
{
    if (!state_.is(Kind::paused))
        return;
    if (writer_)
        writer_->resume();
    if (pauseBegan_)
        pausedAccum_ += secondsBetween(*pauseBegan_, seams_.clock->now());
    pauseBegan_.reset();
    setState(State::recording());
}

void RecorderViewModel::openAutomationSettings()
{
    permissions_.openSettings(settingslinks::automation);
}

// ---- Countdown ----

QCoro::Task<bool> RecorderViewModel::runCountdown()
{
    QPointer<RecorderViewModel> self(this);
    auto clock = seams_.clock;
    auto overlay = seams_.countdown;
    const auto window = selectedWindow();
    const std::optional<RectD> over = window ? std::optional<RectD>(window->frame) : std::nullopt;
    for (int n = 3; n >= 1; --n) {
        if (state_ != State::countdown(n))
            setState(State::countdown(n));
        overlay->show(n, over);
        co_await clock->sleep(std::chrono::seconds(1));
        if (!self) {
            overlay->hide();
            co_return false;
        }
        if (state_ != State::countdown(n)) {
            overlay->hide();
            co_return false;
        }
    }
    overlay->hide();
    co_return true;
}

} // namespace bastovin
