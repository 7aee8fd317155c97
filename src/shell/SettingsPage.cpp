/*
 * Builds the settings page as one scrolling column of sections and keeps it in step with the
 * settings store, the permissions, the save folder and the hot key problems. Most controls are
 * bound straight to a store key through bindSetting and need no further code. What depends on
 * several values, or on something outside the store, is kept in member pointers that the build
 * methods fill and the render and refresh methods update. The constructor therefore builds first,
 * connects the signals next and renders last. Folder choice goes through a replaceable function in
 * the environment, which may answer long after it was called.
 */
#include "shell/SettingsPage.h"

#include "library/RecordingsViewModel.h"
#include "model/RecordingChoices.h"
#include "model/SaveFolder.h"
#include "model/SettingBinding.h"
#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"
#include "shell/AppModel.h"
#include "shell/BitrateEstimate.h"
#include "shell/HotKeyChoices.h"
#include "shell/SettingsRows.h"
#include "shell/SettingsTexts.h"
#include "shell/UpdateManager.h"
#include "shell/UpdateSection.h"
#include "ui/Fonts.h"
#include "ui/PlainText.h"
#include "ui/PageTitle.h"
#include "ui/SegmentedPicker.h"
#include "ui/SmallButton.h"
#include "ui/SymbolView.h"
#include "ui/ToggleSwitch.h"
#include "ui/ToneLabel.h"
#include "workflow/Detach.h"
#include "workflow/PermissionService.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace bastovin::shell {

namespace texts = settingstexts;

namespace {

// A number in the user's locale with one fraction digit when it has one: "8", "12.5".
class RateField : public QDoubleSpinBox {
public:
    using QDoubleSpinBox::QDoubleSpinBox;

protected:
    // Formats with the field's own number of decimals, then drops a fraction that is just one
    // zero. With one decimal, 8 becomes "8.0" and then "8", while 12.5 ends in ".5" and stays. The
    // separator and the zero come from the locale, so "8,0" is shortened as well.
    QString textFromValue(double value) const override
    {
        QLocale shown = locale();
        // Without this option a locale that groups digits would show 1000 as "1,000", although the
        // spin box is not set to show group separators.
        if (!isGroupSeparatorShown())
            shown.setNumberOptions(shown.numberOptions() | QLocale::OmitGroupSeparator);
        QString text = shown.toString(value, 'f', decimals());
        const QString noFraction = shown.decimalPoint() + shown.zeroDigit();
        if (text.endsWith(noFraction))
            text.chop(noFraction.size());
        return text;
    }
};

constexpr int contentWidth = 620;
// The width in pixels at which refreshFolder shortens the shown path.
constexpr int folderPathWidth = 300;

// Makes a switch whose checked state and store key follow each other. The key also gives the
// object name, after "settings.". The switch has no parent yet, so the caller has to place it in a
// row that takes it over.
ui::ToggleSwitch* toggle(SettingsStore& store, QLatin1StringView key, const QString& text)
{
    auto* control = new ui::ToggleSwitch(text);
    control->setObjectName(QStringLiteral("settings.") + QString(key));
    control->setAccessibleName(text);
    bindSetting(store, key, control, "checked");
    return control;
}

// Makes a picker for the enum E, stored under the key. The binding works with the segment's index,
// so the labels have to be in the order in which choiceIndexConversion numbers the choices; a
// label out of place would store a different choice from the one it names.
template <typename E> ui::SegmentedPicker* picker(
    SettingsStore& store, QLatin1StringView key, const QString& name, const QList<QString>& labels)
{
    auto* control = new ui::SegmentedPicker;
    control->setObjectName(QStringLiteral("settings.") + QString(key));
    control->setAccessibleName(name);
    QList<ui::SegmentedPicker::Segment> segments;
    for (const QString& label : labels)
        segments.append({ label, {}, {} });
    // The segments go in before the binding, so the stored index has a segment to select.
    control->setSegments(segments);
    bindSetting(store, key, control, "currentIndex", choiceIndexConversion<E>(key));
    return control;
}

// A picker above the texts that belong to it, shown together.
QWidget* stacked(QWidget* top, std::initializer_list<QWidget*> below)
{
    auto* group = new QWidget;
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(top);
    for (QWidget* widget : below)
        layout->addWidget(widget);
    return group;
}

// The coroutine keeps its own QPointer, so a service that is gone before the request starts turns
// the call into nothing. The check is made once, before the await. The next three coroutines use
// the same pattern.
QCoro::Task<> askMicrophone(QPointer<PermissionService> service)
{
    if (service)
        co_await service->requestMicrophone();
}

QCoro::Task<> askForScreen(QPointer<PermissionService> service)
{
    if (service)
        co_await service->requestScreenAccess();
}

QCoro::Task<> askCamera(QPointer<PermissionService> service)
{
    if (service)
        co_await service->requestCamera();
}

// Started with detach after a new folder is chosen, so the page does not wait for the reload.
QCoro::Task<> reloadLibrary(QPointer<RecordingsViewModel> recordings)
{
    if (recordings)
        co_await recordings->reload();
}

// One permission: its symbol, its name over "status · reason", and its buttons.
class PermissionRowView : public QWidget {
public:
    PermissionRowView(PermissionRow::Kind kind, PermissionService& service, QWidget* parent)
        : QWidget(parent)
    {
        // The names are looked up by the number of the kind, so they must stay in the order of
        // PermissionRow::Kind, and a new kind needs a name here. They form the object names, such
        // as "permissions.microphone.request".
        static const char* const names[] = { "screen", "microphone", "camera", "inputMonitoring" };
        const QString id = QStringLiteral("permissions.") + QLatin1String(names[int(kind)]);
        setObjectName(id);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        // The symbol and the empty texts are placeholders until display fills the row for the
        // first time.
        symbol_ = new ui::SymbolView(ui::Icon::checkmarkSealFill, 18, ui::Tone::green, this);
        layout->addWidget(symbol_, 0, Qt::AlignVCenter);
        auto* textColumn = new QVBoxLayout;
        textColumn->setSpacing(1);
        name_ = new QLabel(this);
        name_->setFont(ui::fonts::body());
        caption_ = new ui::ToneLabel({}, ui::Tone::secondary, ui::fonts::caption(), this);
        caption_->setObjectName(id + QStringLiteral(".caption"));
        caption_->setWordWrap(true);
        textColumn->addWidget(name_);
        textColumn->addWidget(caption_);
        layout->addLayout(textColumn, 1);
        // The three buttons are made once and stay for the life of the row; display shows the ones
        // that the current status calls for.
        request_ = button(texts::request, id + QStringLiteral(".request"), layout);
        openSettings_ = button(texts::openSettings, id + QStringLiteral(".openSettings"), layout);
        relaunch_ = button(texts::relaunch, id + QStringLiteral(".relaunch"), layout);

        // The handlers hold the service weakly, so a click after it has gone does nothing.
        QPointer<PermissionService> target(&service);
        connect(request_, &QPushButton::clicked, this, [kind, target] {
            if (!target)
                return;
            switch (kind) {
            case PermissionRow::Kind::screen:
                detach(askForScreen(target));
                break;
            case PermissionRow::Kind::microphone:
                detach(askMicrophone(target));
                break;
            case PermissionRow::Kind::camera:
                detach(askCamera(target));
                break;
            case PermissionRow::Kind::inputMonitoring:
                // Input monitoring is never asked for here: reading it again is the request.
                target->refresh();
                break;
            }
        });
        // This handler captures the row itself and reads link_ at the time of the click, so it
        // opens the settings link of the latest display call.
        connect(openSettings_, &QPushButton::clicked, this, [this, target] {
            if (target)
                target->openSettings(link_);
        });
        connect(relaunch_, &QPushButton::clicked, this, [target] {
            if (target)
                target->relaunch();
        });
    }

    // Puts one computed row on the screen. It can be called again and again, since it overwrites
    // each value that the call before it set and creates nothing.
    void display(const PermissionRow& row)
    {
        // There are two looks for the symbol: a green seal when allowed, and an orange triangle
        // for whatever else the row reports.
        const bool allowed = row.look == PermissionRow::Look::allowed;
        symbol_->setIcon(allowed ? ui::Icon::checkmarkSealFill : ui::Icon::exclamationmarkTriangleFill);
        symbol_->setTone(allowed ? ui::Tone::green : ui::Tone::orange);
        name_->setText(row.name);
        caption_->setText(row.caption);
        setAccessibleName(row.name);
        setAccessibleDescription(row.caption);
        link_ = row.settingsLink;
        // The buttons are bit flags, so a row can ask for none, one or several of them at once.
        request_->setVisible(row.buttons & PermissionRow::request);
        openSettings_->setVisible(row.buttons & PermissionRow::openSettings);
        relaunch_->setVisible(row.buttons & PermissionRow::relaunch);
        // The same button texts appear in several rows; the description tells a screen reader
        // which permission a button belongs to.
        request_->setAccessibleDescription(row.name);
        openSettings_->setAccessibleDescription(row.name);
        relaunch_->setAccessibleDescription(row.name);
    }

private:
    // Adds a button at the end of the row's layout, so the order of the calls is the order on
    // screen. The row is its parent and owns it.
    QPushButton* button(const QString& text, const QString& id, QHBoxLayout* layout)
    {
        auto* control = new ui::SmallButton(text, this);
        control->setObjectName(id);
        control->setAccessibleName(text);
        layout->addWidget(control, 0, Qt::AlignVCenter);
        return control;
    }

    ui::SymbolView* symbol_;
    QLabel* name_;
    ui::ToneLabel* caption_;
    QPushButton* request_;
    QPushButton* openSettings_;
    QPushButton* relaunch_;
    QString link_;
};

} // namespace

// Sets just the folder dialog; the other members keep the defaults of the Environment type. The
// constructor replaces the version when there is an update manager.
SettingsPage::Environment SettingsPage::Environment::standard()
{
    Environment environment;
    environment.chooseFolder = [](QWidget* parent, const QString& current, std::function<void(const QString&)> chosen) {
        // Window-modal and asynchronous: no nested event loop in the shell.
        auto* dialog = new QFileDialog(parent ? parent->window() : nullptr, texts::chooseMessage, current);
        // Nothing here keeps a pointer to the dialog: it deletes itself once it closes, whether a
        // folder was chosen or not.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        dialog->setLabelText(QFileDialog::Accept, texts::chooseConfirm);
        dialog->setWindowModality(Qt::WindowModal);
        // Cancelling does not emit fileSelected, so the callback is then not called at all. The
        // dialog is also the context of the connection, which ends together with it.
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen](const QString& folder) {
            if (!folder.isEmpty())
                chosen(folder);
        });
        dialog->open();
    };
    return environment;
}

// The order in the body matters. The version is settled before the update and about sections read
// it, and the sections are built before the refresh and render calls at the end, which use the
// widget pointers without checking them. The update manager may be null.
SettingsPage::SettingsPage(AppModel& model, UpdateManager* updates, Environment environment, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , updates_(updates)
    , environment_(std::move(environment))
{
    // One version everywhere: the update checker's when there is one.
    if (updates_)
        environment_.version = AppVersion { updates_->appVersion(), updates_->appBuild() };
    setAccessibleName(texts::title);
    // The title goes in the window's toolbar, as for every page.
    new ui::PageTitle(texts::title, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("settings.scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    auto* canvas = new QWidget;
    canvas->setAutoFillBackground(false);
    auto* centring = new QHBoxLayout(canvas);
    centring->setContentsMargins(24, 22, 24, 28);
    auto* column = new QWidget(canvas);
    column->setMaximumWidth(contentWidth);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(22);
    centring->addStretch(1);
    // The column takes nearly all the width up to its maximum, and what is left goes to the two
    // stretches in equal parts. On a canvas 1000 wide the margins leave 952; the column stops at
    // 620 and about 166 stays free on each side.
    centring->addWidget(column, 100);
    centring->addStretch(1);

    layout->addWidget(buildOutput());
    layout->addWidget(buildRecording());
    layout->addWidget(buildShortcuts());
    layout->addWidget(buildAfterRecording());
    layout->addWidget(buildPermissions());
    auto* updateSection = new UpdateSection(updates_, environment_.version);
    updateSection->setObjectName(QStringLiteral("settings.updates"));
    layout->addWidget(updateSection);
    layout->addWidget(buildAbout());
    layout->addStretch(1);
    // The canvas has its layout and contents by now, which setWidget needs in order to show them,
    // and from here the scroll area owns it.
    scroll->setWidget(canvas);
    scroll->viewport()->setAutoFillBackground(false);

    SettingsStore& store = model_.settings();
    // Bound controls follow the store by themselves; this handles what is derived from it. Each
    // key is matched to the one render method whose result depends on it, and other keys are
    // ignored. A setting newly used by a render method has to be added here, or the page shows an
    // old result until something else renders it.
    connect(&store, &SettingsStore::changed, this, [this](const QString& key) {
        if (key == bastovin::keys::bitratePreset || key == bastovin::keys::customBitrateMbps || key == bastovin::keys::qualityPreset
            || key == bastovin::keys::frameRate || key == bastovin::keys::videoCodec)
            renderBitrate();
        else if (key == bastovin::keys::hotKeyEnabled || key == bastovin::keys::quickHotKeyEnabled || key == bastovin::keys::quickHotKey)
            renderHotKeys();
        else if (key == bastovin::keys::micEnabled || key == bastovin::keys::webcamEnabled || key == bastovin::keys::showKeystrokes)
            renderPermissions();
    });
    // A hot key problem is held by the model and not by the store, so it has signals of its own.
    connect(&model_, &AppModel::hotKeyProblemChanged, this, &SettingsPage::renderHotKeys);
    connect(&model_, &AppModel::quickHotKeyProblemChanged, this, &SettingsPage::renderHotKeys);
    PermissionService& permissions = model_.permissions();
    // A change in one permission renders the whole list again, since the rows are computed
    // together.
    connect(&permissions, &PermissionService::screenGrantedChanged, this, &SettingsPage::renderPermissions);
    connect(&permissions, &PermissionService::captureDeniedChanged, this, &SettingsPage::renderPermissions);
    connect(&permissions, &PermissionService::cameraStatusChanged, this, &SettingsPage::renderPermissions);
    connect(&permissions, &PermissionService::micStatusChanged, this, &SettingsPage::renderPermissions);
    connect(&permissions, &PermissionService::inputMonitoringGrantedChanged, this, &SettingsPage::renderPermissions);

    // The signals report later changes; these calls show the state as it is now.
    refreshFolder();
    renderBitrate();
    renderHotKeys();
    renderPermissions();
}

// Creates the folder, codec and bitrate rows, and with them the widgets that refreshFolder and
// renderBitrate update: the path, the reset button, the warning, the custom rate row and the
// estimate. Those start without their final text or visibility, so both methods have to run after
// this one.
QWidget* SettingsPage::buildOutput()
{
    SettingsStore& store = model_.settings();
    auto* section = new SettingsSection(texts::output);
    section->setObjectName(QStringLiteral("settings.output"));

    // The folder: its path, Choose… and Reset, and the warning when it cannot be used.
    auto* folderControls = new QWidget;
    auto* folderLayout = new QHBoxLayout(folderControls);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    folderLayout->setSpacing(8);
    folderPath_ = new ui::ToneLabel({}, ui::Tone::secondary, ui::fonts::body(), folderControls);
    folderPath_->setObjectName(QStringLiteral("settings.folderPath"));
    folderPath_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    folderLayout->addWidget(folderPath_, 1);
    auto* choose = new QPushButton(texts::choose, folderControls);
    choose->setObjectName(QStringLiteral("settings.chooseFolder"));
    choose->setAccessibleName(texts::choose);
    choose->setAccessibleDescription(texts::chooseMessage);
    folderLayout->addWidget(choose);
    resetFolder_ = new QPushButton(texts::reset, folderControls);
    resetFolder_->setObjectName(QStringLiteral("settings.resetFolder"));
    resetFolder_->setAccessibleName(texts::reset);
    folderLayout->addWidget(resetFolder_);
    connect(choose, &QPushButton::clicked, this, &SettingsPage::chooseFolder);
    connect(resetFolder_, &QPushButton::clicked, this, &SettingsPage::resetFolder);
    // Empty here; refreshFolder sets its text and hides it when there is nothing to warn about.
    folderWarning_ = new SymbolNote(ui::Icon::exclamationmarkTriangleFill, ui::Tone::orange);
    folderWarning_->setObjectName(QStringLiteral("settings.folderWarning"));
    auto* folderRow = new QWidget;
    auto* folderRowLayout = new QVBoxLayout(folderRow);
    folderRowLayout->setContentsMargins(0, 0, 0, 0);
    folderRowLayout->setSpacing(8);
    auto* folderLine = new QHBoxLayout;
    auto* folderName = new QLabel(texts::saveFolder, folderRow);
    folderName->setFont(ui::fonts::body());
    folderLine->addWidget(folderName);
    folderLine->addWidget(folderControls, 1);
    folderRowLayout->addLayout(folderLine);
    folderRowLayout->addWidget(folderWarning_);
    section->addRow(folderRow);

    auto* codec = new QComboBox;
    codec->setObjectName(QStringLiteral("settings.videoCodec"));
    // The binding stores the choice by index, so these items must be in the order in which the
    // conversion numbers VideoCodec.
    codec->addItems({ texts::codecH264, texts::codecHevc });
    bindSetting(store, bastovin::keys::videoCodec, codec, "currentIndex", choiceIndexConversion<VideoCodec>(bastovin::keys::videoCodec));
    section->addLabeledRow(texts::videoCodec, codec);

    ui::SegmentedPicker* bitrate = picker<BitratePreset>(store, bastovin::keys::bitratePreset, texts::bitrate,
        { texts::bitrateLow, texts::bitrateMedium, texts::bitrateHigh, texts::bitrateCustom });
    bitrate->setFixedWidth(300);
    section->addLabeledRow(texts::bitrate, bitrate);

    // The custom rate: a slider in half steps and a number field, both on the same key.
    auto* custom = new QWidget;
    auto* customLayout = new QHBoxLayout(custom);
    customLayout->setContentsMargins(0, 0, 0, 0);
    customLayout->setSpacing(8);
    auto* slider = new QSlider(Qt::Horizontal, custom);
    slider->setObjectName(QStringLiteral("settings.customBitrateSlider"));
    slider->setAccessibleName(texts::customBitrate);
    // QSlider works in whole numbers, so one step stands for half a Mbps: 2 to 200 is 1 to 100
    // Mbps.
    slider->setRange(2, 200);
    slider->setFixedWidth(180);
    bindSetting(store, bastovin::keys::customBitrateMbps, slider, "value",
        { [](const QJsonValue& setting) {
             const double mbps = setting.toDouble();
             // A stored 12.5 puts the slider at 25, and 25 is written back as 12.5. A rate of 250
             // is held at 100 and shown at the slider's end, 200. A value in between is rounded,
             // so 12.3 gives 24.6 and then 25. A number that is not finite falls back to 16, which
             // is 8 Mbps.
             return QVariant(std::isfinite(mbps) ? int(std::lround(std::clamp(mbps, 1.0, 100.0) * 2)) : 16);
         },
            [](const QVariant& property) { return QJsonValue(property.toInt() / 2.0); } });
    auto* field = new RateField(custom);
    field->setObjectName(QStringLiteral("settings.customBitrateField"));
    field->setAccessibleName(texts::mbps);
    field->setDecimals(1);
    // Wider than the slider on purpose of the range alone: a rate such as 250 can be typed and
    // shown here, while the slider stands at its end.
    field->setRange(0, 100000);
    field->setButtonSymbols(QAbstractSpinBox::NoButtons);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The value is reported when editing ends and not at each key, so typing 125 does not store 1
    // and 12 on the way.
    field->setKeyboardTracking(false);
    field->setFixedWidth(56);
    bindSetting(store, bastovin::keys::customBitrateMbps, field, "value");
    customLayout->addWidget(slider);
    customLayout->addWidget(field);
    customLayout->addWidget(new ui::ToneLabel(texts::mbps, ui::Tone::secondary, ui::fonts::body(), custom));
    // The whole row is kept, so renderBitrate can hide the label together with the slider and the
    // field.
    customRow_ = section->addLabeledRow(texts::customBitrate, custom);
    customRow_->setObjectName(QStringLiteral("settings.customBitrateRow"));

    estimate_ = new ui::ToneLabel({}, ui::Tone::secondary, ui::fonts::caption());
    estimate_->setObjectName(QStringLiteral("settings.estimate"));
    auto* note = new ui::ToneLabel(texts::audioNote, ui::Tone::secondary, ui::fonts::caption());
    note->setWordWrap(true);
    section->addRow(stacked(estimate_, { note }));
    return section;
}

// These switches live entirely through their bindings, so the page keeps no pointer to them and
// has nothing to render.
QWidget* SettingsPage::buildRecording()
{
    SettingsStore& store = model_.settings();
    auto* section = new SettingsSection(texts::recording);
    section->addRow(toggle(store, bastovin::keys::countdownEnabled, texts::countdown));
    section->addRow(toggle(store, bastovin::keys::hideCursor, texts::hideCursor));
    return section;
}

// Builds two groups of the same form, each a switch followed by a row with the picker and its
// notes. renderHotKeys shows that row while the switch is on, and fills in the problem reported by
// the model.
QWidget* SettingsPage::buildShortcuts()
{
    SettingsStore& store = model_.settings();
    auto* section = new SettingsSection(texts::shortcuts);
    section->setObjectName(QStringLiteral("settings.shortcuts"));

    section->addRow(toggle(store, bastovin::keys::hotKeyEnabled, texts::hotKeyEnabled));
    QList<QString> labels;
    // The labels are taken from allCases, so they follow the enum without a second list to
    // maintain, and their order has to match the index conversion in picker.
    for (HotKeyChoice choice : allCases<HotKeyChoice>())
        labels.append(hotKeyLabel(choice));
    ui::SegmentedPicker* hotKey
        = picker<HotKeyChoice>(store, bastovin::keys::hotKeyChoice, texts::hotKey, labels);
    hotKeyProblem_ = new SymbolNote(ui::Icon::exclamationmarkTriangleFill, ui::Tone::orange);
    hotKeyProblem_->setObjectName(QStringLiteral("settings.hotKeyProblem"));
    // The note sits in the same row as the picker, so hiding the row hides both.
    hotKeyPicker_ = section->addRow(stacked(hotKey, { hotKeyProblem_ }));

    section->addRow(toggle(store, bastovin::keys::quickHotKeyEnabled, texts::quickHotKeyEnabled));
    QList<QString> quickLabels;
    for (QuickHotKeyChoice choice : allCases<QuickHotKeyChoice>())
        quickLabels.append(hotKeyLabel(choice));
    ui::SegmentedPicker* quickHotKey = picker<QuickHotKeyChoice>(
        store, bastovin::keys::quickHotKey, texts::quickHotKey, quickLabels);
    quickHotKeyProblem_ = new SymbolNote(ui::Icon::exclamationmarkTriangleFill, ui::Tone::orange);
    quickHotKeyProblem_->setObjectName(QStringLiteral("settings.quickHotKeyProblem"));
    // Unlike the problem notes, this one has a fixed text; just its visibility changes.
    hardReloadNote_ = new SymbolNote(ui::Icon::infoCircle, ui::Tone::secondary, texts::hardReloadNote);
    hardReloadNote_->setObjectName(QStringLiteral("settings.hardReloadNote"));
    quickHotKeyPicker_ = section->addRow(stacked(quickHotKey, { quickHotKeyProblem_, hardReloadNote_ }));

    section->addRow(toggle(store, bastovin::keys::floatingControls, texts::floatingControls));
    section->addRow(toggle(store, bastovin::keys::showMenuBarItem, texts::showTrayItem));
    return section;
}

QWidget* SettingsPage::buildAfterRecording()
{
    SettingsStore& store = model_.settings();
    auto* section = new SettingsSection(texts::afterRecording);
    section->addRow(toggle(store, bastovin::keys::copyToClipboard, texts::copyToClipboard));
    section->addRow(toggle(store, bastovin::keys::notifyOnFinish, texts::notifyOnFinish));
    section->addRow(toggle(store, bastovin::keys::switchToSpace, texts::switchToWorkspace));
    return section;
}

// Makes one view for each permission and a button that reads them all again. The views stay empty
// until renderPermissions runs.
QWidget* SettingsPage::buildPermissions()
{
    auto* section = new SettingsSection(texts::permissions);
    section->setObjectName(QStringLiteral("settings.permissions"));
    // renderPermissions pairs rows and views by position, so this order has to be the one in which
    // permissionRows returns them.
    for (auto kind : { PermissionRow::Kind::screen, PermissionRow::Kind::microphone, PermissionRow::Kind::camera,
             PermissionRow::Kind::inputMonitoring }) {
        auto* view = new PermissionRowView(kind, model_.permissions(), nullptr);
        section->addRow(view);
        // PermissionRowView is local to this source file, so the page stores a function that
        // updates the view instead of the view's type. The captured pointer is plain and relies on
        // the view staying in its section as long as the page uses it.
        permissionViews_.push_back([view](const PermissionRow& row) { view->display(row); });
    }
    auto* recheck = new QPushButton(texts::recheck);
    recheck->setObjectName(QStringLiteral("permissions.recheck"));
    recheck->setAccessibleName(texts::recheck);
    // The permission service is the context as well as the target, so the connection ends when the
    // service is destroyed.
    connect(recheck, &QPushButton::clicked, &model_.permissions(),
        [permissions = &model_.permissions()] { permissions->refresh(PermissionService::Scope::everything); });
    auto* recheckRow = new QWidget;
    auto* recheckLayout = new QHBoxLayout(recheckRow);
    recheckLayout->setContentsMargins(0, 0, 0, 0);
    recheckLayout->addStretch(1);
    recheckLayout->addWidget(recheck);
    section->addRow(recheckRow);
    return section;
}

// The version is written once, while the page is built; a later change to environment_ would not
// show.
QWidget* SettingsPage::buildAbout()
{
    auto* section = new SettingsSection(texts::about);
    auto* about = new QWidget;
    auto* layout = new QVBoxLayout(about);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* nameLine = new QHBoxLayout;
    auto* name = new QLabel(texts::appName, about);
    name->setFont(ui::fonts::headline());
    auto* version = new ui::ToneLabel(texts::versionAndBuild(environment_.version.version, environment_.version.build),
        ui::Tone::secondary, ui::fonts::body(), about);
    version->setObjectName(QStringLiteral("about.version"));
    // Lets the user select the version and copy it.
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    nameLine->addWidget(name);
    nameLine->addStretch(1);
    nameLine->addWidget(version);
    layout->addLayout(nameLine);
    auto* description = new ui::ToneLabel(texts::aboutText, ui::Tone::secondary, ui::fonts::callout(), about);
    description->setWordWrap(true);
    layout->addWidget(description);
    about->setAccessibleName(texts::appName);
    section->addRow(about);
    return section;
}

// Permissions and folders can change outside the application, so they are read again when the page
// is shown. A spontaneous event comes from the window system, for example when a minimised window
// is restored, and does not trigger this.
void SettingsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        loadFolderState();
}

// Refreshes the permissions as well as the folder, in spite of its name.
void SettingsPage::loadFolderState()
{
    model_.permissions().refresh(PermissionService::Scope::everything);
    refreshFolder();
}

// Shows the folder's path, the reset button and the warning as they stand. It runs after each
// change of folder made on this page and each time the page is shown by the application.
void SettingsPage::refreshFolder()
{
    SaveFolder& folder = model_.saveFolder();
    const QString path = folder.displayPath();
    // Cutting in the middle keeps the start of a long path and its last folder readable. The
    // tooltip and the accessible name carry the full path.
    folderPath_->setText(folderPath_->fontMetrics().elidedText(path, Qt::ElideMiddle, folderPathWidth));
    folderPath_->setToolTip(ui::plainToolTip(path));
    folderPath_->setAccessibleName(path);
    resetFolder_->setVisible(folder.isCustom());
    // Resolving only so that the warning describes the folder now in use.
    folder.resolve();
    // Read after resolve, which brings the warning up to date; the other way round it would
    // describe the result of an earlier call.
    const std::optional<QString> warning = folder.lastWarning();
    folderWarning_->setText(warning.value_or(QString()));
    folderWarning_->setVisible(warning.has_value());
}

// Does nothing when the environment has no way to choose a folder. Otherwise it returns as soon as
// the chooser is open, and the rest happens in the callback.
void SettingsPage::chooseFolder()
{
    if (!environment_.chooseFolder)
        return;
    QPointer<SettingsPage> self(this);
    // Where the recordings go now: the chosen folder, or the default one when that is unusable.
    SaveFolder& folder = model_.saveFolder();
    const QString current = folder.resolve().value_or(folder.defaultFolder());
    // The page can be gone by the time an answer comes, so the callback holds it weakly and checks
    // before touching it.
    environment_.chooseFolder(this, current, [self](const QString& chosen) {
        if (!self)
            return;
        // The folder is set first, because refreshFolder reads it back for the path and the
        // warning.
        self->model_.saveFolder().set(chosen);
        self->refreshFolder();
        detach(reloadLibrary(&self->model_.recordings()));
    });
}

void SettingsPage::resetFolder()
{
    model_.saveFolder().reset();
    refreshFolder();
}

// Shows the custom rate row just for the custom preset, and works out the estimate from the
// recording options as stored now.
void SettingsPage::renderBitrate()
{
    const SettingsStore& store = model_.settings();
    customRow_->setVisible(store.choice<BitratePreset>(bastovin::keys::bitratePreset) == BitratePreset::custom);
    estimate_->setText(bitrateEstimateText(RecordingOptions::load(store)));
}

// Brings both shortcut groups in line with the store and the model. It is safe to run for a change
// in either group, since it sets each value afresh.
void SettingsPage::renderHotKeys()
{
    const SettingsStore& store = model_.settings();
    hotKeyPicker_->setVisible(store.boolValue(bastovin::keys::hotKeyEnabled));
    const std::optional<QString>& problem = model_.hotKeyProblem();
    // Without a problem the text is emptied and the note hidden, so an old message cannot linger.
    hotKeyProblem_->setText(problem.value_or(QString()));
    hotKeyProblem_->setVisible(problem.has_value());

    quickHotKeyPicker_->setVisible(store.boolValue(bastovin::keys::quickHotKeyEnabled));
    const std::optional<QString>& quickProblem = model_.quickHotKeyProblem();
    quickHotKeyProblem_->setText(quickProblem.value_or(QString()));
    quickHotKeyProblem_->setVisible(quickProblem.has_value());
    // The note is about Ctrl+Shift+R, so it needs that choice, and it gives way while a problem is
    // shown for the same shortcut.
    hardReloadNote_->setVisible(!quickProblem
        && store.choice<QuickHotKeyChoice>(bastovin::keys::quickHotKey) == QuickHotKeyChoice::ctrlShiftR);
}

// Computes the rows again from the permissions and the settings, then hands each to the view in
// the same position.
void SettingsPage::renderPermissions()
{
    const std::vector<PermissionRow> rows
        = permissionRows(model_.permissions(), model_.settings(), environment_.hasSettingsPanel);
    // Stops at the shorter of the two lists, so a difference in length cannot read past the end of
    // either.
    for (std::size_t i = 0; i < rows.size() && i < permissionViews_.size(); ++i)
        permissionViews_[i](rows[i]);
}

} // namespace bastovin::shell
