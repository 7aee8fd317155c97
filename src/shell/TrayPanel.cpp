/*
 * Builds a small fixed-size panel of status, controls and links, and redraws it from the
 * recorder's state. The constructor creates both sets of controls once; after that the signals of
 * the recorder and its window catalogue lead to render, which picks what is visible and enabled,
 * while the audio level goes straight to the meter. Clicks call the recorder, the model or the two
 * supplied actions, and the result comes back as a signal instead of being drawn by the click
 * itself. The links emit done before they act, and the owner decides what closing means.
 */
#include "shell/TrayPanel.h"

#include "model/Formatting.h"
#include "platform/desktop/ShowInFolder.h"
#include "shell/AppModel.h"
#include "shell/ProminentButton.h"
#include "shell/ShellTexts.h"
#include "ui/Fonts.h"
#include "ui/LevelMeter.h"
#include "ui/PulsingDot.h"
#include "ui/SymbolView.h"
#include "ui/Theme.h"
#include "ui/ToneLabel.h"
#include "workflow/Detach.h"
#include "workflow/RecorderViewModel.h"
#include "workflow/RecorderWindows.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace bastovin::shell {

namespace {

using Kind = RecorderState::Kind;

QToolButton* link(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setFont(ui::fonts::callout());
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Both parameters are taken by value because the coroutine is detached: its frame has to keep them
// while it is suspended, after the caller's string may be gone.
QCoro::Task<> revealInFolder(QString path, QDBusConnection bus)
{
    co_await showInFolder(std::move(path), {}, std::move(bus));
}

} // namespace

// The lambda keeps its own QDBusConnection, and each call copies it into a new coroutine. Such
// copies refer to the same connection, so calls that overlap do not disturb one another.
TrayPanel::Actions TrayPanel::Actions::forDesktop(std::function<void()> quit, QDBusConnection bus)
{
    return { std::move(quit), [bus = std::move(bus)](const QString& path) { detach(revealInFolder(path, bus)); } };
}

TrayPanel::TrayPanel(AppModel& model, Actions actions, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , actions_(std::move(actions))
{
    setObjectName(QStringLiteral("trayPanel"));
    setAccessibleName(texts::appName);
    // TrayItem reads this size to place the panel before it is first shown, so it has to be
    // settled here and not by the layout.
    setFixedSize(280, 176);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 10, 10);
    layout->setSpacing(12);

    // The status: a dot while a file is written, the empty circle otherwise.
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(10);
    // The slot keeps one size while the dot and the circle take turns in it; otherwise the texts
    // beside it would shift when a recording starts or ends.
    dotSlot_ = new QWidget(this);
    dotSlot_->setFixedSize(18, 18);
    auto* dotLayout = new QHBoxLayout(dotSlot_);
    dotLayout->setContentsMargins(0, 0, 0, 0);
    dot_ = new ui::PulsingDot(ui::Tone::red, 10, true, dotSlot_);
    idleSymbol_ = new ui::SymbolView(ui::Icon::circle, 14, ui::Tone::secondary, dotSlot_);
    dotLayout->addWidget(dot_, 0, Qt::AlignCenter);
    dotLayout->addWidget(idleSymbol_, 0, Qt::AlignCenter);
    statusRow->addWidget(dotSlot_, 0, Qt::AlignTop);
    auto* statusTexts = new QVBoxLayout;
    statusTexts->setSpacing(1);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("tray.status"));
    status_->setFont(ui::fonts::headline());
    caption_ = new ui::ToneLabel({}, ui::Tone::secondary, ui::fonts::caption(), this);
    caption_->setObjectName(QStringLiteral("tray.caption"));
    statusTexts->addWidget(status_);
    statusTexts->addWidget(caption_);
    statusRow->addLayout(statusTexts, 1);
    layout->addLayout(statusRow);

    // The controls: meter, pause and stop while active; start (or cancel) otherwise.
    auto* controls = new QWidget(this);
    auto* controlsLayout = new QVBoxLayout(controls);
    controlsLayout->setContentsMargins(0, 0, 0, 0);
    // The active controls and the start button share one place in the layout. render shows exactly
    // one of them, by opposite conditions.
    activeControls_ = new QWidget(controls);
    auto* activeLayout = new QHBoxLayout(activeControls_);
    activeLayout->setContentsMargins(0, 0, 0, 0);
    activeLayout->setSpacing(8);
    level_ = new ui::LevelMeter(24, activeControls_);
    level_->setObjectName(QStringLiteral("tray.level"));
    activeLayout->addWidget(level_, 1);
    pause_ = new QPushButton(activeControls_);
    pause_->setObjectName(QStringLiteral("tray.pause"));
    activeLayout->addWidget(pause_);
    stop_ = new ProminentButton(texts::stop, ui::Tone::red, activeControls_);
    stop_->setObjectName(QStringLiteral("tray.stop"));
    stop_->setAccessibleName(texts::stop);
    stop_->setMinimumWidth(64);
    activeLayout->addWidget(stop_);
    start_ = new ProminentButton(texts::startRecording, ui::Tone::red, controls);
    start_->setObjectName(QStringLiteral("tray.start"));
    controlsLayout->addWidget(activeControls_);
    controlsLayout->addWidget(start_);
    layout->addWidget(controls);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setStyleSheet(QStringLiteral("color: palette(mid);"));
    layout->addWidget(divider);

    auto* links = new QHBoxLayout;
    links->setSpacing(0);
    QToolButton* quick = link(texts::quickRecord, QStringLiteral("tray.quickRecord"), this);
    QToolButton* open = link(texts::openBastovin, QStringLiteral("tray.open"), this);
    reveal_ = link(texts::revealLast, QStringLiteral("tray.reveal"), this);
    QToolButton* quit = link(texts::trayQuit, QStringLiteral("tray.quit"), this);
    links->addWidget(quick);
    links->addWidget(open);
    links->addStretch(1);
    links->addWidget(reveal_);
    links->addWidget(quit);
    layout->addLayout(links);

    RecorderViewModel& recorder = model_.recorder();
    // One button serves both ways. The state is read at the click, not taken from the button's
    // text, so the choice follows the recorder.
    connect(pause_, &QAbstractButton::clicked, this, [this] {
        RecorderViewModel& r = model_.recorder();
        if (r.state().is(Kind::paused))
            r.resume();
        else
            r.pause();
    });
    // stop() gives a task that finishes later. It is detached so that the click returns at once,
    // and the panel follows the end through stateChanged.
    connect(stop_, &QAbstractButton::clicked, this, [this] { detach(model_.recorder().stop()); });
    connect(start_, &QAbstractButton::clicked, this, &TrayPanel::startRecording);
    // done comes first, so the popup is on its way out before the bar appears. TrayItem answers it
    // with close(), which deletes the panel only later, from the event loop, so the members used
    // after the signal are still there. A receiver that deleted the panel directly would break
    // this handler and the three below.
    connect(quick, &QAbstractButton::clicked, this, [this] {
        emit done();
        // Shows the bar, never toggles it.
        if (IQuickRecord* bar = model_.quickRecord())
            bar->show();
    });
    connect(open, &QAbstractButton::clicked, this, [this] {
        emit done();
        model_.showMainWindow();
    });
    // revealPath_ is the path stored by the last render; without one, or without a reveal action,
    // the click only closes the panel.
    connect(reveal_, &QAbstractButton::clicked, this, [this] {
        emit done();
        if (revealPath_ && actions_.reveal)
            actions_.reveal(*revealPath_);
    });
    connect(quit, &QAbstractButton::clicked, this, [this] {
        emit done();
        if (actions_.quit)
            actions_.quit();
    });

    connect(&recorder, &RecorderViewModel::elapsedChanged, this, &TrayPanel::render);
    connect(&recorder, &RecorderViewModel::fileSizeChanged, this, &TrayPanel::render);
    connect(&recorder, &RecorderViewModel::stateChanged, this, &TrayPanel::render);
    connect(&recorder.catalogue(), &RecorderWindows::selectedWindowIDChanged, this, &TrayPanel::render);
    connect(&recorder.catalogue(), &RecorderWindows::windowsChanged, this, &TrayPanel::render);
    connect(&recorder, &RecorderViewModel::lastRecordingChanged, this, &TrayPanel::render);
    // The level bypasses render, which would otherwise set every text and button again for each
    // new level.
    connect(&recorder, &RecorderViewModel::audioLevelChanged, level_, [this](float value) { level_->setLevel(value); });
    // The signals report changes only, so the state at opening has to be drawn once by hand.
    render();
}

// A running recording comes before the chosen window. render uses the result twice, for the
// visible caption and for the accessible description.
QString TrayPanel::captionText() const
{
    const RecorderViewModel& recorder = model_.recorder();
    if (recorder.state().isRunning())
        return formatDuration(recorder.elapsed()) + texts::elapsedAndSize + formatByteCount(recorder.fileSize());
    if (const std::optional<CaptureWindow> window = recorder.catalogue().selectedWindow())
        return window->displayTitle();
    return texts::noWindowSelected;
}

// Sets everything from the current state and keeps nothing from the previous call except the path
// it overwrites. It can therefore run in any order and any number of times, as when one change in
// the recorder raises several signals.
void TrayPanel::render()
{
    const RecorderViewModel& recorder = model_.recorder();
    const RecorderState state = recorder.state();
    const bool active = state.isRunning();
    dot_->setVisible(active);
    // The dot pulses only while recording; in a pause it stays still and turns orange.
    dot_->setAnimating(state.is(Kind::recording));
    dot_->setTone(state.is(Kind::paused) ? ui::Tone::orange : ui::Tone::red);
    idleSymbol_->setVisible(!active);
    status_->setText(state.statusText());
    caption_->setText(captionText());
    setAccessibleDescription(state.statusText() + QStringLiteral(", ") + captionText());

    activeControls_->setVisible(active);
    const bool paused = state.is(Kind::paused);
    pause_->setText(paused ? texts::resume : texts::pause);
    pause_->setAccessibleName(pause_->text());
    start_->setVisible(!active);
    // In a countdown the button becomes its cancel, labelled with the count. With state.count at 3
    // the text is made from 3, and a change of state draws the next one.
    start_->setText(state.is(Kind::countdown) ? texts::cancelCountdown(state.count) : texts::startRecording);
    start_->setAccessibleName(start_->text());
    // Starting and stopping are passing states in which a click would toggle a recorder that is
    // between two states. The countdown stays enabled, as it can still be cancelled.
    start_->setEnabled(!state.is(Kind::starting) && !state.is(Kind::stopping));

    // Show Last in Folder acts on the recording shown when the panel was last drawn.
    revealPath_ = recorder.lastRecording();
    // Hidden in every state but idle, even when an earlier recording exists, so the link cannot
    // point to an old file while a new one is being made.
    reveal_->setVisible(state.is(Kind::idle) && revealPath_.has_value());
}

// The page is chosen before the window is shown, so it comes up on the list of windows. The toggle
// runs with or without a chosen window, which also lets a countdown be cancelled after its window
// has gone. done is not emitted, so starting does not by itself ask the panel to close.
void TrayPanel::startRecording()
{
    RecorderViewModel& recorder = model_.recorder();
    if (!recorder.catalogue().selectedWindow()) {
        model_.setSelection(SidebarItem::windows);
        model_.showMainWindow();
    }
    recorder.toggleRecording();
}

} // namespace bastovin::shell
