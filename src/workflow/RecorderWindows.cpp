// The recorder's window list, thumbnails, set-up steps and live updates.
#include "workflow/RecorderWindows.h"

#include "model/ChromeBundleIDs.h"
#include "model/CropMemory.h"
#include "workflow/RecorderSeams.h"
#include "workflow/RecorderViewModel.h"

#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"
#include "platform/PlatformError.h"
#include "workflow/Detach.h"
#include "workflow/ObservedProperty.h"
#include "workflow/PermissionService.h"
#include "workflow/RecorderTabs.h"
#include "workflow/WorkflowLog.h"
#include "workflow/WorkflowTexts.h"

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <optional>

namespace bastovin {

namespace texts = workflow::texts;
using Kind = RecorderState::Kind;

namespace {

// Limits the on-screen windows pictured in one refresh; the chosen window may come on top as one
// more.
constexpr qsizetype kThumbnailWindows = 36;
constexpr qsizetype kThumbnailsAtOnce = 6;
// Counted from the end of a pass: when a refresh takes 5 seconds, the next one begins about 65
// seconds after it began.
constexpr std::chrono::seconds kLiveInterval { 60 };
constexpr double kActivationAge = 10; // seconds since the last listing

} // namespace

RecorderWindows::RecorderWindows(RecorderSeams& seams, RecorderViewModel& recorder)
    : seams_(seams)
    , recorder_(recorder)
{
    // Only the settings are read here. The recorder is still being constructed at this point, so
    // `recorder_` is stored but not used.
    refreshShownCategory();
    connect(seams_.settings, &SettingsStore::changed, this, [this](const QString& key) {
        if (key != keys::windowCategory)
            return;
        // Choosing a category in the settings ends "showing all". The flag is cleared first
        // because `refreshShownCategory` lets it override the setting.
        showingAll_ = false;
        refreshShownCategory();
    });
}

RecorderWindows::~RecorderWindows()
{
    stopLiveUpdates();
}

void RecorderWindows::setWindows(const Windows& windows)
{
    // Every field counts: a title, a frame or the on-screen flag that changed must show.
    auto same = [](const Windows& a, const Windows& b) {
        // The sizes are compared first, since `std::equal` would otherwise read past the end of a
        // shorter `b`. Order counts too: the same windows listed in another order are a change.
        return a.size() == b.size()
            && std::equal(a.begin(), a.end(), b.begin(),
                [](const CaptureWindow& x, const CaptureWindow& y) { return x.sameInEveryField(y); });
    };
    setObserved(this, windows_, windows, &RecorderWindows::windowsChanged, same);
}

void RecorderWindows::setSelectedWindowID(WindowID id)
{
    setObserved(this, selectedWindowID_, id, &RecorderWindows::selectedWindowIDChanged);
    // Looked up after the new ID is stored. No ID, or one that is not in the list, restores the
    // crop for no application. This also runs when the ID stays the same, although no signal is
    // sent then.
    std::optional<QString> application;
    if (const auto window = selectedWindow())
        application = window->bundleID;
    seams_.crops->restoreCrop(application);
}

void RecorderWindows::setIsLoadingWindows(bool loading)
{
    setObserved(this, isLoadingWindows_, loading, &RecorderWindows::isLoadingWindowsChanged);
}

void RecorderWindows::setMicrophones(const Microphones& microphones)
{
    setObserved(this, microphones_, microphones, &RecorderWindows::microphonesChanged);
}

void RecorderWindows::setShowingAll(bool showingAll)
{
    // Overrides the stored category without writing to the settings, so passing false brings the
    // stored one back.
    showingAll_ = showingAll;
    refreshShownCategory();
}

void RecorderWindows::refreshShownCategory()
{
    const AppCategory shown = showingAll_
        ? AppCategory::all
        : seams_.settings->choice<AppCategory>(QLatin1String(keys::windowCategory));
    setObserved(this, shownCategory_, shown, &RecorderWindows::shownCategoryChanged);
}

void RecorderWindows::storeThumbnail(quint32 windowID, const QImage& image)
{
    thumbnails_.insert(windowID, image);
    emit thumbnailChanged(windowID);
    emit thumbnailsChanged();
}

// Empty both when nothing is chosen and when the chosen ID has left the list; `refreshWindows`
// tells the two apart by looking at the ID as well.
std::optional<CaptureWindow> RecorderWindows::selectedWindow() const
{
    if (!selectedWindowID_)
        return std::nullopt;
    for (const CaptureWindow& window : windows_)
        if (window.id == *selectedWindowID_)
            return window;
    return std::nullopt;
}

// Follows from the chosen window, so the selection must be set before a step that depends on it.
// `setStep` checks against this list and `goBack` walks it.
QList<RecorderStep> RecorderWindows::visibleSteps() const
{
    const auto window = selectedWindow();
    if (window && isBrowserWindow(*window))
        return { Step::window, Step::tab, Step::options };
    return { Step::window, Step::options };
}

bool RecorderWindows::isBrowserWindow(const CaptureWindow& window)
{
    return isChromeBundleID(window.bundleID);
}

// Clears isLoadingWindows on every way out of a refresh.
struct RecorderWindows::LoadingWindows {
    // Guarded because the refresh can outlive the model, and then there is no flag left to clear.
    QPointer<RecorderWindows> model;
    ~LoadingWindows()
    {
        if (model)
            model->setIsLoadingWindows(false);
    }
};

RecorderWindows::Windows RecorderWindows::windowsInCategory(AppCategory category) const
{
    if (category == AppCategory::all)
        return windows_;
    // Keeps the order of the listing, which decides which windows come first when `loadThumbnails`
    // reaches its limit.
    Windows matching;
    for (const CaptureWindow& window : windows_)
        if (seams_.categoryOf(window.bundleID) == category)
            matching.append(window);
    return matching;
}

qsizetype RecorderWindows::windowCount(AppCategory category) const
{
    return category == AppCategory::all ? windows_.size() : windowsInCategory(category).size();
}

// Goes by `windows_`, so it must run after the new list is set. However many pictures go, one
// signal is sent at the end.
void RecorderWindows::pruneThumbnails()
{
    bool dropped = false;
    for (auto it = thumbnails_.begin(); it != thumbnails_.end();) {
        const quint32 id = it.key();
        const bool listed
            = std::any_of(windows_.cbegin(), windows_.cend(), [id](const CaptureWindow& w) { return w.id == id; });
        if (listed) {
            ++it;
        } else {
            it = thumbnails_.erase(it);
            dropped = true;
        }
    }
    if (dropped)
        emit thumbnailsChanged();
}

QCoro::Task<> RecorderWindows::reloadMicrophones()
{
    QPointer<RecorderWindows> self(this);
    auto devices = seams_.devices;
    // Stays empty when the listing fails, so a failure clears the microphones shown before instead
    // of keeping them.
    Microphones microphones;
    try {
        microphones = co_await devices->microphones();
    } catch (const std::exception& e) {
        qCInfo(workflowLog) << "no microphones listed:" << e.what();
    }
    if (self)
        setMicrophones(microphones);
}

QCoro::Task<> RecorderWindows::refreshWindows()
{
    // A second call returns at once; it does not wait for the refresh under way.
    if (isLoadingWindows_)
        co_return;
    QPointer<RecorderWindows> self(this);
    auto source = seams_.windowSource;
    // Stamped before the listing, so a failed refresh counts as well when
    // `applicationBecameActive` judges the age.
    lastWindowRefresh_ = seams_.clock->now();
    setIsLoadingWindows(true);
    // Lives until the coroutine ends, so the flag also covers the pictures and the tab listing,
    // not just the window list.
    const LoadingWindows loading { this };

    // Beside the windows, never before them: a sound server that does not answer must not hold
    // the window list up.
    detach(reloadMicrophones());

    std::vector<CaptureWindow> listed;
    // Carried out of the handlers because C++ allows no `co_await` inside a catch block, and the
    // failure path has to wait for the permissions.
    std::optional<PlatformError> failure;
    try {
        listed = co_await source->listWindows();
    } catch (const PlatformError& e) {
        failure = e;
    } catch (const std::exception& e) {
        failure = PlatformError(QStringLiteral("capture"), 0, QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;

    // Read beside the thumbnails, and done when the refresh is.
    std::optional<QCoro::Task<>> permissionsRead;
    if (!failure) {
        // A listing that worked proves capture is allowed.
        permissionsRead.emplace(recorder_.permissions().reread());
        recorder_.permissions().setCaptureDenied(false);
        setWindows(Windows(listed.begin(), listed.end()));
        // The chosen window is missing from the new list. The choice is dropped unless the
        // recorder is running, and the page returns to the window step only when idle.
        if (selectedWindowID_ && !selectedWindow() && !recorder_.state().isRunning()) {
            setSelectedWindowID(std::nullopt);
            if (step_ != Step::window && recorder_.state().is(Kind::idle))
                setStep(Step::window);
        }
        pruneThumbnails();
    } else {
        if (failure->code() == PlatformError::kCaptureDeclined)
            recorder_.permissions().setCaptureDenied(true);
        co_await recorder_.permissions().reread();
        if (!self)
            co_return;
        // Without permission the list is emptied and no notice is set here. With it, the old list
        // stays and the notice gives the reason.
        if (!recorder_.permissions().screenGranted() || recorder_.permissions().captureDenied())
            setWindows({});
        else
            recorder_.setNotice(Notice::make(Notice::Kind::error, texts::listWindowsFailedTitle, failure->message()));
    }
    co_await loadThumbnails();
    // Needs no check of `self` first: the task is held in this coroutine, not in the model.
    if (permissionsRead)
        co_await std::move(*permissionsRead);
    if (!self)
        co_return;

    // Looked up again, as the user may have chosen another window or begun a recording during the
    // waits. Tabs that still need permission are not listed again from here.
    const auto selected = selectedWindow();
    if (recorder_.state().is(Kind::idle) && selected && isBrowserWindow(*selected)
        && !recorder_.tabs().tabsState().is(TabsState::Kind::needsPermission)) {
        co_await recorder_.tabs().loadTabs();
    }
}

// Marks the window as chosen and leaves the step alone; `pickWindow` also moves on to the next
// step.
void RecorderWindows::selectWindow(const CaptureWindow& window)
{
    if (!recorder_.state().is(Kind::idle))
        return;
    setSelectedWindowID(window.id);
    pictureChosen(window);
    recorder_.tabs().windowChosen(window, false);
}

void RecorderWindows::pickWindow(const CaptureWindow& window)
{
    if (!recorder_.state().is(Kind::idle))
        return;
    setSelectedWindowID(window.id);
    pictureChosen(window);
    recorder_.tabs().windowChosen(window, true);
    // Must come after the selection: `setStep` refuses the tab step unless the chosen window is a
    // listed browser window.
    setStep(isBrowserWindow(window) ? Step::tab : Step::options);
}

void RecorderWindows::setStep(Step step)
{
    if (step != Step::window && !visibleSteps().contains(step))
        return;
    // The pager animates the change; the model only says where to go.
    setObserved(this, step_, step, &RecorderWindows::stepChanged);
}

void RecorderWindows::goBack()
{
    if (!recorder_.state().is(Kind::idle))
        return;
    const QList<Step> steps = visibleSteps();
    // For a browser window on the options step the index is 2 and the way back leads to the tabs;
    // for another window it is 1 and leads to the window list. A step that is not in the list
    // gives -1 and stays put.
    const qsizetype at = steps.indexOf(step_);
    if (at <= 0)
        return;
    setStep(steps[at - 1]);
}

// Takes everything by value, so the task owns its window and source and can go on after the
// caller's reference or the model is gone.
QCoro::Task<> RecorderWindows::takeThumbnail(
    QPointer<RecorderWindows> model, std::shared_ptr<IWindowSource> source, CaptureWindow window)
{
    QImage image;
    try {
        image = co_await source->thumbnail(window, kPictureWidth);
    } catch (const std::exception&) {
        co_return; // the window keeps the picture it had, if any
    }
    // A null picture is dropped too, so it never replaces one that was already stored.
    if (model && !image.isNull())
        model->storeThumbnail(window.id, image);
}

void RecorderWindows::pictureChosen(const CaptureWindow& window)
{
    // A picture already stored is kept as it is; only a refresh takes a newer one.
    if (!thumbnails_.contains(window.id))
        detach(takeThumbnail(this, seams_.windowSource, window));
}

QCoro::Task<> RecorderWindows::loadThumbnails()
{
    QPointer<RecorderWindows> self(this);
    auto source = seams_.windowSource;

    std::vector<CaptureWindow> candidates;
    // Windows that are off screen are passed over without using up a place in the limit.
    for (const CaptureWindow& window : windowsInCategory(shownCategory_)) {
        if (qsizetype(candidates.size()) == kThumbnailWindows)
            break;
        if (window.isOnScreen)
            candidates.push_back(window);
    }
    // The chosen window's picture is the record step's preview, so it is taken in whatever
    // category, on screen or not.
    if (const auto selected = selectedWindow(); selected
        && std::none_of(candidates.cbegin(), candidates.cend(),
            [&](const CaptureWindow& window) { return window.id == selected->id; }))
        candidates.push_back(*selected);

    // Batches one after the other; within a batch each picture is stored as soon as it comes.
    for (size_t first = 0; first < candidates.size(); first += kThumbnailsAtOnce) {
        // With 14 candidates the batches cover 0 to 5, 6 to 11, and 12 to 13.
        const size_t end = std::min(candidates.size(), first + size_t(kThumbnailsAtOnce));
        std::vector<QCoro::Task<>> batch;
        // A QCoro task starts running when it is called, so the pictures of a batch are taken side
        // by side, and the loop below only waits for them all to finish.
        for (size_t i = first; i < end; ++i)
            batch.push_back(takeThumbnail(self, source, candidates[i]));
        for (QCoro::Task<>& child : batch)
            co_await std::move(child);
        if (!self)
            co_return;
    }
}

void RecorderWindows::startLiveUpdates()
{
    // Makes a repeated start harmless: one timer and one observer remain.
    stopLiveUpdates();
    auto* timer = new QTimer(this);
    // Fires once and is started again by `livePass`, so a slow refresh never overlaps with the
    // next pass.
    timer->setSingleShot(true);
    timer->setInterval(kLiveInterval);
    connect(timer, &QTimer::timeout, this, [this, guarded = QPointer<QTimer>(timer)] { detach(livePass(guarded)); });
    liveTimer_ = timer;
    timer->start();
    // Without a GUI application object there is no activation to observe, and the timer works
    // alone.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        activeObserver_ = connect(app, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState applicationState) {
                if (applicationState == Qt::ApplicationActive)
                    applicationBecameActive();
            });
    }
}

void RecorderWindows::stopLiveUpdates()
{
    if (liveTimer_) {
        liveTimer_->stop();
        // Deleted later, since the timer may still be in the middle of its own timeout signal.
        // Clearing `liveTimer_` is what tells a pass under way not to start it again.
        liveTimer_->deleteLater();
        liveTimer_ = nullptr;
    }
    disconnect(activeObserver_);
    activeObserver_ = {};
}

QCoro::Task<> RecorderWindows::livePass(QPointer<QTimer> timer)
{
    QPointer<RecorderWindows> self(this);
    // When one of these does not hold, only the refresh is skipped; the timer is still started for
    // the next pass.
    if (recorder_.state().is(Kind::idle) && step_ == Step::window && seams_.isApplicationActive()) {
        co_await refreshWindows();
        if (!self)
            co_return;
    }
    // The next pass is timed from the end of this one; a stop or a new start meanwhile ends it.
    if (timer && timer == liveTimer_)
        timer->start();
}

void RecorderWindows::applicationBecameActive()
{
    post(this, [this] {
        // No refresh yet counts as stale. If the last one began 4 seconds ago nothing happens;
        // after 15 seconds the windows are listed again.
        const bool stale = !lastWindowRefresh_
            || secondsBetween(*lastWindowRefresh_, seams_.clock->now()) > kActivationAge;
        if (recorder_.state().is(Kind::idle) && step_ == Step::window && stale)
            detach(refreshWindows());
    });
}

} // namespace bastovin
