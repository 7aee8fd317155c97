/*
 * Shows and edits the capture area: the full window or a custom crop, its four margins, and the
 * removal of a browser's toolbar. User actions change the crop memory or start a coroutine; the
 * display is not patched in those places but rebuilt as a whole by refresh, which reads the
 * recorder and the crop memory afresh. Signals from the settings, the window catalogue, the
 * recorder and its tabs lead to refresh too, so changes made outside the tab appear here.
 * Selections work on a copy of the services and can finish after the tab is gone.
 */
#include "setup/AreaTab.h"

#include "model/ChromeBundleIDs.h"
#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"
#include "setup/OptionRows.h"
#include "setup/RecordStepTexts.h"
#include "ui/DoubleSlider.h"
#include "ui/Fonts.h"
#include "ui/Reveal.h"
#include "ui/SegmentedPicker.h"
#include "ui/SmallButton.h"
#include "ui/Spinner.h"
#include "ui/SymbolView.h"
#include "ui/ToneLabel.h"
#include "workflow/Detach.h"
#include "workflow/RecorderTabs.h"
#include "workflow/RecorderViewModel.h"
#include "workflow/RecorderWindows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace bastovin::setup {

namespace {

// A function of its own rather than a coroutine lambda: the pointer is a parameter and so is kept
// in the coroutine's frame, whereas captures would vanish with the lambda.
QCoro::Task<> detectToolbar(RecorderViewModel* recorder)
{
    co_await recorder->tabs().detectToolbar();
}

} // namespace

AreaTab::AreaTab(RecordStepServices services, QWidget* parent)
    : QWidget(parent)
    , services_(std::move(services))
{
    // These three are used without further checks. The selector and editor functions may be empty,
    // which hides their buttons.
    Q_ASSERT(services_.recorder && services_.settings && services_.crops);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    heading_ = headingRow(ui::Icon::viewfinder, recordtexts::captureArea, this);
    column->addWidget(heading_);

    picker_ = new ui::SegmentedPicker(this);
    picker_->setObjectName(QStringLiteral("area.picker"));
    picker_->setAccessibleName(recordtexts::captureArea);
    picker_->setSegments({ { recordtexts::fullWindow, std::nullopt, {} }, { recordtexts::areaSegment, std::nullopt, {} } });
    column->addWidget(picker_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* select = new ui::SmallButton(recordtexts::selectOnScreen, this);
    select->setObjectName(QStringLiteral("area.select"));
    select->setSymbol(ui::Icon::rectangleDashed);
    select->setProminent(true);
    select_ = select;
    auto* editor = new ui::SmallButton(recordtexts::editor, this);
    editor->setObjectName(QStringLiteral("area.editor"));
    editor->setSymbol(ui::Icon::crop);
    editor_ = editor;
    reset_ = new ui::SmallButton(recordtexts::reset, this);
    reset_->setObjectName(QStringLiteral("area.reset"));
    buttons->addWidget(select_);
    buttons->addWidget(editor_);
    buttons->addStretch(1);
    buttons->addWidget(reset_);
    column->addLayout(buttons);
    // Drawing an area needs the selector and the editor the program hands in.
    select_->setVisible(bool(services_.selectArea));
    editor_->setVisible(bool(services_.openCropEditor));

    margins_ = new QWidget(this);
    auto* marginRows = new QVBoxLayout(margins_);
    marginRows->setContentsMargins(0, 0, 0, 0);
    marginRows->setSpacing(6);
    // The order must match AreaFacts::margins(), because row, slider and margin are paired by
    // index alone.
    const QString names[4] = { recordtexts::top, recordtexts::left, recordtexts::right, recordtexts::bottom };
    for (int i = 0; i < 4; ++i) {
        SliderRow row = sliderRow(names[i], 52, 34, margins_);
        row.slider->setAccessibleName(recordtexts::marginName(names[i]));
        sliders_[std::size_t(i)] = row.slider;
        values_[std::size_t(i)] = row.value;
        marginRows->addWidget(row.row);
        connect(row.slider, &ui::DoubleSlider::userMoved, this, [this, i](double points) {
            // Worked out anew at each move, since the selected window, and with it the size that
            // turns points into a share, may have changed after the rows were built.
            const AreaFacts now = facts();
            services_.crops->setCropMargin(now.margins()[std::size_t(i)].edge, points, now.window.w, now.window.h);
            // The crop memory may hold the edge back: show what it stored.
            refresh();
        });
    }
    // Hidden before the first refresh, which reveals the rows if the crop in force is already
    // custom.
    margins_->hide();
    column->addWidget(margins_);

    toolbar_ = new QWidget(this);
    auto* toolbarRow = new QHBoxLayout(toolbar_);
    toolbarRow->setContentsMargins(0, 0, 0, 0);
    toolbarRow->setSpacing(8);
    detect_ = new ui::SmallButton(recordtexts::removeToolbar, toolbar_);
    detect_->setObjectName(QStringLiteral("area.removeToolbar"));
    // The spinner is a child of the button and in no layout; refresh centres it by hand.
    detecting_ = new ui::Spinner(12, detect_);
    note_ = new ui::ToneLabel(QString(), ui::Tone::secondary, ui::fonts::caption(), toolbar_);
    note_->setWordWrap(true);
    toolbarRow->addWidget(detect_, 0, Qt::AlignTop);
    toolbarRow->addWidget(note_, 1);
    column->addWidget(toolbar_);

    column->addWidget(tipRow(recordtexts::tipHtml, this));

    RecorderViewModel* recorder = services_.recorder;
    // Passes what the tab last showed, so picking the area segment again while a crop is custom
    // does not start a new selection.
    connect(picker_, &ui::SegmentedPicker::activated, this, [this](int segment) { choose(segment, shownCustom_); });
    connect(select_, &QPushButton::clicked, this, [this] { detach(selectAreaOnScreen(services_)); });
    connect(editor_, &QPushButton::clicked, this, [this] {
        // The selection is looked up at the click, and nothing opens if no window is chosen by
        // then.
        const std::optional<CaptureWindow> window = services_.recorder->catalogue().selectedWindow();
        if (window && services_.openCropEditor)
            services_.openCropEditor(*window, services_.recorder->catalogue().thumbnails().value(window->id), this);
    });
    connect(reset_, &QPushButton::clicked, this, [this] { services_.crops->saveCustomCrop(RectD::unit()); });
    connect(detect_, &QPushButton::clicked, this, [recorder] { detach(detectToolbar(recorder)); });

    // The signal comes for any setting, so only keys that bear on the crop are let through. A new
    // setting that affects the crop must be added to this list, or the tab will go on showing the
    // old area.
    connect(services_.settings, &SettingsStore::changed, this, [this](const QString& key) {
        static const QLatin1StringView cropKeys[] = { keys::cropX, keys::cropY, keys::cropW, keys::cropH,
            keys::customCropEnabled, keys::hideToolbar, keys::cropTopPoints };
        for (QLatin1StringView k : cropKeys)
            if (key == k) {
                refresh();
                return;
            }
    });
    // Both signals can share one loop because they have the same type.
    for (auto signal : { &RecorderWindows::windowsChanged, &RecorderWindows::selectedWindowIDChanged })
        connect(&recorder->catalogue(), signal, this, &AreaTab::refresh);
    connect(recorder, &RecorderViewModel::stateChanged, this, &AreaTab::refresh);
    connect(&recorder->tabs(), &RecorderTabs::toolbarNoteChanged, this, &AreaTab::refresh);
    connect(&recorder->tabs(), &RecorderTabs::isDetectingToolbarChanged, this, &AreaTab::refresh);
    // Fills the controls once, as the signals above only report later changes.
    refresh();
}

AreaFacts AreaTab::facts() const
{
    return areaFacts(*services_.crops, services_.recorder->catalogue().selectedWindow());
}

void AreaTab::refresh()
{
    const RecorderViewModel& recorder = *services_.recorder;
    const std::optional<CaptureWindow> window = recorder.catalogue().selectedWindow();
    const AreaFacts now = facts();
    const bool idle = recorder.state().is(RecorderState::Kind::idle);
    // Choosing an area needs a window to choose it on, and the crop is locked while the recorder
    // is anything but idle.
    const bool canChoose = idle && window.has_value();
    // Kept for the picker's handler, which needs to know what was shown before the click.
    shownCustom_ = now.custom;

    picker_->setCurrentIndex(now.custom ? 1 : 0);
    picker_->setEnabled(canChoose);
    select_->setText(now.custom ? recordtexts::reselectOnScreen : recordtexts::selectOnScreen);
    select_->setEnabled(canChoose);
    editor_->setEnabled(canChoose);
    reset_->setEnabled(canChoose);
    reset_->setVisible(now.custom);

    ui::reveal::setShown(margins_, now.custom, ui::motion::bouncy);
    // Margins need no window, unlike the buttons above: without one, facts() falls back to a size
    // of 1000 by 700.
    margins_->setEnabled(idle);
    const auto margins = now.margins();
    for (std::size_t i = 0; i < 4; ++i) {
        // The range goes first, so that the value is set against the maximum of the present window
        // and not of the one shown before. For a window 1000 wide, the left and right sliders end
        // at 450.
        sliders_[i]->setRange(0, margins[i].maximum);
        sliders_[i]->setDoubleValue(margins[i].value);
        values_[i]->setText(marginText(margins[i].value));
        sliders_[i]->setAccessibleDescription(values_[i]->text());
    }

    // The toolbar row is offered only for a chosen window whose bundle ID counts as Chrome's.
    toolbar_->setVisible(window && isChromeBundleID(window->bundleID));
    detect_->setEnabled(idle);
    const bool detecting = recorder.tabs().isDetectingToolbar();
    // The text makes room for the spinner while detection runs; the accessible name is set
    // separately so the button does not become nameless.
    detect_->setText(detecting ? QString() : recordtexts::removeToolbar);
    detect_->setAccessibleName(recordtexts::removeToolbar);
    detecting_->setVisible(detecting);
    detecting_->move((detect_->width() - detecting_->width()) / 2, (detect_->height() - detecting_->height()) / 2);
    note_->setText(recorder.tabs().toolbarNote().value_or(QString()));
    // Without a note the label is hidden, not just emptied.
    note_->setVisible(recorder.tabs().toolbarNote().has_value());
}

void AreaTab::choose(int segment, bool wasCustom)
{
    // Three cases: the first segment stores the whole window at once, the second starts a
    // selection if no custom crop was shown, and the second with a custom crop changes nothing.
    // The selection runs on after this method returns.
    if (segment == 0)
        services_.crops->saveCustomCrop(RectD::unit());
    else if (!wasCustom)
        detach(selectAreaOnScreen(services_));
    // The picker shows whether the crop in force is custom, never the segment chosen: after a
    // cancelled selection it is back on "Full window".
    refresh();
}

// Takes the services by value and touches no member of the tab, so the tab may be closed while the
// user is still drawing.
QCoro::Task<> AreaTab::selectAreaOnScreen(RecordStepServices services)
{
    RecorderViewModel* recorder = services.recorder;
    const std::optional<CaptureWindow> window = recorder->catalogue().selectedWindow();
    // Checked here as well as by the disabled buttons, since callers start this without looking at
    // the state themselves.
    if (!window || !recorder->state().is(RecorderState::Kind::idle) || !services.selectArea)
        co_return;
    // The wait lasts as long as the user takes, and the recorder may be destroyed meanwhile.
    QPointer<RecorderViewModel> alive(recorder);
    const std::optional<RectD> area = co_await services.selectArea(*window);
    if (!alive)
        co_return;
    // An area drawn on the window chosen before is not the crop of the window chosen now.
    if (area && recorder->catalogue().selectedWindowID() == window->id)
        services.crops->saveCustomCrop(window->bundleID, *area);
    // Also done after a cancelled or discarded selection, because selecting may have put another
    // program's window in front.
    recorder->bringAppToFront();
}

} // namespace bastovin::setup
