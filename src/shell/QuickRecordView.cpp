/*
 * Builds one row of controls for each phase of a recording and shows the one that matches the
 * recorder's state. Clicks change the settings, the recorder or the controller, and the signals of
 * the recorder, its window catalogue and the settings lead back to render(), which sets the
 * controls from the current values. The two running figures have a shorter path of their own,
 * renderFigures(). Record runs as a coroutine that doesn't depend on the view, since the bar may
 * be gone while the user draws an area. The layout fixes the view to its content's size, so a
 * change of row ends in sizeChanged().
 */
#include "shell/QuickRecordView.h"

#include "model/AppCategory.h"
#include "model/Formatting.h"
#include "model/RecordingChoices.h"
#include "model/SettingBinding.h"
#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"
#include "shell/AppModel.h"
#include "shell/ProminentButton.h"
#include "shell/QuickRecordController.h"
#include "shell/QuickRecordTexts.h"
#include "ui/AppCategoryLook.h"
#include "ui/AppIconCache.h"
#include "ui/Divider.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/LevelMeter.h"
#include "ui/MenuButton.h"
#include "ui/MenuText.h"
#include "ui/PlainText.h"
#include "ui/PulsingDot.h"
#include "ui/QuickToggle.h"
#include "ui/SegmentedPicker.h"
#include "ui/Shadows.h"
#include "ui/Spinner.h"
#include "ui/SymbolButton.h"
#include "ui/Theme.h"
#include "ui/ToneLabel.h"
#include "workflow/Detach.h"
#include "workflow/PermissionService.h"
#include "workflow/RecorderViewModel.h"
#include "workflow/RecorderWindows.h"

#include <QActionGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace bastovin::shell {

namespace qt = quicktexts;
using Kind = RecorderState::Kind;

namespace {

constexpr int kShadowRoom = 24;
constexpr int kDividerHeight = 26;
constexpr int kTitleWidth = 200;
const ui::shadows::Shadow kCardShadow { QColor(0, 0, 0, qRound(0.28 * 255)), 18, { 0, 8 } };

QHBoxLayout* rowLayout(QWidget* row, int spacing)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}


} // namespace

// The recorder and the settings are held by reference, taken from the controller's model, so all
// three have to outlive the view's use of them. All four rows are made here once and kept. The
// later render calls only show, hide and refill them.
QuickRecordView::QuickRecordView(QuickRecordController& controller, QWidget* parent)
    : QWidget(parent)
    , controller_(controller)
    , recorder_(controller.model().recorder())
    , settings_(controller.model().settings())
{
    setObjectName(QStringLiteral("quickRecordBar"));
    setAccessibleName(qt::barTitle);
    auto* outer = new QHBoxLayout(this);
    // Room for the shadow, then the card's own padding.
    outer->setContentsMargins(kShadowRoom + 14, kShadowRoom + 10, kShadowRoom + 14, kShadowRoom + 10);
    outer->setSpacing(0);
    // Holds the view at its layout's size hint. Showing another row or setting a longer text
    // therefore resizes the view itself, which is what resizeEvent reports to the outside.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    // ---- Idle ----
    idleRow_ = new QWidget(this);
    QHBoxLayout* idle = rowLayout(idleRow_, 12);
    close_ = new ui::SymbolButton(ui::Icon::xmark, 12, ui::Tone::secondary, idleRow_);
    close_->setObjectName(QStringLiteral("quick.close"));
    close_->setToolTip(qt::closeHelp);
    close_->setAccessibleName(qt::closeName);
    idle->addWidget(close_);
    idle->addWidget(new ui::Divider(kDividerHeight, idleRow_));

    windowMenu_ = new QMenu(this);
    windowMenu_->setObjectName(QStringLiteral("quick.windowMenu"));
    window_ = new ui::MenuButton(windowMenu_, QStringLiteral("quick.window"), idleRow_);
    window_->setIconSize(QSize(20, 20));
    window_->setAccessibleDescription(qt::windowMenuName);
    idle->addWidget(window_);

    area_ = new ui::SegmentedPicker(idleRow_);
    area_->setObjectName(QStringLiteral("quick.area"));
    // The order matters: areaMode() reads index 1 as Area, and index 0, set below, is Full window.
    area_->setSegments({ { qt::fullWindow, {}, {} }, { qt::area, {}, {} } });
    area_->setCurrentIndex(0);
    area_->setAccessibleName(qt::area);
    area_->setFixedWidth(170);
    idle->addWidget(area_);
    idle->addWidget(new ui::Divider(kDividerHeight, idleRow_));

    audioMenu_ = new QMenu(this);
    audioMenu_->setObjectName(QStringLiteral("quick.audioMenu"));
    audioMenu_->setTitle(qt::audio);
    // An action group is exclusive by default, so checking one mode unchecks the one before. The
    // menu owns the group.
    auto* audioChoices = new QActionGroup(audioMenu_);
    audioMenu_->addSection(qt::audio);
    for (AudioMode mode : allCases<AudioMode>()) {
        QAction* action = audioMenu_->addAction(qt::audioName(mode));
        action->setCheckable(true);
        action->setData(rawValue(mode));
        audioChoices->addAction(action);
        // Stores the mode and nothing more. The button's symbol and the check marks follow when
        // the settings report the change of this key.
        connect(action, &QAction::triggered, this, [this, mode] {
            settings_.set(bastovin::keys::audioMode, rawValue(mode));
        });
    }
    audio_ = new ui::MenuButton(audioMenu_, QStringLiteral("quick.audio"), idleRow_);
    audio_->setIconSize(QSize(16, 16));
    idle->addWidget(audio_);

    microphone_ = new ui::QuickToggle(ui::Icon::micFill, ui::Icon::micSlash, qt::microphone, idleRow_);
    microphone_->setObjectName(QStringLiteral("quick.microphone"));
    bindSetting(settings_, bastovin::keys::micEnabled, microphone_, "checked");
    idle->addWidget(microphone_);
    webcam_ = new ui::QuickToggle(ui::Icon::webCameraFill, ui::Icon::webCamera, qt::webcam, idleRow_);
    webcam_->setObjectName(QStringLiteral("quick.webcam"));
    bindSetting(settings_, bastovin::keys::webcamEnabled, webcam_, "checked");
    idle->addWidget(webcam_);

    record_ = new ProminentButton(qt::record, ui::Tone::red, idleRow_);
    record_->setObjectName(QStringLiteral("quick.record"));
    record_->setSymbol(ui::Icon::recordCircleFill);
    record_->setHorizontalPadding(18);
    record_->setFixedHeight(32);
    idle->addWidget(record_);
    outer->addWidget(idleRow_);

    // ---- Countdown ----
    countdownRow_ = new QWidget(this);
    QHBoxLayout* countdown = rowLayout(countdownRow_, 14);
    countdown_ = new QLabel(countdownRow_);
    countdown_->setObjectName(QStringLiteral("quick.countdown"));
    countdown_->setFont(ui::fonts::headline());
    countdown->addWidget(countdown_);
    cancel_ = new QPushButton(qt::cancel, countdownRow_);
    cancel_->setObjectName(QStringLiteral("quick.cancel"));
    cancel_->setAccessibleName(qt::cancel);
    countdown->addWidget(cancel_);
    outer->addWidget(countdownRow_);

    // ---- Starting, saving ----
    busyRow_ = new QWidget(this);
    QHBoxLayout* busy = rowLayout(busyRow_, 10);
    busy->addWidget(new ui::Spinner(16, busyRow_));
    busy_ = new QLabel(busyRow_);
    busy_->setObjectName(QStringLiteral("quick.busy"));
    busy_->setFont(ui::fonts::headline());
    busy->addWidget(busy_);
    outer->addWidget(busyRow_);

    // ---- Recording, paused ----
    recordingRow_ = new QWidget(this);
    QHBoxLayout* recording = rowLayout(recordingRow_, 14);
    dot_ = new ui::PulsingDot(ui::Tone::red, 10, false, recordingRow_);
    dot_->setObjectName(QStringLiteral("quick.dot"));
    recording->addWidget(dot_);
    elapsed_ = new QLabel(recordingRow_);
    elapsed_->setObjectName(QStringLiteral("quick.elapsed"));
    QFont time = ui::fonts::weighted(ui::fonts::body(), QFont::DemiBold);
    time.setPixelSize(qRound(20 * ui::fonts::textScale()));
    time.setStyleHint(QFont::SansSerif);
    elapsed_->setFont(time);
    // Times narrower than this leave the row's width alone, so the bar doesn't change size with
    // each new digit.
    elapsed_->setMinimumWidth(62);
    elapsed_->setAccessibleDescription(qt::elapsedName); // read as the time it shows
    recording->addWidget(elapsed_);
    level_ = new ui::LevelMeter(12, recordingRow_);
    level_->setObjectName(QStringLiteral("quick.level"));
    level_->setFixedWidth(70);
    recording->addWidget(level_);
    size_ = new ui::ToneLabel({}, ui::Tone::secondary, ui::fonts::caption(), recordingRow_);
    size_->setObjectName(QStringLiteral("quick.size"));
    size_->setAccessibleDescription(qt::fileSizeName);
    recording->addWidget(size_);
    pause_ = new QPushButton(recordingRow_);
    pause_->setObjectName(QStringLiteral("quick.pause"));
    pause_->setIconSize(QSize(14, 14));
    pause_->setMinimumWidth(22 + 16);
    recording->addWidget(pause_);
    stop_ = new ProminentButton(qt::stop, ui::Tone::red, recordingRow_);
    stop_->setObjectName(QStringLiteral("quick.stop"));
    stop_->setSymbol(ui::Icon::stopFill);
    stop_->setToolTip(qt::stopName);
    stop_->setAccessibleName(qt::stopName);
    recording->addWidget(stop_);
    outer->addWidget(recordingRow_);

    // ---- Actions ----
    const QPointer<QuickRecordController> owner(&controller_);
    // The lambda holds a guarded pointer and looks at it on each click, so a click after the
    // controller's end does nothing.
    connect(close_, &QAbstractButton::clicked, this, [owner] {
        if (owner)
            owner->hide();
    });
    const QPointer<AppModel> model(&controller_.model());
    // Connected to clicked rather than toggled: clicked comes from the user's press, while a
    // checked state set from code doesn't emit it. A setting changed elsewhere therefore asks for
    // no permission, and neither does switching the toggle off.
    connect(microphone_, &QAbstractButton::clicked, this, [model](bool on) {
        if (on && model)
            detach(model->permissions().requestMicrophone()); // refused: the toggle stays on
    });
    connect(webcam_, &QAbstractButton::clicked, this, [model](bool on) {
        if (on && model)
            detach(model->permissions().requestCamera()); // refused: the toggle stays on
    });
    connect(record_, &QAbstractButton::clicked, this, &QuickRecordView::record);
    // The button sits in the countdown row, so the toggle is reached from here while a countdown
    // is shown.
    connect(cancel_, &QAbstractButton::clicked, this, [this] { recorder_.toggleRecording(); });
    // One button serves both ways. The state is read at the click, by the same test that render()
    // uses for the symbol and the name.
    connect(pause_, &QAbstractButton::clicked, this, [this] {
        if (recorder_.state().is(Kind::paused))
            recorder_.resume();
        else
            recorder_.pause();
    });
    connect(stop_, &QAbstractButton::clicked, this, [this] { detach(recorder_.stop()); });

    // ---- What it shows ----
    connect(&recorder_, &RecorderViewModel::stateChanged, this, &QuickRecordView::render);
    connect(&recorder_.catalogue(), &RecorderWindows::windowsChanged, this, &QuickRecordView::rebuildWindowMenu);
    // A new list can change what the selected window is called or whether there is one, so the
    // button and Record are refreshed along with the menu. A new selection alone needs no new
    // menu, as the menu marks no chosen window.
    connect(&recorder_.catalogue(), &RecorderWindows::windowsChanged, this, &QuickRecordView::render);
    connect(&recorder_.catalogue(), &RecorderWindows::selectedWindowIDChanged, this, &QuickRecordView::render);
    // These two go to renderFigures() alone, which spares the icons, the menus and the visibility
    // of the rows a refresh at every tick.
    connect(&recorder_, &RecorderViewModel::elapsedChanged, this, &QuickRecordView::renderFigures);
    connect(&recorder_, &RecorderViewModel::fileSizeChanged, this, &QuickRecordView::renderFigures);
    connect(&recorder_, &RecorderViewModel::audioLevelChanged, level_, [this](float value) { level_->setLevel(value); });
    // Of the settings, render() reads these two: the audio mode for its button and menu, and both
    // for whether the level meter shows.
    connect(&settings_, &SettingsStore::changed, this, [this](const QString& key) {
        if (key == bastovin::keys::audioMode || key == bastovin::keys::micEnabled)
            render();
    });
    // Last in the constructor, because both touch widgets made throughout it. From here on the
    // signals keep the view up to date.
    rebuildWindowMenu();
    render();
}

// Starting and stopping share the busy row, and render() tells them apart by the text. The switch
// has no default, so a compiler can warn about a new kind that has no case. The return after it
// serves values outside the enumeration.
QuickRecordView::Row QuickRecordView::row() const
{
    switch (recorder_.state().kind) {
    case Kind::idle:
        return Row::idle;
    case Kind::countdown:
        return Row::countdown;
    case Kind::starting:
    case Kind::stopping:
        return Row::busy;
    case Kind::recording:
    case Kind::paused:
        return Row::recording;
    }
    return Row::idle;
}

bool QuickRecordView::areaMode() const
{
    return area_->currentIndex() == 1;
}

// Takes the shadow's room off each side: a view of 600 x 100 has its card at (24, 24) with a size
// of 552 x 52.
QRect QuickRecordView::cardRect() const
{
    return rect().adjusted(kShadowRoom, kShadowRoom, -kShadowRoom, -kShadowRoom);
}

// Sets everything from the current state, whatever changed, so it can be called at any time and
// repeatedly. Hidden rows are filled too and are right as soon as they show.
void QuickRecordView::render()
{
    const RecorderState state = recorder_.state();
    const Row shown = row();
    idleRow_->setVisible(shown == Row::idle);
    countdownRow_->setVisible(shown == Row::countdown);
    busyRow_->setVisible(shown == Row::busy);
    recordingRow_->setVisible(shown == Row::recording);

    renderWindowButton();
    renderAudio();
    // Follows the catalogue's selection. record() checks it once more, since it can also be called
    // without the button.
    record_->setEnabled(recorder_.catalogue().selectedWindow().has_value());

    countdown_->setText(qt::startingIn(state.count));
    busy_->setText(state.is(Kind::stopping) ? qt::saving : qt::starting);

    const bool paused = state.is(Kind::paused);
    dot_->setTone(paused ? ui::Tone::orange : ui::Tone::red);
    dot_->setAnimating(state.is(Kind::recording));
    pause_->setIcon(ui::icons::icon(paused ? ui::Icon::playFill : ui::Icon::pauseFill));
    pause_->setToolTip(paused ? qt::resume : qt::pause);
    pause_->setAccessibleName(paused ? qt::resumeName : qt::pauseName);
    // The meter shows when at least one source is on: with the audio mode at none and the
    // microphone on it stays visible, and with both off it goes.
    const bool hasSound = settings_.choice<AudioMode>(bastovin::keys::audioMode) != AudioMode::none
        || settings_.boolValue(bastovin::keys::micEnabled);
    level_->setVisible(hasSound);
    renderFigures();
}

void QuickRecordView::renderFigures()
{
    elapsed_->setText(formatDuration(recorder_.elapsed()));
    size_->setText(qt::about + formatByteCount(recorder_.fileSize()));
}

void QuickRecordView::renderWindowButton()
{
    if (const std::optional<CaptureWindow> window = recorder_.catalogue().selectedWindow()) {
        QIcon icon = ui::AppIconCache::shared().icon(*window);
        // A window without an icon of its own gets the general window symbol, the same one as when
        // nothing is chosen.
        if (icon.isNull())
            icon = ui::icons::icon(ui::Icon::macwindow, ui::theme::secondary(palette()));
        window_->setIcon(icon);
        const QString title = window->displayTitle();
        // The title is shortened first, measured as the user reads it, and only then made into
        // menu text. The accessible name and the tooltip keep it at full length.
        window_->setText(ui::menuText(QFontMetrics(window_->font()).elidedText(title, Qt::ElideRight, kTitleWidth)));
        window_->setAccessibleName(title);
        window_->setToolTip(ui::plainToolTip(title));
    } else {
        window_->setIcon(ui::icons::icon(ui::Icon::macwindow, ui::theme::secondary(palette())));
        window_->setText(qt::chooseWindow);
        window_->setAccessibleName(qt::chooseWindow);
        window_->setToolTip({});
    }
}

void QuickRecordView::rebuildWindowMenu()
{
    // Clearing deletes the actions the menu owns, and their connections go with them, so
    // rebuilding doesn't pile up handlers.
    windowMenu_->clear();
    for (AppCategory category : allCases<AppCategory>()) {
        if (category == AppCategory::all)
            continue;
        // Categories without windows get no heading. Refresh is added after the loop in any case,
        // so the menu has an entry even when no window is listed.
        const RecorderWindows::Windows windows = recorder_.catalogue().windowsInCategory(category);
        if (windows.isEmpty())
            continue;
        windowMenu_->addSection(ui::lookOf(category).title);
        for (const CaptureWindow& window : windows) {
            QAction* item = windowMenu_->addAction(ui::menuText(qt::windowItem(window.displayTitle(), window.appName)));
            // The window is captured by value: the list it comes from ends with this pass of the
            // loop, while the action lives until the next rebuild.
            connect(item, &QAction::triggered, this, [this, window] { recorder_.catalogue().selectWindow(window); });
        }
    }
    windowMenu_->addSeparator();
    QAction* refresh = windowMenu_->addAction(ui::icons::icon(ui::Icon::arrowClockwise), qt::refresh);
    connect(refresh, &QAction::triggered, this, [this] { detach(recorder_.catalogue().refreshWindows()); });
}

void QuickRecordView::renderAudio()
{
    const AudioMode mode = settings_.choice<AudioMode>(bastovin::keys::audioMode);
    // Indexed by caseIndex(), so the symbols have to stand in the order of AudioMode's cases, one
    // for each. A new case needs an entry here, or the lookup reads past the end.
    static constexpr ui::Icon symbols[] = { ui::Icon::speakerSlash, ui::Icon::appBadge, ui::Icon::speakerWave2 };
    const ui::Icon symbol = symbols[caseIndex(mode)];
    audio_->setIcon(ui::icons::icon(symbol, ui::theme::secondary(palette())));
    audio_->setToolTip(qt::audioHelp(mode));
    audio_->setAccessibleName(qt::audioHelp(mode));
    const QList<QAction*> actions = audioMenu_->actions();
    for (QAction* action : actions) {
        // The section heading is an action of the menu as well, but not a checkable one, and
        // carries no mode.
        if (!action->isCheckable())
            continue;
        const std::optional<AudioMode> own = fromRawValue<AudioMode>(action->data().toString());
        if (own) {
            action->setIcon(ui::icons::icon(symbols[caseIndex(*own)]));
            // Setting the check mark from code doesn't emit triggered, so showing the mode doesn't
            // write it back to the settings.
            action->setChecked(*own == mode);
        }
    }
}

void QuickRecordView::record()
{
    const std::optional<CaptureWindow> window = recorder_.catalogue().selectedWindow();
    if (!window)
        return;
    // The window and the mode are handed over as they are at the press. Choosing Full window while
    // an area is being drawn doesn't alter the run under way.
    detach(runRecord(&controller_, &recorder_, *window, areaMode()));
}

// Static, with its parameters by value: they are copied into the coroutine's frame and last across
// each wait, where `this` or a reference could dangle. The guarded pointers are tested again after
// a wait, as the objects behind them may have gone meanwhile.
QCoro::Task<> QuickRecordView::runRecord(
    QPointer<QuickRecordController> controller, QPointer<RecorderViewModel> recorder, CaptureWindow window, bool area)
{
    if (!controller)
        co_return;
    // Copied: the bar (and with it the controller's panel) may be gone by the time it is used.
    const QuickRecordController::Environment environment = controller->environment();
    if (area) {
        // The bar is set aside for as long as the user draws, and the code after the wait brings
        // it back.
        controller->setAside();
        std::optional<RectD> crop;
        if (environment.selectArea)
            crop = co_await environment.selectArea(window);
        // The area and the start are for the window the user pressed Record on: when another
        // one is chosen by the time the area comes back, both are dropped.
        const bool stillChosen = recorder && recorder->catalogue().selectedWindowID() == window.id;
        // Stored before the start further down, under the window's bundle ID. A selection that was
        // given up leaves the stored crop as it was.
        if (crop && stillChosen && environment.saveCustomCrop)
            environment.saveCustomCrop(window.bundleID, *crop);
        // Comes ahead of the return below, so the bar is also back when no area was drawn or
        // another window was chosen.
        if (controller)
            controller->bringBack();
        // With no way to select an area in the environment the crop stays empty as well, and the
        // run ends here without a recording.
        if (!crop || !stillChosen)
            co_return;
    } else if (environment.saveCustomCrop) {
        // Full window is stored too. The crop is kept by bundle ID, so an area drawn for an
        // earlier recording would otherwise remain in place for this one.
        environment.saveCustomCrop(window.bundleID, RectD::unit());
    }
    if (recorder)
        co_await recorder->start(window.id);
}

void QuickRecordView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(cardRect());
    const QPalette& colours = palette();
    // Painted from back to front: the shadow, the card's fill over its inner part, then the
    // stroke.
    ui::shadows::paintRoundedRect(painter, card, cardRadius, kCardShadow);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ui::theme::material(colours, 0.96));
    painter.drawRoundedRect(card, cardRadius, cardRadius);
    // The stroke along the inner edge.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ui::theme::withOpacity(ui::theme::primary(colours), 0.12), 1));
    // A pen one pixel wide is centred on its path. Moving the path in by half a pixel keeps the
    // whole stroke inside the card, and the radius of 23.5 instead of 24 keeps its corners
    // parallel to the card's.
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), cardRadius - 0.5, cardRadius - 0.5);
}

void QuickRecordView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Sent after the base class has handled the event, when the view already has its new size and
    // cardRect() gives the new outline.
    emit sizeChanged();
}

void QuickRecordView::changeEvent(QEvent* event)
{
    // Icons are made with the palette's colours at the time of rendering and don't change by
    // themselves, so a new palette needs a full render().
    QWidget::changeEvent(event);
    // The symbols are tinted for the scheme in force.
    if (event->type() == QEvent::PaletteChange)
        render();
}

} // namespace bastovin::shell
