/*
 * Builds the tabs for capture options and for the webcam. Bound controls write to the settings
 * store, and its changed signal drives the rest: refresh redraws what depends on settings,
 * recorder state or permission, while the handlers made by whenTurnedOn list devices and ask for
 * access. Device lists are loaded at two moments, when the option turns on and when the tab is
 * shown with it already on. Microphones come back through the recorder's catalogue and its signal,
 * cameras straight from a function in the services.
 */
#include "setup/CaptureTab.h"

#include "model/SettingBinding.h"
#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"
#include "setup/DevicePicker.h"
#include "setup/OptionRows.h"
#include "setup/RecordStepTexts.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/Reveal.h"
#include "ui/SegmentedPicker.h"
#include "ui/SmallButton.h"
#include "ui/SymbolButton.h"
#include "ui/SymbolView.h"
#include "ui/Theme.h"
#include "ui/ToggleSwitch.h"
#include "ui/ToneLabel.h"
#include "workflow/Detach.h"
#include "workflow/PermissionService.h"
#include "workflow/RecorderViewModel.h"
#include "workflow/SettingsLinks.h"
#include "workflow/RecorderWindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace bastovin::setup {

namespace {

namespace rt = recordtexts;

// Calls `onTrue` when the key's value turns true, from whichever control or screen wrote it.
template <typename F> void whenTurnedOn(SettingsStore& settings, QLatin1StringView key, QObject* context, F onTrue)
{
    // The connection ends with `context`, so the callback may use that object freely. An option
    // that is already on at connection time triggers nothing, which is why the showEvent methods
    // below list devices too. `key` is a view, so its characters must outlive the connection.
    QObject::connect(&settings, &SettingsStore::changed, context, [&settings, key, onTrue](const QString& changed) {
        if (changed == key && settings.boolValue(key))
            onTrue();
    });
}

} // namespace

// The controls are made first, then the signals are connected, and refresh() comes last because it
// uses controls_, microphone_, device_, deviceRow_ and hint_ without null checks.
CaptureTab::CaptureTab(RecordStepServices services, QWidget* parent)
    : QWidget(parent)
    , services_(std::move(services))
{
    Q_ASSERT(services_.recorder && services_.settings);
    SettingsStore& settings = *services_.settings;
    RecorderViewModel* recorder = services_.recorder;
    // Kept as a pointer so that the lambdas below can copy it. It belongs to the recorder, which
    // must therefore outlive this tab's connections.
    PermissionService* permissions = &recorder->permissions();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* heading = new ui::ToneLabel(rt::captureTab, ui::Tone::primary, ui::fonts::headline(), this);
    column->addWidget(heading);

    controls_ = new QWidget(this);
    auto* group = new QVBoxLayout(controls_);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(12);
    column->addWidget(controls_);

    quality_ = new QComboBox(controls_);
    quality_->setObjectName(QStringLiteral("capture.quality"));
    // Adding the first item to an empty combo box makes it current. The items go in before the
    // binding so that this change of index cannot be taken for a choice by the user.
    for (QualityPreset preset : allCases<QualityPreset>())
        quality_->addItem(rt::qualityName(preset));
    bindSetting(settings, keys::qualityPreset, quality_, "currentIndex",
        choiceIndexConversion<QualityPreset>(keys::qualityPreset));
    group->addWidget(formRow(rt::quality, quality_, controls_));

    frameRate_ = new ui::SegmentedPicker(controls_);
    frameRate_->setObjectName(QStringLiteral("capture.frameRate"));
    // Segments are added in the order of the enum's cases, which is what lets the binding
    // translate between the current index and the stored choice.
    for (FrameRateOption option : allCases<FrameRateOption>())
        frameRate_->addSegment({ rt::framesPerSecond(option), std::nullopt, {} });
    frameRate_->setFixedWidth(140);
    bindSetting(settings, keys::frameRate, frameRate_, "currentIndex", choiceIndexConversion<FrameRateOption>(keys::frameRate));
    group->addWidget(formRow(rt::frameRate, frameRate_, controls_));

    audio_ = new QComboBox(controls_);
    audio_->setObjectName(QStringLiteral("capture.audio"));
    // Indexed by caseIndex(mode), so the order must follow AudioMode, and a new mode needs an icon
    // here as well.
    const ui::Icon audioIcons[] = { ui::Icon::speakerSlash, ui::Icon::appBadge, ui::Icon::speakerWave2 };
    for (AudioMode mode : allCases<AudioMode>())
        audio_->addItem(ui::icons::icon(audioIcons[caseIndex(mode)], ui::theme::secondary(palette())), rt::audioName(mode));
    bindSetting(settings, keys::audioMode, audio_, "currentIndex", choiceIndexConversion<AudioMode>(keys::audioMode));
    group->addWidget(formRow(rt::audio, audio_, controls_));

    microphone_ = new QCheckBox(rt::microphone, controls_);
    microphone_->setObjectName(QStringLiteral("capture.microphone"));
    bindSetting(settings, keys::micEnabled, microphone_, "checked");
    group->addWidget(microphone_);

    device_ = new DevicePicker(settings, keys::micDeviceID, rt::systemDefault, controls_);
    device_->setObjectName(QStringLiteral("capture.device"));
    deviceRow_ = formRow(rt::device, device_, controls_);
    // Starts hidden; the refresh() at the end of the constructor reveals it if the microphone is
    // already on.
    deviceRow_->hide();
    group->addWidget(deviceRow_);

    group->addWidget(divider(controls_));

    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(10);
    struct Overlay {
        QString text;
        ui::Icon icon;
        QLatin1StringView key;
    };
    // The order here is also the index that overlayBox() takes, and the length must match
    // overlays_ and the loop below.
    const Overlay overlays[5] = {
        { rt::hideCursor, ui::Icon::cursorarrowSlash, keys::hideCursor },
        { rt::highlightCursor, ui::Icon::circleDashed, keys::highlightCursor },
        { rt::showClicks, ui::Icon::cursorarrowClick2, keys::showClicks },
        { rt::keystrokes, ui::Icon::keyboard, keys::showKeystrokes },
        { rt::countdown, ui::Icon::timer, keys::countdownEnabled },
    };
    for (int i = 0; i < 5; ++i) {
        QCheckBox* box = symbolCheckBox(overlays[i].text, overlays[i].icon, controls_);
        box->setFont(ui::fonts::callout());
        bindSetting(settings, overlays[i].key, box, "checked");
        overlays_[i] = box;
        // Two boxes to a row: index 3 goes to row 1, column 1, and the countdown at index 4 stands
        // alone in row 2, column 0.
        grid->addWidget(box, i / 2, i % 2, Qt::AlignLeft);
    }
    group->addLayout(grid);

    hint_ = new QWidget(controls_);
    auto* hintRow = new QHBoxLayout(hint_);
    hintRow->setContentsMargins(0, 0, 0, 0);
    hintRow->setSpacing(8);
    auto* hintText = new ui::ToneLabel(rt::keystrokesNeedInput, ui::Tone::secondary, ui::fonts::caption(), hint_);
    hintText->setWordWrap(true);
    hintRow->addWidget(hintText, 1);
    auto* open = new ui::SmallButton(rt::openSettings, hint_);
    open->setObjectName(QStringLiteral("capture.openSettings"));
    hintRow->addWidget(open);
    hint_->hide();
    group->addWidget(hint_);

    connect(open, &QPushButton::clicked, this,
        [permissions] { permissions->openSettings(settingslinks::inputMonitoring); });
    // Reacts to the setting and not to the checkbox, so turning the microphone on from another
    // screen lists the devices and asks for access as well.
    whenTurnedOn(settings, keys::micEnabled, this, [this, permissions] {
        listMicrophones();
        detach(permissions->requestMicrophone()); // refused: the option stays on
    });
    // Whether keys can be seen is read again; it tells only when the answer changes.
    whenTurnedOn(settings, keys::showKeystrokes, this, [permissions] {
        // An answer that is already yes needs no second reading. If the new reading differs,
        // inputMonitoringGrantedChanged leads to refresh(), which hides or shows the hint.
        if (!permissions->inputMonitoringGranted())
            permissions->refresh();
    });
    // Of the settings, just these two affect what refresh() draws; the other controls follow
    // theirs through their bindings.
    connect(&settings, &SettingsStore::changed, this, [this](const QString& key) {
        if (key == keys::micEnabled || key == keys::showKeystrokes)
            refresh();
    });
    connect(permissions, &PermissionService::inputMonitoringGrantedChanged, this, &CaptureTab::refresh);
    // Completes the path begun in listMicrophones(): the catalogue reports a new list and
    // refresh() copies it into the picker.
    connect(&recorder->catalogue(), &RecorderWindows::microphonesChanged, this, &CaptureTab::refresh);
    connect(recorder, &RecorderViewModel::stateChanged, this, &CaptureTab::refresh);
    refresh();
}

// Derives the whole display from the store, the recorder and the permissions and keeps no state of
// its own, so it may run at any time and in any order with the signals that call it.
void CaptureTab::refresh()
{
    const SettingsStore& settings = *services_.settings;
    const RecorderViewModel& recorder = *services_.recorder;
    // Disabling the container disables its children too. The heading lies outside it and keeps its
    // normal look during a recording.
    controls_->setEnabled(recorder.state().is(RecorderState::Kind::idle));
    const bool mic = settings.boolValue(keys::micEnabled);
    microphone_->setIcon(
        ui::icons::icon(mic ? ui::Icon::micFill : ui::Icon::micSlash, ui::theme::secondary(palette())));
    std::vector<DevicePicker::Device> devices;
    for (const AudioDevice& d : recorder.catalogue().microphones())
        devices.push_back({ QString::fromStdString(d.id), QString::fromStdString(d.name) });
    // The picker gets the list even while the microphone is off, so the row is already filled when
    // it is revealed.
    device_->setDevices(devices);
    ui::reveal::setShown(deviceRow_, mic, ui::motion::bouncy);
    // Both conditions count: with keystrokes on and access granted, or with keystrokes off, the
    // hint stays hidden.
    hint_->setVisible(
        settings.boolValue(keys::showKeystrokes) && !recorder.permissions().inputMonitoringGranted());
}

// A microphone plugged in since the last listing shows as soon as the Device row appears.
void CaptureTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (services_.settings->boolValue(keys::micEnabled))
        listMicrophones();
}

// Starts the listing without waiting for it. The result is not handled here but arrives with
// microphonesChanged.
void CaptureTab::listMicrophones()
{
    detach(services_.recorder->catalogue().reloadMicrophones());
}

// Follows the same order as CaptureTab: controls, then connections, then a first refresh(), which
// needs details_ and all four corner buttons to exist.
CameraTab::CameraTab(RecordStepServices services, QWidget* parent)
    : QWidget(parent)
    , services_(std::move(services))
{
    Q_ASSERT(services_.recorder && services_.settings);
    SettingsStore& settings = *services_.settings;
    PermissionService* permissions = &services_.recorder->permissions();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // The switch sits outside details_, so it stays visible to turn the webcam on again when the
    // details are hidden.
    const SwitchHeading heading = switchHeading(ui::Icon::webCamera, rt::webcamBubble, this);
    heading.toggle->setObjectName(QStringLiteral("camera.enabled"));
    bindSetting(settings, keys::webcamEnabled, heading.toggle, "checked");
    switch_ = heading.toggle;
    column->addWidget(heading.row);

    details_ = new QWidget(this);
    auto* rows = new QVBoxLayout(details_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    camera_ = new DevicePicker(settings, keys::webcamDeviceID, rt::defaultCamera, details_);
    camera_->setObjectName(QStringLiteral("camera.device"));
    rows->addWidget(formRow(rt::camera, camera_, details_));

    size_ = new ui::SegmentedPicker(details_);
    size_->setObjectName(QStringLiteral("camera.size"));
    for (WebcamSize s : allCases<WebcamSize>())
        size_->addSegment({ rt::webcamSizeName(s), std::nullopt, {} });
    bindSetting(settings, keys::webcamSize, size_, "currentIndex", choiceIndexConversion<WebcamSize>(keys::webcamSize));
    size_->setMinimumWidth(200);
    rows->addWidget(formRow(rt::webcamSizeLabel, size_, details_));

    auto* position = new QWidget(details_);
    auto* positionRow = new QHBoxLayout(position);
    positionRow->setContentsMargins(0, 0, 0, 0);
    positionRow->addWidget(new ui::ToneLabel(rt::position, ui::Tone::primary, ui::fonts::callout(), position));
    positionRow->addStretch(1);
    // Indexed by caseIndex(corner), so the icons must follow the order of WebcamCorner; corners_
    // has the same four places.
    const ui::Icon cornerIcons[4] = { ui::Icon::arrowUpLeftSquare, ui::Icon::arrowUpRightSquare,
        ui::Icon::arrowDownLeftSquare, ui::Icon::arrowDownRightSquare };
    for (WebcamCorner corner : allCases<WebcamCorner>()) {
        const auto i = caseIndex(corner);
        auto* button = new ui::SymbolButton(cornerIcons[i], ui::fonts::symbolSize(ui::fonts::title3()),
            ui::Tone::secondary, position);
        button->setCheckable(true);
        button->setAccessibleName(rt::cornerName(corner));
        button->setToolTip(rt::cornerName(corner));
        corners_[i] = button;
        positionRow->addWidget(button);
        // The corner buttons have no binding. A click writes the setting, and the changed signal
        // then leads to refresh(), which checks the button of the stored corner and unchecks the
        // others.
        connect(button, &QAbstractButton::clicked, this,
            [this, corner] { services_.settings->set(keys::webcamCorner, rawValue(corner)); });
    }
    rows->addWidget(position);

    mirror_ = new QCheckBox(rt::mirror, details_);
    mirror_->setObjectName(QStringLiteral("camera.mirror"));
    bindSetting(settings, keys::webcamMirror, mirror_, "checked");
    rows->addWidget(mirror_);
    details_->hide();
    column->addWidget(details_);

    // Lists the cameras before asking for access, and does so whichever control wrote the setting.
    whenTurnedOn(settings, keys::webcamEnabled, this, [this, permissions] {
        listCameras();
        detach(permissions->requestCamera()); // refused: the option stays on
    });
    // The corner is included because its buttons are drawn by refresh(); size and mirroring follow
    // their bindings.
    connect(&settings, &SettingsStore::changed, this, [this](const QString& key) {
        if (key == keys::webcamEnabled || key == keys::webcamCorner)
            refresh();
    });
    connect(services_.recorder, &RecorderViewModel::stateChanged, this, &CameraTab::refresh);
    refresh();
}

void CameraTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (services_.settings->boolValue(keys::webcamEnabled))
        listCameras();
}

// Reads the cameras at once, unlike the microphones, and fills the picker directly, so no signal
// is needed.
void CameraTab::listCameras()
{
    // The services may come without a camera function, and calling an empty std::function would
    // throw. The picker then keeps the list it has.
    if (!services_.cameras)
        return;
    std::vector<DevicePicker::Device> devices;
    for (const CameraService::Device& d : services_.cameras())
        devices.push_back({ QString::fromStdString(d.id), QString::fromStdString(d.name) });
    camera_->setDevices(devices);
}

void CameraTab::refresh()
{
    const SettingsStore& settings = *services_.settings;
    // Disables the whole tab, including the heading's switch, so the webcam cannot be turned on or
    // off here unless the recorder is idle.
    setEnabled(services_.recorder->state().is(RecorderState::Kind::idle));
    ui::reveal::setShown(details_, settings.boolValue(keys::webcamEnabled), ui::motion::bouncy);
    const WebcamCorner chosen = settings.choice<WebcamCorner>(keys::webcamCorner);
    for (WebcamCorner corner : allCases<WebcamCorner>()) {
        // The cast is valid because the constructor stores nothing but SymbolButtons in corners_.
        // It is needed for setTone(), which QAbstractButton lacks.
        auto* button = static_cast<ui::SymbolButton*>(corners_[caseIndex(corner)]);
        button->setChecked(corner == chosen);
        button->setTone(corner == chosen ? ui::Tone::accent : ui::Tone::secondary);
    }
}

} // namespace bastovin::setup
