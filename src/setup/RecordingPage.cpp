/*
 * Runs the recording page: a step bar, a permission banner, a notice banner and a pager with the
 * window, tab and record steps, stacked in one column. User actions go to the recorder and its
 * catalogue; their change signals come back to the refresh functions, which read the current state
 * again instead of keeping their own copy of it. Each showing of the page is a visit, tracked by
 * shown_ and visit_: it lists the windows once the page has been painted and then starts live
 * updates, and hiding the page stops them.
 */
#include "setup/RecordingPage.h"

#include "model/NeighbourServices.h"
#include "model/SettingsStore.h"
#include "platform/desktop/ShowInFolder.h"
#include "setup/RefreshAction.h"
#include "setup/SetupTexts.h"
#include "setup/StepBar.h"
#include "setup/StepPager.h"
#include "setup/TabStepView.h"
#include "setup/WindowPickerStep.h"
#include "ui/AfterFirstPaint.h"
#include "ui/Icons.h"
#include "ui/NoticeBanner.h"
#include "ui/PageTitle.h"
#include "ui/PermissionBanner.h"
#include "ui/Reveal.h"
#include "workflow/Detach.h"
#include "workflow/PermissionService.h"
#include "workflow/RecorderViewModel.h"
#include "workflow/RecorderWindows.h"

#include <QAction>
#include <QPointer>
#include <QShowEvent>
#include <QVBoxLayout>

namespace bastovin::setup {

namespace {

// Asks for window capture, then lists the windows again.
QCoro::Task<> askForCapture(QPointer<RecorderViewModel> recorder)
{
    if (recorder)
        co_await recorder->permissions().requestScreenAccess();
    // Checked again because the recorder may have been destroyed during the wait, which makes the
    // QPointer null. The answer to the request is not looked at, so the windows are listed whether
    // or not access was given.
    if (recorder)
        co_await recorder->catalogue().refreshWindows();
}

} // namespace

// Keeps references to the recorder, the settings and the shell, so all three must outlive the
// page. The widgets are built before the signals are connected, since the handlers use them.
RecordingPage::RecordingPage(
    RecorderViewModel& recorder, SettingsStore& settings, AppShell& shell, QWidget* parent)
    : QWidget(parent)
    , recorder_(recorder)
    , settings_(settings)
    , shell_(shell)
    , reveal_([](const QString& path) { detach(showInFolder(path)); })
{
    setObjectName(QStringLiteral("recordingPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    stepBar_ = new StepBar(recorder_, this);
    column->addWidget(stepBar_);

    permission_ = new ui::PermissionBanner(this);
    PermissionService& permissions = recorder_.permissions();
    connect(permission_, &ui::PermissionBanner::requestAccessClicked, this,
        [this] { detach(askForCapture(&recorder_)); });
    connect(permission_, &ui::PermissionBanner::openSettingsClicked, this,
        [this] { recorder_.permissions().openSettings(settingslinks::screenCapture); });
    connect(permission_, &ui::PermissionBanner::relaunchClicked, this,
        [this] { recorder_.permissions().relaunch(); });
    column->addWidget(permission_);

    ui::NoticeBanner::Actions actions;
    actions.dismiss = [this] { recorder_.dismissNotice(); };
    actions.reveal = [this](const QString& path) { revealFile(path); };
    actions.play = [this](const QString& path) {
        shell_.setPlayerItem(PlayerItem::forFile(path));
        shell_.showMainWindow();
    };
    notice_ = new ui::NoticeBanner(std::move(actions), this);
    notice_->setObjectName(QStringLiteral("noticeBanner"));
    column->addWidget(notice_);

    pager_ = new StepPager(this);
    windowStep_ = new WindowPickerStep(recorder_, settings_);
    tabStep_ = new TabStepView(recorder_.catalogue(), recorder_.tabs());
    // An empty holder that stays in the pager for good; setRecordStep() swaps the content inside
    // it without touching the pager.
    recordPage_ = new QWidget;
    recordPage_->setObjectName(QStringLiteral("page.options"));
    auto* recordLayout = new QVBoxLayout(recordPage_);
    recordLayout->setContentsMargins(0, 0, 0, 0);
    pager_->setPage(RecorderStep::window, windowStep_);
    pager_->setPage(RecorderStep::tab, tabStep_);
    pager_->setPage(RecorderStep::options, recordPage_);
    column->addWidget(pager_, 1);

    back_ = new QAction(ui::icons::icon(ui::Icon::chevronLeft), texts::back, this);
    back_->setObjectName(QStringLiteral("toolbar.back"));
    back_->setToolTip(texts::back);
    connect(back_, &QAction::triggered, this, [this] { recorder_.catalogue().goBack(); });
    refresh_ = new RefreshAction(this);
    refresh_->setObjectName(QStringLiteral("toolbar.refresh"));
    refresh_->setIcon(ui::icons::icon(ui::Icon::arrowClockwise));
    refresh_->setText(texts::refresh);
    refresh_->setToolTip(texts::refreshTip);
    refresh_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    refresh_->setShortcutContext(Qt::WindowShortcut);
    connect(refresh_, &QAction::triggered, this, [this] { detach(recorder_.catalogue().refreshWindows()); });
    // A shortcut works only for an action that belongs to a widget; adding the actions to the page
    // ties Ctrl+R to the page's window.
    addAction(back_);
    addAction(refresh_);
    pageTitle_ = new ui::PageTitle(title_, this);
    pageTitle_->addLeadingAction(back_);
    pageTitle_->addTrailingAction(refresh_);

    using R = RecorderViewModel;
    // A step change affects everything that depends on the step: the pager, the title and which of
    // the two actions shows. Only here does the pager animate.
    connect(&recorder_.catalogue(), &RecorderWindows::stepChanged, this, [this] {
        refreshSteps(true);
        refreshTitle();
        refreshActions();
    });
    // A new list or selection can change the visible steps and the app name in the subtitle. The
    // actions depend only on the step, the recorder state and the visit, so they are left alone.
    for (auto signal : { &RecorderWindows::windowsChanged, &RecorderWindows::selectedWindowIDChanged }) {
        connect(&recorder_.catalogue(), signal, this, [this] {
            refreshSteps(false);
            refreshTitle();
        });
    }
    connect(&recorder_, &R::stateChanged, this, &RecordingPage::refreshActions);
    connect(&recorder_.catalogue(), &RecorderWindows::isLoadingWindowsChanged, refresh_, &RefreshAction::setLoading);
    connect(&recorder_, &R::noticeChanged, this, &RecordingPage::refreshNotice);
    connect(&permissions, &PermissionService::screenGrantedChanged, this,
        [this] { refreshPermissionBanner(true); });
    connect(&permissions, &PermissionService::captureDeniedChanged, this,
        [this] { refreshPermissionBanner(true); });
    connect(&recorder_.catalogue(), &RecorderWindows::shownCategoryChanged, this, [this] {
        // A newly shown category gets its pictures, the one a visit's first listing falls back
        // to included; the change at the start of a visit needs none, its listing takes them.
        if (shown_)
            detach(recorder_.catalogue().loadThumbnails());
    });

    // The first listing waits for the page's first paint, so that its cards don't arrive in the
    // passes around the window's first paint; a page shown by then lists at once.
    ui::afterFirstPaint(this, [this] {
        // Set before shown_ is tested, so exactly one side starts the first listing: showEvent()
        // skips it while this is false, and this callback skips it when the page is hidden,
        // leaving it to the next showEvent().
        painted_ = true;
        if (shown_)
            detach(refreshThenFollow(this, &recorder_, visit_));
    });

    // Signals report only later changes, so the present state is read once here, without
    // animation.
    refresh_->setLoading(recorder_.catalogue().isLoadingWindows());
    refreshSteps(false);
    refreshTitle();
    refreshActions();
    refreshPermissionBanner(false);
    notice_->setVisible(recorder_.notice().has_value());
    if (const auto& notice = recorder_.notice())
        notice_->setNotice(*notice);
}

RecordingPage::~RecordingPage()
{
    // The recorder lives on after the page, so updates started for a visit still running must be
    // stopped here and not left to a hide event.
    if (shown_)
        recorder_.catalogue().stopLiveUpdates();
}

void RecordingPage::setRecordStep(QWidget* content)
{
    QLayout* layout = recordPage_->layout();
    // takeAt() hands over the layout item but not its widget, so the two are disposed of
    // separately.
    while (QLayoutItem* item = layout->takeAt(0)) {
        // Passing the widget that is already shown keeps it: it is taken out and added again.
        // Passing null just empties the page.
        if (QWidget* old = item->widget(); old && old != content)
            old->deleteLater();
        delete item;
    }
    if (content)
        layout->addWidget(content);
}

QWidget* RecordingPage::recordStep() const
{
    // itemAt() returns null for an empty layout, so the result is null until a record step has
    // been set.
    QLayoutItem* item = recordPage_->layout()->itemAt(0);
    return item ? item->widget() : nullptr;
}

void RecordingPage::setRevealFile(std::function<void(const QString&)> reveal)
{
    // Replaces the default, which shows the file in the file manager. An empty function turns
    // revealing off, because revealFile() tests it before the call; calling an empty std::function
    // would throw.
    reveal_ = std::move(reveal);
}

void RecordingPage::revealFile(const QString& path) const
{
    if (reveal_)
        reveal_(path);
}

QAction* RecordingPage::backAction() const
{
    return back_;
}

QAction* RecordingPage::refreshAction() const
{
    return refresh_;
}

void RecordingPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window coming back from being minimised is no new visit.
    if (event->spontaneous() || shown_)
        return;
    // Before the page counts as shown: the stored category it goes back to is pictured by the
    // visit's own listing.
    windowStep_->beginVisit();
    shown_ = true;
    // Goes up on showing and on hiding, so an unfinished listing can tell that its visit is over.
    // If it started in visit 7, hiding makes the number 8 and showing again 9, and neither
    // matches.
    ++visit_;
    refreshActions();
    // The first visit lists the windows once the page has been painted (see the constructor).
    if (painted_)
        detach(refreshThenFollow(this, &recorder_, visit_));
}

void RecordingPage::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Ignores minimising, as showEvent() ignores restoring, and also a hide with no counted visit,
    // so every stop belongs to one start of a visit.
    if (event->spontaneous() || !shown_)
        return;
    shown_ = false;
    ++visit_;
    refreshActions();
    recorder_.catalogue().stopLiveUpdates();
}

// Takes the page as a QPointer because it may be destroyed while the listing runs. The recorder is
// a plain pointer and has to live until the coroutine ends.
QCoro::Task<> RecordingPage::refreshThenFollow(
    QPointer<RecordingPage> page, RecorderViewModel* recorder, int visit)
{
    co_await recorder->catalogue().refreshWindows();
    // Live updates only for the visit that asked: a page hidden meanwhile has stopped them.
    if (page && page->visit_ == visit) {
        // The window step hears of the finished listing before live updates can begin to change
        // it.
        page->windowStep_->listed();
        recorder->catalogue().startLiveUpdates();
    }
}

void RecordingPage::refreshSteps(bool animated)
{
    pager_->setSteps(recorder_.catalogue().visibleSteps(), recorder_.catalogue().step(), animated);
}

void RecordingPage::refreshTitle()
{
    const RecorderStep step = recorder_.catalogue().step();
    QString subtitle;
    // The subtitle is the chosen window's app name, shown only after the window step; with no
    // window selected it stays empty.
    if (step != RecorderStep::window)
        if (const auto window = recorder_.catalogue().selectedWindow())
            subtitle = window->appName;
    const QString title = texts::pageTitle(step);
    // Several signals can lead here for one change, so titleChanged is emitted only when the title
    // or the subtitle really differs.
    if (title == title_ && subtitle == subtitle_)
        return;
    title_ = title;
    subtitle_ = subtitle;
    pageTitle_->setTitles(title_, subtitle_);
    emit titleChanged(title_, subtitle_);
}

void RecordingPage::refreshActions()
{
    const bool onWindowStep = recorder_.catalogue().step() == RecorderStep::window;
    // Back and Refresh are never visible together: the window step has Refresh, the other steps
    // have Back, and a hidden page has neither.
    back_->setVisible(shown_ && !onWindowStep);
    // Back stays visible but disabled unless the recorder is idle, so the step can't be left this
    // way during a countdown or a recording.
    back_->setEnabled(recorder_.state().is(RecorderState::Kind::idle));
    refresh_->setVisible(shown_ && onWindowStep);
}

void RecordingPage::refreshPermissionBanner(bool animated)
{
    const PermissionService& permissions = recorder_.permissions();
    // Access can be reported as granted while capture is still denied, so either sign alone brings
    // the banner up.
    const bool needed = !permissions.screenGranted() || permissions.captureDenied();
    if (animated)
        ui::reveal::setShown(permission_, needed);
    else
        permission_->setVisible(needed);
}

void RecordingPage::refreshNotice()
{
    const auto& notice = recorder_.notice();
    // The text is set before the banner is revealed. When the notice is gone the old text stays,
    // so the banner doesn't turn blank while it is being hidden.
    if (notice)
        notice_->setNotice(*notice);
    ui::reveal::setShown(notice_, notice.has_value());
}

} // namespace bastovin::setup
