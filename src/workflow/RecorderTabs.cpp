// The recorder's browser tabs (listing, matching, switching, previews) and the toolbar cut.
#include "workflow/RecorderTabs.h"

#include "engine/CaptureService.h"
#include "workflow/Detach.h"
#include "workflow/ObservedProperty.h"
#include "workflow/PermissionService.h"
#include "workflow/RecorderSeams.h"
#include "workflow/RecorderViewModel.h"
#include "workflow/RecorderWindows.h"
#include "workflow/SettingsLinks.h"

#include "engine/ToolbarDetector.h"
#include "model/CropMemory.h"
#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"
#include "platform/browser/BrowserFamily.h"
#include "platform/browser/BrowserTexts.h"
#include "platform/browser/BrowserWindowMatch.h"
#include "workflow/WorkflowLog.h"
#include "workflow/WorkflowTexts.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <chrono>
#include <qcoro/qcorofuture.h>

namespace bastovin {

namespace texts = workflow::texts;
using browser::BrowserText;
using browser::TabError;
using Kind = RecorderState::Kind;
using namespace std::chrono_literals;

namespace {

// Previews flip the real browser through its tabs, so they stop somewhere.
constexpr size_t kPreviewTabs = 30;
// How long the browser gets to draw a tab it was switched to before its picture is taken.
constexpr auto kSwitchSettle = 350ms;
constexpr auto kPreviewSettle = 450ms;
constexpr auto kReturnSettle = 300ms;

// What a tab call threw, as the error the tab step shows. Anything but a TabError is a fault
// of ours, not something to show the user in its own words.
TabError tabErrorFrom(const std::exception& e)
{
    if (const auto* tabError = dynamic_cast<const TabError*>(&e))
        return *tabError;
    qCWarning(workflowLog) << "browser tab call failed:" << e.what();
    return TabError::failed(browser::browserText(BrowserText::UnknownError));
}

// Asks the browser to show `tab` in its window; what went wrong, if anything.
QCoro::Task<std::optional<TabError>> showTab(
    std::shared_ptr<browser::ITabService> tabs, QString applicationId, qint64 chromeID, browser::Tab tab)
{
    std::optional<TabError> failure;
    try {
        co_await tabs->switchTab(applicationId, chromeID, tab.index, tab.targetId);
    } catch (const std::exception& e) {
        failure = tabErrorFrom(e);
    }
    co_return failure;
}

// A picture of the window once the browser has had `settle` to draw the tab it now shows;
// a null picture when none could be taken.
QCoro::Task<QImage> pictureAfter(std::shared_ptr<IClock> clock, std::shared_ptr<IWindowSource> source,
    CaptureWindow window, IClock::Duration settle, int width)
{
    co_await clock->sleep(settle);
    QImage picture;
    try {
        picture = co_await source->thumbnail(window, width);
    } catch (const std::exception& e) {
        qCInfo(workflowLog) << "no picture of the tab:" << e.what();
    }
    co_return picture;
}

// The toolbar's measure, with the X server asked whether the window is full screen, off the
// main thread. Made outside the coroutine: lambdas made inside a coroutine body do not keep
// their captures safely with this compiler.
QFuture<ToolbarDetection> measureToolbar(QImage snapshot, bool isChrome, double scale, RectD frame, quint32 window)
{
    return QtConcurrent::run([snapshot = std::move(snapshot), isChrome, scale, frame, window] {
        return detectToolbarHeight(snapshot, isChrome, scale, frame, window);
    });
}

std::optional<browser::Tab> firstActiveTab(const std::vector<browser::Tab>& tabs)
{
    const auto active
        = std::find_if(tabs.begin(), tabs.end(), [](const browser::Tab& t) { return t.isActive; });
    if (active == tabs.end())
        return std::nullopt;
    return *active;
}

} // namespace

RecorderTabs::RecorderTabs(RecorderSeams& seams, RecorderWindows& windows, RecorderViewModel& recorder)
    : seams_(seams)
    , windows_(windows)
    , recorder_(recorder)
{
}

void RecorderTabs::setTabsState(const TabsState& state)
{
    setObserved(this, tabsState_, state, &RecorderTabs::tabsStateChanged);
}

void RecorderTabs::setActivatingTabID(const OptionalText& id)
{
    setObserved(this, activatingTabID_, id, &RecorderTabs::activatingTabIDChanged);
}

void RecorderTabs::setIsCapturingTabPreviews(bool capturing)
{
    setObserved(this, isCapturingTabPreviews_, capturing, &RecorderTabs::isCapturingTabPreviewsChanged);
}

void RecorderTabs::setTabPreviewProgress(const OptionalProgress& progress)
{
    setObserved(this, tabPreviewProgress_, progress, &RecorderTabs::tabPreviewProgressChanged);
}

void RecorderTabs::setChromeTabs(const OptionalChromeWindow& window)
{
    setObserved(this, chromeTabs_, window, &RecorderTabs::chromeTabsChanged);
}

void RecorderTabs::setIsDetectingToolbar(bool detecting)
{
    setObserved(this, isDetectingToolbar_, detecting, &RecorderTabs::isDetectingToolbarChanged);
}

void RecorderTabs::setToolbarNote(const OptionalText& note)
{
    setObserved(this, toolbarNote_, note, &RecorderTabs::toolbarNoteChanged);
}

void RecorderTabs::storeTabThumbnail(const QString& previewKey, const QImage& image)
{
    tabThumbnails_.insert(previewKey, image);
    emit tabThumbnailChanged(previewKey);
    emit tabThumbnailsChanged();
}

void RecorderTabs::windowChosen(const CaptureWindow& window, bool picked)
{
    if (picked)
        setToolbarNote(std::nullopt);
    setChromeTabs(std::nullopt);
    const bool browser = RecorderWindows::isBrowserWindow(window);
    setTabsState(browser ? TabsState::loading() : TabsState::idle());
    if (browser)
        post(this, [this] { detach(loadTabs()); });
    if (picked && browser && seams_.settings->boolValue(QLatin1String(keys::hideToolbar)))
        post(this, [this] { detach(detectToolbar()); });
}

void RecorderTabs::openAutomationSettings()
{
    recorder_.permissions().openSettings(settingslinks::automation);
}

// Clears activatingTabID on every way out of an activation.
struct RecorderTabs::ActivatingTab {
    QPointer<RecorderTabs> model;
    ~ActivatingTab()
    {
        if (model)
            model->setActivatingTabID(std::nullopt);
    }
};

// Clears isCapturingTabPreviews and the progress on every way out of a preview run.
struct RecorderTabs::CapturingTabPreviews {
    QPointer<RecorderTabs> model;
    ~CapturingTabPreviews()
    {
        if (model) {
            model->setIsCapturingTabPreviews(false);
            model->setTabPreviewProgress(std::nullopt);
        }
    }
};

QCoro::Task<std::optional<browser::ChromeWindow>> RecorderTabs::matchChromeWindow(
    std::vector<ChromeWindow> browserWindows, CaptureWindow captured) const
{
    const std::vector<CaptureWindow> listed(windows_.windows().begin(), windows_.windows().end());
    auto tabs = seams_.tabs;
    const QHash<quint32, int> order = co_await tabs->windowOrder();
    co_return browser::matchChromeWindow(browserWindows, captured, listed, order);
}

QCoro::Task<> RecorderTabs::loadTabs()
{
    const auto window = windows_.selectedWindow();
    if (!window || !RecorderWindows::isBrowserWindow(*window)) {
        setChromeTabs(std::nullopt);
        setTabsState(TabsState::idle());
        co_return;
    }
    // A reload while tabs are shown goes on showing them.
    if (!chromeTabs_)
        setTabsState(TabsState::loading());
    QPointer<RecorderTabs> self(this);
    auto tabs = seams_.tabs;
    const CaptureWindow remembered = *window;

    std::vector<ChromeWindow> listed;
    std::optional<TabError> failure;
    try {
        listed = co_await tabs->windows(remembered.bundleID);
    } catch (const std::exception& e) {
        failure = tabErrorFrom(e);
    }
    if (!self)
        co_return;
    // The user has chosen another window meanwhile: the newer choice governs, and a failure
    // about the old one must not put a permission card or an error over the new one's tabs.
    if (windows_.selectedWindowID() != remembered.id)
        co_return;
    if (failure) {
        setChromeTabs(std::nullopt);
        setTabsState(failure->kind() == TabError::Kind::notAuthorized
                ? TabsState::needsPermission()
                : TabsState::unavailable(failure->description()));
        co_return;
    }

    const auto match = co_await matchChromeWindow(listed, remembered);
    if (!self || windows_.selectedWindowID() != remembered.id)
        co_return;
    if (!match) {
        setChromeTabs(std::nullopt);
        setTabsState(TabsState::unavailable(
            browser::browserText(BrowserText::UnmatchedWindow, browser::browserNaming(remembered.bundleID))));
        co_return;
    }
    setChromeTabs(match);
    setTabsState(TabsState::idle());
    // The window shows its active tab, so the window's picture is that tab's too.
    if (const auto active = firstActiveTab(match->tabs); active && windows_.thumbnails().contains(remembered.id))
        storeTabThumbnail(active->previewKey(), windows_.thumbnails().value(remembered.id));
}

QCoro::Task<> RecorderTabs::activateTab(Tab tab)
{
    if (activatingTabID_)
        co_return;
    setActivatingTabID(tab.id);
    const ActivatingTab activating { this };
    if (tab.isActive) {
        windows_.setStep(RecorderStep::options);
        co_return;
    }
    QPointer<RecorderTabs> self(this);
    const bool switched = co_await switchToTab(tab);
    if (self && switched)
        windows_.setStep(RecorderStep::options);
}

QCoro::Task<bool> RecorderTabs::switchToTab(Tab tab)
{
    const auto window = windows_.selectedWindow();
    if (!window || !chromeTabs_)
        co_return false;
    QPointer<RecorderTabs> self(this);
    auto tabs = seams_.tabs;
    auto source = seams_.windowSource;
    auto clock = seams_.clock;
    const CaptureWindow chosen = *window;
    const qint64 chromeID = chromeTabs_->chromeID;

    const std::optional<TabError> failure = co_await showTab(tabs, chosen.bundleID, chromeID, tab);
    if (!self)
        co_return false;
    if (failure) {
        if (failure->kind() == TabError::Kind::notAuthorized)
            setTabsState(TabsState::needsPermission());
        else
            recorder_.setNotice(
                Notice::make(Notice::Kind::warning, texts::switchTabFailedTitle, failure->description()));
        co_return false;
    }

    const QImage picture = co_await pictureAfter(clock, source, chosen, kSwitchSettle, RecorderWindows::kPictureWidth);
    if (!self)
        co_return true;
    if (!picture.isNull()) {
        windows_.storeThumbnail(chosen.id, picture);
        storeTabThumbnail(tab.previewKey(), picture);
    }
    co_await windows_.refreshWindows();
    if (!self)
        co_return true;
    co_await loadTabs();
    co_return true;
}

QCoro::Task<> RecorderTabs::captureTabPreviews()
{
    const auto window = windows_.selectedWindow();
    if (!recorder_.state().is(Kind::idle) || isCapturingTabPreviews_ || !window || !chromeTabs_)
        co_return;
    setIsCapturingTabPreviews(true);
    const CapturingTabPreviews capturing { this };
    QPointer<RecorderTabs> self(this);
    auto tabs = seams_.tabs;
    auto source = seams_.windowSource;
    auto clock = seams_.clock;
    // Everything is taken now: the listing may be replaced while the run goes on.
    const CaptureWindow chosen = *window;
    const qint64 chromeID = chromeTabs_->chromeID;
    const std::vector<Tab> taken(chromeTabs_->tabs.begin(),
        chromeTabs_->tabs.begin() + std::min(chromeTabs_->tabs.size(), kPreviewTabs));
    // The tab the user had in front, wherever it stands: with more than 30 tabs it may be one
    // that gets no preview, and the browser must not be left on the last tab pictured.
    const std::optional<Tab> shown = firstActiveTab(chromeTabs_->tabs);
    const int total = int(taken.size());

    for (int i = 0; i < total; ++i) {
        // A recording that starts meanwhile (hot key, tray, quick bar) records the tab in
        // front: the run switches no further and does not switch back.
        if (recorder_.startHasBegun()) {
            qCInfo(workflowLog) << "tab previews end: a recording is starting";
            co_return;
        }
        const Tab& tab = taken[size_t(i)];
        setTabPreviewProgress(TabPreviewProgress { i, total });
        const std::optional<TabError> failure = co_await showTab(tabs, chosen.bundleID, chromeID, tab);
        if (!self)
            co_return;
        if (failure) {
            qCInfo(workflowLog) << "tab previews end early:" << failure->description();
            break;
        }
        const QImage picture = co_await pictureAfter(clock, source, chosen, kPreviewSettle, RecorderWindows::kPictureWidth);
        if (!self)
            co_return;
        if (!picture.isNull())
            storeTabThumbnail(tab.previewKey(), picture);
    }

    if (recorder_.startHasBegun())
        co_return;
    // A way back that fails is left at that: the previews are done either way.
    if (shown) {
        co_await showTab(tabs, chosen.bundleID, chromeID, *shown);
        if (!self)
            co_return;
    }
    co_await clock->sleep(kReturnSettle);
    if (!self)
        co_return;
    co_await windows_.refreshWindows();
    if (!self)
        co_return;
    co_await loadTabs();
}

QCoro::Task<> RecorderTabs::detectToolbar()
{
    const auto window = windows_.selectedWindow();
    if (!window || isDetectingToolbar_)
        co_return;
    QPointer<RecorderTabs> self(this);
    auto source = seams_.windowSource;
    setIsDetectingToolbar(true);

    std::optional<CaptureService::Screenshot> shot;
    try {
        shot = co_await source->snapshot(*window);
    } catch (const std::exception& e) {
        qCInfo(workflowLog) << "no snapshot for the toolbar:" << e.what();
    }
    if (!self)
        co_return;
    if (windows_.selectedWindowID() != window->id) {
        setIsDetectingToolbar(false);
        co_return;
    }
    if (!shot) {
        setToolbarNote(texts::toolbarSnapshotFailed);
        setIsDetectingToolbar(false);
        co_return;
    }
    auto measuring = measureToolbar(shot->image, RecorderWindows::isBrowserWindow(*window), shot->scale, window->frame, window->id);
    const ToolbarDetection found = co_await measuring;
    if (!self)
        co_return;
    // The measure is of the window chosen when it began: after another choice it is dropped.
    if (windows_.selectedWindowID() != window->id) {
        setIsDetectingToolbar(false);
        co_return;
    }
    seams_.settings->set(QLatin1String(keys::cropTopPoints), found.heightPoints);
    seams_.crops->setCropMargin(
        CropEdge::top, found.heightPoints, window->frame.width(), window->frame.height());
    setToolbarNote(found.note);
    setIsDetectingToolbar(false);
}

} // namespace bastovin
