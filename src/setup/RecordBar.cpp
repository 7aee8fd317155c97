/*
 * Shows the recorder's time, size, sound level and controls, and passes button presses on to it.
 * refresh() sets everything that depends on the recorder's state, while elapsed time, file size
 * and audio level have direct connections that touch one widget each. The level row also depends
 * on the audio settings and the hint on the hot key settings, so each has its own function, called
 * when one of those keys changes. Nothing changes on a press itself: the controls follow the state
 * the recorder reports.
 */
#include "setup/RecordBar.h"

#include "model/Formatting.h"
#include "model/NeighbourServices.h"
#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"
#include "setup/RecordStepTexts.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/LevelMeter.h"
#include "ui/RecordButton.h"
#include "ui/Reveal.h"
#include "ui/Spinner.h"
#include "ui/SymbolView.h"
#include "ui/Theme.h"
#include "ui/ToneLabel.h"
#include "workflow/Detach.h"
#include "workflow/RecorderViewModel.h"
#include "workflow/RecorderWindows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace bastovin::setup {

namespace {

using Kind = RecorderState::Kind;

// The expanding width lets two of these buttons side by side fill their row.
QPushButton* largeButton(const QString& text, ui::Icon icon, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setIcon(ui::icons::icon(icon));
    button->setMinimumHeight(30);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

// The prominent look: white text and symbol on a filled face (the accent, or red for Stop).
void makeProminent(QPushButton* button, const QColor& fill, ui::Icon icon)
{
    button->setIcon(ui::icons::icon(icon, Qt::white));
    // The colours are written into the style sheet as fixed values, so a later palette change does
    // not reach them by itself; refresh() calls this again with the current palette. darker(115)
    // gives the pressed face and lighter(140) the focus border.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px;"
                                         " padding: 6px 12px; font-weight: 600; }"
                                         "QPushButton:pressed { background: %2; }"
                                         "QPushButton:focus { border: 2px solid %3; }")
                              .arg(fill.name(), fill.darker(115).name(), fill.lighter(140).name()));
}

} // namespace

RecordBar::RecordBar(RecordStepServices services, QWidget* parent)
    : QWidget(parent)
    , services_(std::move(services))
{
    // These two are required and used unchecked. The shell, revealFile and hotKeyLabel are
    // optional, and each is tested where it is used.
    Q_ASSERT(services_.recorder && services_.settings);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);

    timeRow_ = new QWidget(this);
    auto* timeLayout = new QHBoxLayout(timeRow_);
    timeLayout->setContentsMargins(0, 0, 0, 0);
    time_ = new QLabel(timeRow_);
    QFont big = ui::fonts::body();
    // Follows the text scale and is rounded to whole pixels: a scale of 1.25 gives 42.5, so 43.
    big.setPixelSize(qRound(34 * ui::fonts::textScale()));
    big.setWeight(QFont::DemiBold);
    time_->setFont(big);
    time_->setAccessibleDescription(recordtexts::elapsed);
    timeLayout->addWidget(time_, 0, Qt::AlignBottom);
    timeLayout->addStretch(1);
    auto* sizeColumn = new QVBoxLayout;
    sizeColumn->setSpacing(2);
    size_ = new QLabel(timeRow_);
    size_->setFont(ui::fonts::callout());
    sizeColumn->addWidget(size_, 0, Qt::AlignRight);
    sizeColumn->addWidget(new ui::ToneLabel(recordtexts::fileSize, ui::Tone::secondary, ui::fonts::caption(), timeRow_),
        0, Qt::AlignRight);
    timeLayout->addLayout(sizeColumn);
    column->addWidget(timeRow_);

    levelRow_ = new QWidget(this);
    auto* levelLayout = new QHBoxLayout(levelRow_);
    levelLayout->setContentsMargins(0, 0, 0, 0);
    levelLayout->setSpacing(8);
    levelLayout->addWidget(new ui::SymbolView(ui::Icon::waveform, 14, ui::Tone::secondary, levelRow_));
    meter_ = new ui::LevelMeter(24, levelRow_);
    levelLayout->addWidget(meter_, 1);
    column->addWidget(levelRow_);

    // The pages are addressed by number in refresh(), and controls() casts the index to the
    // Controls enum, so their order must stay: 0 the record button, 1 pause and stop, 2 the
    // finishing spinner.
    controls_ = new QStackedWidget(this);
    record_ = new ui::RecordButton(recordtexts::startRecording, controls_);
    record_->setObjectName(QStringLiteral("record.start"));
    controls_->addWidget(record_);
    auto* running = new QWidget(controls_);
    auto* runningRow = new QHBoxLayout(running);
    runningRow->setContentsMargins(0, 0, 0, 0);
    runningRow->setSpacing(10);
    pause_ = largeButton(recordtexts::pause, ui::Icon::pauseFill, running);
    pause_->setObjectName(QStringLiteral("record.pause"));
    stop_ = largeButton(recordtexts::stop, ui::Icon::stopFill, running);
    stop_->setObjectName(QStringLiteral("record.stop"));
    runningRow->addWidget(pause_);
    runningRow->addWidget(stop_);
    controls_->addWidget(running);
    auto* finishing = new QWidget(controls_);
    auto* finishingRow = new QHBoxLayout(finishing);
    finishingRow->setContentsMargins(0, 8, 0, 8);
    finishingRow->setSpacing(8);
    finishingRow->addStretch(1);
    finishingRow->addWidget(new ui::Spinner(14, finishing));
    finishingRow->addWidget(new QLabel(recordtexts::finalizing, finishing));
    finishingRow->addStretch(1);
    controls_->addWidget(finishing);
    column->addWidget(controls_);

    lastRow_ = new QWidget(this);
    auto* lastLayout = new QHBoxLayout(lastRow_);
    lastLayout->setContentsMargins(0, 0, 0, 0);
    lastLayout->setSpacing(8);
    play_ = largeButton(recordtexts::play, ui::Icon::playFill, lastRow_);
    play_->setObjectName(QStringLiteral("record.play"));
    reveal_ = largeButton(recordtexts::reveal, ui::Icon::folder, lastRow_);
    reveal_->setObjectName(QStringLiteral("record.reveal"));
    lastLayout->addWidget(play_);
    lastLayout->addWidget(reveal_);
    column->addWidget(lastRow_);

    hint_ = new ui::ToneLabel(QString(), ui::Tone::secondary, ui::fonts::caption(), this);
    column->addWidget(hint_, 0, Qt::AlignHCenter);

    RecorderViewModel* recorder = services_.recorder;
    // One call serves both starting and cancelling the countdown, because the same button stands
    // for both.
    connect(record_, &QAbstractButton::clicked, this, [recorder] { recorder->toggleRecording(); });
    connect(pause_, &QPushButton::clicked, this, [recorder] {
        // Decided by the recorder's state at the moment of the click, not by the button's text.
        if (recorder->state().is(Kind::paused))
            recorder->resume();
        else
            recorder->pause();
    });
    // The recorder lives as long as the process: the stop may outlive the bar.
    connect(stop_, &QPushButton::clicked, this, [recorder] { detach(recorder->stop()); });
    connect(play_, &QPushButton::clicked, this, [this] {
        // The path is empty until a finished recording has been seen, and then there is nothing to
        // play.
        if (!services_.shell || heldRecording_.isEmpty())
            return;
        // The item is set first, so the main window already has it when it is brought up.
        services_.shell->setPlayerItem(PlayerItem::forFile(heldRecording_));
        services_.shell->showMainWindow();
    });
    connect(reveal_, &QPushButton::clicked, this, [this] {
        if (services_.revealFile && !heldRecording_.isEmpty())
            services_.revealFile(heldRecording_);
    });

    connect(recorder, &RecorderViewModel::stateChanged, this, &RecordBar::refresh);
    // The catalogue matters here because the record button is enabled only with a chosen window,
    // which may come or go while the recorder is idle.
    connect(&recorder->catalogue(), &RecorderWindows::windowsChanged, this, &RecordBar::refresh);
    connect(&recorder->catalogue(), &RecorderWindows::selectedWindowIDChanged, this, &RecordBar::refresh);
    connect(recorder, &RecorderViewModel::lastRecordingChanged, this, &RecordBar::refresh);
    // This and the next two connections bypass refresh(), so frequent updates do not rebuild icons
    // and style sheets or touch the rows' visibility.
    connect(recorder, &RecorderViewModel::elapsedChanged, this,
        [this](double seconds) { time_->setText(formatDuration(seconds)); });
    connect(recorder, &RecorderViewModel::fileSizeChanged, this,
        [this](qint64 bytes) { size_->setText(recordtexts::approximateSize(formatByteCount(bytes))); });
    connect(recorder, &RecorderViewModel::audioLevelChanged, meter_, [this](float level) { meter_->setLevel(level); });
    // Only four keys matter here; a change to any other setting leaves the bar as it is.
    connect(services_.settings, &SettingsStore::changed, this, [this](const QString& key) {
        if (key == keys::audioMode || key == keys::micEnabled)
            refreshLevelRow(true);
        else if (key == keys::hotKeyEnabled || key == keys::hotKeyChoice)
            refreshHint();
    });

    // All three rows start hidden, and the refresh() below reveals those that the current state
    // calls for.
    for (QWidget* row : { timeRow_, levelRow_, lastRow_ })
        row->hide();
    refresh();
    // refresh() does not touch the hint, which depends on settings alone, so it needs its own
    // first call.
    refreshHint();
}

void RecordBar::refresh()
{
    const RecorderViewModel& recorder = *services_.recorder;
    const RecorderState state = recorder.state();
    // Stopping is included so that the time and size stay in view while the recording is being
    // finished.
    const bool timed = state.isRunning() || state.is(Kind::stopping);
    ui::reveal::setShown(timeRow_, timed, ui::motion::standard);
    // Read directly as well as through the signals, so a bar made during a recording shows the
    // right values without waiting for the next update.
    time_->setText(formatDuration(recorder.elapsed()));
    size_->setText(recordtexts::approximateSize(formatByteCount(recorder.fileSize())));
    meter_->setLevel(recorder.audioLevel());
    refreshLevelRow(true);

    // Countdown, starting and idle share one button, so each sets its text, symbol and enabled
    // state in full. If idle left out the enabled state, for instance, the button would stay
    // disabled after starting.
    switch (state.kind) {
    case Kind::countdown:
        record_->setText(recordtexts::cancelCountdown(state.count));
        record_->setIcon(ui::icons::icon(ui::Icon::xmark, Qt::white));
        record_->setEnabled(true);
        controls_->setCurrentIndex(0);
        break;
    case Kind::starting:
        record_->setText(recordtexts::starting);
        record_->setIcon(ui::icons::icon(ui::Icon::recordCircle, Qt::white));
        record_->setEnabled(false);
        controls_->setCurrentIndex(0);
        break;
    case Kind::idle:
        record_->setText(recordtexts::startRecording);
        record_->setIcon(ui::icons::icon(ui::Icon::recordCircle, Qt::white));
        // Recording cannot start without a chosen window.
        record_->setEnabled(recorder.catalogue().selectedWindow().has_value());
        controls_->setCurrentIndex(0);
        break;
    case Kind::recording:
    case Kind::paused: {
        // Both states use the same page; only the pause button changes, offering Resume with a
        // play symbol while paused.
        const bool paused = state.is(Kind::paused);
        pause_->setText(paused ? recordtexts::resume : recordtexts::pause);
        pause_->setIcon(ui::icons::icon(paused ? ui::Icon::playFill : ui::Icon::pauseFill));
        controls_->setCurrentIndex(1);
        break;
    }
    case Kind::stopping:
        controls_->setCurrentIndex(2);
        break;
    }

    // The last recording is offered only while idle, so Play and Reveal are not shown during a
    // countdown or a new recording.
    const bool last = state.is(Kind::idle) && recorder.lastRecording().has_value();
    if (last)
        heldRecording_ = *recorder.lastRecording();
    ui::reveal::setShown(lastRow_, last, ui::motion::standard);
    // Repeated on each refresh because the colours come from the palette as it is now.
    makeProminent(stop_, ui::theme::red(palette()), ui::Icon::stopFill);
    makeProminent(play_, ui::theme::accent(palette()), ui::Icon::playFill);
}

void RecordBar::refreshLevelRow(bool)
{
    const SettingsStore& settings = *services_.settings;
    const RecorderState state = services_.recorder->state();
    const bool timed = state.isRunning() || state.is(Kind::stopping);
    // Either source is enough. With the audio mode at none and the microphone on, the meter shows
    // during a recording; with both off it stays hidden, whatever the state.
    const bool sound = settings.choice<AudioMode>(keys::audioMode) != AudioMode::none
        || settings.boolValue(keys::micEnabled);
    ui::reveal::setShown(levelRow_, timed && sound, ui::motion::standard);
}

void RecordBar::refreshHint()
{
    const SettingsStore& settings = *services_.settings;
    const bool enabled = settings.boolValue(keys::hotKeyEnabled);
    // A stored value that matches no choice falls back to ctrlOptR instead of leaving the hint
    // without a key.
    const HotKeyChoice choice = fromRawValue<HotKeyChoice>(settings.stringValue(keys::hotKeyChoice))
                                    .value_or(HotKeyChoice::ctrlOptR);
    // Without a label function the label is empty, and the hint is then hidden even if the hot key
    // is on.
    const QString label = services_.hotKeyLabel ? services_.hotKeyLabel(choice) : QString();
    hint_->setText(recordtexts::hotKeyHint(label));
    hint_->setVisible(enabled && !label.isEmpty());
}

bool RecordBar::showsTime() const
{
    return ui::reveal::isShown(timeRow_);
}

bool RecordBar::showsLevel() const
{
    return ui::reveal::isShown(levelRow_);
}

bool RecordBar::showsLastRecording() const
{
    return ui::reveal::isShown(lastRow_);
}

bool RecordBar::showsHotKeyHint() const
{
    // The hint is switched with setVisible() and not through the reveal helper, so its own hidden
    // flag is the answer here.
    return !hint_->isHidden();
}

RecordBar::Controls RecordBar::controls() const
{
    return Controls(controls_->currentIndex());
}

QString RecordBar::timeText() const
{
    return time_->text();
}

QString RecordBar::sizeText() const
{
    return size_->text();
}

QString RecordBar::hotKeyHint() const
{
    // The text is set even while the hint is hidden, so ask showsHotKeyHint() whether it can be
    // seen.
    return hint_->text();
}

} // namespace bastovin::setup
