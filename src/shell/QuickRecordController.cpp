/*
 * Brings the quick-record bar up and down and keeps it in step with the recorder. show() notes the
 * process in front, builds and places the panel through present(), then leaves chooseWindow to
 * pick a window once the list is fresh. Recorder changes arrive through posted calls and may build
 * the bar, take it down or refit it. The panel lives from present() to hide(), while the dragged
 * position stays with the controller and places the next panel too. Main-thread order matters: the
 * front process has to be read before the bar can become the active window.
 */
#include "shell/QuickRecordController.h"

#include "model/CropMemory.h"
#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"
#include "platform/x11/StackingOrder.h"
#include "platform/x11/Windows.h"
#include "setup/AreaSelector.h"
#include "setup/SelectorPanel.h"
#include "shell/AppModel.h"
#include "shell/QuickRecordDesktop.h"
#include "shell/QuickRecordPanel.h"
#include "shell/QuickRecordRules.h"
#include "shell/QuickRecordView.h"
#include "shell/ShellLog.h"
#include "workflow/Detach.h"
#include "workflow/RecorderViewModel.h"
#include "workflow/RecorderWindows.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QGuiApplication>
#include <QScreen>
#include <chrono>

namespace bastovin::shell {

namespace {

using Kind = RecorderState::Kind;

// A missing connection and a failed query both come back as no process, so show() still brings the
// bar up and the choice is made without a front program.
std::optional<qint64> activeProcess()
{
    try {
        x11::Connection* connection = QuickRecordDesktop::shared().connection();
        if (!connection)
            return std::nullopt;
        return x11::activeWindowPid(*connection);
    } catch (const std::exception& error) {
        qCInfo(shellLog) << "no window in front:" << error.what();
        return std::nullopt;
    }
}

} // namespace

QuickRecordController::Environment QuickRecordController::Environment::forDesktop(
    CropMemory& crops, setup::AreaSelector& selector)
{
    // Opened now, off the main thread: the bar that shows later makes no new connection.
    QuickRecordDesktop::shared().prepare();
    Environment environment;
    environment.frontProcess = activeProcess;
    environment.stacking = &x11::stackingOrder;
    environment.availableArea = []() -> std::optional<QRect> {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            return screen->availableGeometry();
        return std::nullopt;
    };
    environment.isComposited = [] { return QuickRecordDesktop::shared().composited(); };
    environment.selectArea = setup::areaSelection(selector);
    environment.saveCustomCrop
        = [&crops](const QString& applicationId, const RectD& crop) { crops.saveCustomCrop(applicationId, crop); };
    return environment;
}

QuickRecordController::QuickRecordController(AppModel& model, Environment environment, QObject* parent)
    : QObject(parent)
    , model_(model)
    , environment_(std::move(environment))
{
    // Each change is acted on after the turn that made it, in the order they came.
    connect(&model_.recorder(), &RecorderViewModel::stateChanged, this, [this](RecorderState state) {
        post(this, [this, state] { recorderStateChanged(state); });
    });
}

QuickRecordController::~QuickRecordController()
{
    // The panel is made without a parent, so it is deleted here, and at once because its view was
    // built with a reference to this controller. After hide() the pointer is null and the delete
    // does nothing.
    delete panel_.data();
}

QuickRecordPanel* QuickRecordController::panel() const
{
    return panel_;
}

QuickRecordView* QuickRecordController::view() const
{
    return view_;
}

bool QuickRecordController::isShown() const
{
    return panel_ && panel_->isVisible();
}

void QuickRecordController::toggle()
{
    // With the recorder busy, a shown bar is not closed: show() runs again and brings it forward.
    if (isShown() && model_.recorder().state().is(Kind::idle))
        hide();
    else
        show();
}

void QuickRecordController::show()
{
    // The window in front is noted before the bar shows.
    const std::optional<qint64> front = environment_.frontProcess ? environment_.frontProcess() : std::nullopt;
    present();
    detach(chooseWindow(&model_.recorder(), front, QCoreApplication::applicationPid(), environment_.stacking));
}

// Static and with its parameters by value, so the coroutine keeps its own copies and does not
// depend on the controller while it waits. The recorder can go during a wait, which is why its
// pointer is tested after each one.
QCoro::Task<> QuickRecordController::chooseWindow(QPointer<RecorderViewModel> recorder, std::optional<qint64> front,
    qint64 own, std::function<QCoro::Task<QHash<quint32, int>>()> stacking)
{
    if (!recorder)
        co_return;
    co_await recorder->catalogue().refreshWindows();
    // A listing already under way (the Windows page's, at launch say) made the refresh return at
    // once: the bar chooses from the list that listing brings, not from the one before it.
    if (recorder && recorder->catalogue().isLoadingWindows())
        co_await qCoro(&recorder->catalogue(), &RecorderWindows::isLoadingWindowsChanged, std::chrono::seconds(60));
    // The wait for a running listing also ends after 60 seconds; the choice is then made from the
    // list as it stands.
    if (!recorder)
        co_return;
    // With front and own both 4100, or with no front process, the stacking order is not asked for
    // and the choice gets an empty one.
    const bool otherInFront = front && *front != own;
    QHash<quint32, int> order;
    if (otherInFront && stacking) {
        order = co_await stacking();
        if (!recorder)
            co_return;
    }
    const std::optional<CaptureWindow> choice
        = quickRecordChoice(recorder->catalogue().windows(), recorder->catalogue().selectedWindowID(), front, own, order);
    if (choice)
        recorder->catalogue().selectWindow(*choice);
}

void QuickRecordController::present()
{
    if (!panel_) {
        // Asked as each panel is built, so a compositing manager that starts later counts from the
        // next panel on.
        const bool translucent = environment_.isComposited && environment_.isComposited();
        panel_ = new QuickRecordPanel(translucent);
        view_ = new QuickRecordView(*this, panel_);
        panel_->setContent(view_);
        panel_->setOutline([view = QPointer<QuickRecordView>(view_)] { return view ? view->cardRect() : QRect(); },
            QuickRecordView::cardRadius);
        connect(panel_, &QuickRecordPanel::dragged, this, [this](QPoint anchor) { dragged_ = anchor; });
        // A longer time or another row: the panel grows or shrinks around its bottom middle.
        connect(view_, &QuickRecordView::sizeChanged, this, [this] { fit(false); });
    }
    fit(true);
    panel_->bringToFront();
}

void QuickRecordController::hide()
{
    if (panel_) {
        panel_->hide();
        panel_->deleteLater();
    }
    // Cleared now because deleteLater keeps the panel alive until the event loop runs again: a
    // present() before then would otherwise bring back the panel about to be deleted.
    panel_.clear();
    view_.clear();
}

void QuickRecordController::setAside()
{
    if (panel_)
        panel_->hide();
}

void QuickRecordController::bringBack()
{
    if (panel_)
        panel_->bringToFront();
}

// The anchor is tested one pixel higher because it marks the bar's bottom edge: on a screen with
// rows 0 to 1079, an anchor at 1080 is looked up at 1079 and still counts as on screen.
std::optional<QPoint> QuickRecordController::anchor() const
{
    const std::optional<QRect> available = environment_.availableArea ? environment_.availableArea() : std::nullopt;
    if (!available)
        return std::nullopt;
    // Where the user put it, while that is still on a screen.
    if (dragged_ && QGuiApplication::screenAt(*dragged_ - QPoint(0, 1)))
        return dragged_;
    return quickRecordDefaultAnchor(*available);
}

void QuickRecordController::fit(bool force)
{
    if (!panel_ || !view_)
        return;
    // Each side is capped on its own: a hint of 2600 by 90 becomes 2400 by 90.
    const QSize content = view_->sizeHint().boundedTo(QSize(2400, 600));
    const QRect current = panel_->geometry();
    const std::optional<QRect> frame = quickRecordFrame(content, current, force, anchor());
    if (!frame)
        return;
    panel_->setGeometry(*frame);
}

void QuickRecordController::recorderStateChanged(RecorderState state)
{
    switch (state.kind) {
    case Kind::countdown:
    case Kind::recording:
        // A bar that was set aside still has its panel, so it stays hidden here until bringBack().
        if (!panel_ && model_.settings().boolValue(bastovin::keys::floatingControls))
            present();
        break;
    case Kind::idle:
        // Idle straight after a countdown leaves the bar up; idle after starting or stopping takes
        // it down. This compares with the previous state, so lastState_ is updated at the end.
        if (lastState_.is(Kind::starting) || lastState_.is(Kind::stopping))
            hide();
        break;
    case Kind::starting:
    case Kind::paused:
    case Kind::stopping:
        break;
    }
    // After the bar has laid out its new row.
    post(this, [this] { fit(false); });
    lastState_ = state;
}

} // namespace bastovin::shell
