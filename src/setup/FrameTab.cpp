/*
 * Builds the controls for the frame's style and ties them to the settings store, which holds the
 * state they share. A handler writes its key, and the store's anyChanged signal runs refresh(),
 * which sets swatches, sliders and rows from the stored values, so an applied preset shows up the
 * same way as a moved slider. The main switch and the title bar picker are tied to their keys
 * through bindSetting instead. The presets live in presets_, loaded before the widgets are built;
 * saving or deleting one writes the whole list back, and the menu is rebuilt from it at each
 * opening.
 */
#include "setup/FrameTab.h"

#include "model/BackgroundImageStore.h"
#include "model/HexColor.h"
#include "model/SettingBinding.h"
#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"
#include "platform/desktop/DesktopPicture.h"
#include "setup/OptionRows.h"
#include "setup/RecordStepTexts.h"
#include "ui/ColorWell.h"
#include "ui/DoubleSlider.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/KitAccessibility.h"
#include "ui/MenuText.h"
#include "ui/Reveal.h"
#include "ui/SegmentedPicker.h"
#include "ui/SmallButton.h"
#include "ui/Swatch.h"
#include "ui/SymbolView.h"
#include "ui/Theme.h"
#include "ui/ToggleSwitch.h"
#include "ui/ToneLabel.h"
#include "workflow/Detach.h"

#include <QAccessible>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace bastovin::setup {

namespace {

namespace rt = recordtexts;

// "Save style preset": the message, the name field and Save (the default) and Cancel.
class SavePresetDialog : public QDialog {
public:
    // The buttons' roles decide the outcome: AcceptRole leads to accept() and RejectRole to
    // reject(). As the default button, Save also answers Enter in the name field. An empty name is
    // not stopped here; savePreset() drops it.
    explicit SavePresetDialog(QWidget* parent)
        : QDialog(parent)
    {
        setWindowTitle(rt::saveStylePreset);
        auto* column = new QVBoxLayout(this);
        auto* title = new ui::ToneLabel(rt::saveStylePreset, ui::Tone::primary, ui::fonts::headline(), this);
        auto* message = new ui::ToneLabel(rt::saveStyleMessage, ui::Tone::secondary, ui::fonts::callout(), this);
        message->setWordWrap(true);
        name_ = new QLineEdit(this);
        name_->setPlaceholderText(rt::presetName);
        name_->setAccessibleName(rt::presetName);
        auto* buttons = new QDialogButtonBox(this);
        QPushButton* save = buttons->addButton(rt::save, QDialogButtonBox::AcceptRole);
        buttons->addButton(rt::cancel, QDialogButtonBox::RejectRole);
        save->setDefault(true);
        column->addWidget(title);
        column->addWidget(message);
        column->addWidget(name_);
        column->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }
    QString name() const { return name_->text(); }

private:
    QLineEdit* name_;
};

// Only spaces and tabs are taken off the ends; line breaks stay.
QString trimmedName(const QString& text)
{
    // Two indexes close in from both ends and what lies between them is kept. Two spaces, "Dark"
    // and one more space make 7 characters: from stops at 2, to at 6, and mid(2, 4) is "Dark". For
    // blanks only, the indexes meet and the result is empty.
    qsizetype from = 0, to = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (from < to && blank(text[from]))
        ++from;
    while (to > from && blank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

// The desktop's wallpaper, looked up without waiting on the main thread, then imported as
// "Use Wallpaper" asks; nothing when the tab went meanwhile.
QCoro::Task<> useWallpaper(QPointer<QWidget> tab, BackgroundImageStore* images, ImageChooser* chooser)
{
    // The tab may be destroyed during this wait, which is why it comes in as a QPointer by value
    // and is tested afterwards. The other two are plain pointers used after the wait, so they must
    // live at least as long as the tab.
    const std::optional<QString> path = co_await desktopPicturePath();
    if (tab)
        images->useDesktopPicture(path, *chooser);
}

} // namespace

// Members are initialized in the order they are declared, so services_ is filled before presets_
// reads the settings through it. The parameter has been moved from by then, so the body must use
// services_.
FrameTab::FrameTab(RecordStepServices services, QWidget* parent)
    : QWidget(parent)
    , services_(std::move(services))
    , pickColor_([this](const QColor& current, const QString& title) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(current, this, title);
        // A cancelled dialog returns an invalid colour, which becomes no value.
        return chosen.isValid() ? std::optional<QColor>(chosen) : std::nullopt;
    })
    , presets_(StylePreset::loadAll(*services_.settings))
{
    Q_ASSERT(services_.recorder && services_.settings);
    SettingsStore& settings = *services_.settings;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    const SwitchHeading heading = switchHeading(ui::Icon::sparkles, rt::beautifyFrame, this);
    heading.toggle->setObjectName(QStringLiteral("frame.enabled"));
    // The binding looks after the checked state, so refresh() doesn't set this switch.
    bindSetting(settings, keys::styleEnabled, heading.toggle, "checked");
    switch_ = heading.toggle;
    column->addWidget(heading.row);

    // Everything under the switch is a child of this widget, so refresh() can show or hide it as
    // one.
    details_ = new QWidget(this);
    auto* rows = new QVBoxLayout(details_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);

    presetsButton_ = new QToolButton(details_);
    presetsButton_->setObjectName(QStringLiteral("frame.presets"));
    presetsButton_->setText(rt::stylePresets);
    presetsButton_->setIcon(ui::icons::icon(ui::Icon::squareStack3dUp, ui::theme::accent(palette())));
    presetsButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    presetsButton_->setAutoRaise(true);
    presetsButton_->setPopupMode(QToolButton::InstantPopup);
    // The style puts a menu's arrow in the bottom corner; beside the text it reads as one label.
    presetsButton_->setStyleSheet(QStringLiteral(
        "QToolButton::menu-indicator { subcontrol-origin: padding; subcontrol-position: center right; }"));
    auto* menu = new QMenu(presetsButton_);
    presetsButton_->setMenu(menu);
    ui::accessibility::menuGiven(presetsButton_);
    // Filling the menu just before it shows means that a saved or deleted preset needs no menu
    // update of its own.
    connect(menu, &QMenu::aboutToShow, this, &FrameTab::buildPresetsMenu);
    rows->addWidget(presetsButton_, 0, Qt::AlignLeft);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    for (BackgroundPreset preset : allCases<BackgroundPreset>()) {
        // The index serves both as the slot in swatches_ and as the place in a grid of five
        // columns: 7 goes to row 1, column 2. The array has ten slots, so more presets need a
        // larger one.
        const int i = int(caseIndex(preset));
        auto* swatch = new ui::Swatch(preset, *services_.settings, services_.backgroundImages, details_);
        swatch->setToolTip(rt::backgroundName(preset));
        swatch->setAccessibleName(rt::backgroundAccessibleName(preset));
        swatch->setObjectName(QStringLiteral("frame.swatch.") + rawValue(preset));
        swatches_[std::size_t(i)] = swatch;
        grid->addWidget(swatch, i / 5, i % 5);
        // The preset is captured by value because the handler outlives the loop variable.
        connect(swatch, &QAbstractButton::clicked, this, [this, preset] { chooseSwatch(preset); });
    }
    // Equal stretch shares the spare width evenly between the five columns.
    for (int c = 0; c < 5; ++c)
        grid->setColumnStretch(c, 1);
    rows->addLayout(grid);

    imageRow_ = new QWidget(details_);
    auto* imageButtons = new QHBoxLayout(imageRow_);
    imageButtons->setContentsMargins(0, 0, 0, 0);
    auto* choose = new ui::SmallButton(rt::chooseImage, imageRow_);
    choose->setObjectName(QStringLiteral("frame.chooseImage"));
    auto* wallpaper = new ui::SmallButton(rt::useWallpaper, imageRow_);
    wallpaper->setObjectName(QStringLiteral("frame.useWallpaper"));
    imageButtons->addWidget(choose);
    imageButtons->addWidget(wallpaper);
    imageButtons->addStretch(1);
    rows->addWidget(imageRow_);
    connect(choose, &QPushButton::clicked, this, [this] {
        // Either service may be null, and the click then does nothing.
        if (services_.backgroundImages && services_.imageChooser)
            services_.backgroundImages->chooseImage(*services_.imageChooser);
    });
    connect(wallpaper, &QPushButton::clicked, this, [this] {
        // The pointer to this tab turns into the QPointer that useWallpaper() tests after its
        // wait.
        if (services_.backgroundImages && services_.imageChooser)
            detach(useWallpaper(this, services_.backgroundImages, services_.imageChooser));
    });

    colorRow_ = new QWidget(details_);
    auto* colours = new QHBoxLayout(colorRow_);
    colours->setContentsMargins(0, 0, 0, 0);
    // The two arrays run in parallel: i picks the key, its name and the slot in colorButtons_.
    // Slot 2 is left for the border's well, made with the border slider below.
    const QLatin1StringView colourKeys[2] = { keys::styleColorA, keys::styleColorB };
    const QString colourNames[2] = { rt::startColor, rt::endColor };
    for (int i = 0; i < 2; ++i) {
        colours->addWidget(new ui::ToneLabel(colourNames[i], ui::Tone::primary, ui::fonts::callout(), colorRow_));
        auto* well = new ui::ColorWell(settings, colourKeys[i], colourNames[i], colorRow_);
        colorButtons_[std::size_t(i)] = well;
        colours->addWidget(well);
        colours->addSpacing(10);
        connect(well, &QAbstractButton::clicked, this,
            [this, key = colourKeys[i], name = colourNames[i]] { pickColor(key, name); });
    }
    colours->addStretch(1);
    rows->addWidget(colorRow_);

    struct SliderSpec {
        FrameSlider which;
        QString label;
        QLatin1StringView key;
        double maximum;
    };
    // Each maximum is in the unit the setting is stored in. Shadow therefore ends at 1.0, and only
    // frameValueText() turns it into a percentage.
    const SliderSpec specs[4] = {
        { FrameSlider::padding, rt::padding, keys::stylePadding, FrameStyle::maxPaddingPercent },
        { FrameSlider::corners, rt::corners, keys::styleRadius, FrameStyle::maxCornerRadius },
        { FrameSlider::shadow, rt::shadow, keys::styleShadow, 1.0 },
        { FrameSlider::border, rt::border, keys::styleBorder, FrameStyle::maxBorderWidth },
    };
    for (const SliderSpec& spec : specs) {
        // The same two widths for each row keep the four sliders aligned under each other.
        SliderRow row = sliderRow(spec.label, 62, 42, details_);
        row.slider->setObjectName(QStringLiteral("frame.slider.") + spec.label.toLower());
        row.slider->setRange(0, spec.maximum);
        sliders_[std::size_t(spec.which)] = row.slider;
        values_[std::size_t(spec.which)] = row.value;
        // Only the setting is written here; the text beside the slider follows through refresh().
        connect(row.slider, &ui::DoubleSlider::userMoved, this,
            [this, key = spec.key](double value) { services_.settings->set(key, value); });
        // The border has a colour well at its right, so its slider row moves from details_ into a
        // wrapper that holds both. The stretch of 1 leaves the well at its own width.
        if (spec.which == FrameSlider::border) {
            auto* borderRow = new QWidget(details_);
            auto* layout = new QHBoxLayout(borderRow);
            layout->setContentsMargins(0, 0, 0, 0);
            row.row->setParent(borderRow);
            layout->addWidget(row.row, 1);
            auto* well = new ui::ColorWell(settings, keys::styleBorderColor, rt::borderColor, borderRow);
            colorButtons_[2] = well;
            layout->addWidget(well);
            connect(well, &QAbstractButton::clicked, this, [this] { pickColor(keys::styleBorderColor, rt::borderColor); });
            rows->addWidget(borderRow);
        } else {
            rows->addWidget(row.row);
        }
    }

    auto* titleColumn = new QVBoxLayout;
    titleColumn->setSpacing(6);
    titleColumn->addWidget(new ui::ToneLabel(rt::titleBar, ui::Tone::primary, ui::fonts::callout(), details_));
    titleBar_ = new ui::SegmentedPicker(details_);
    titleBar_->setObjectName(QStringLiteral("frame.titleBar"));
    titleBar_->setAccessibleName(rt::titleBar);
    // The binding below works through the picker's current index, so the order in which the
    // segments are added matters.
    for (TitleBarStyle style : allCases<TitleBarStyle>())
        titleBar_->addSegment({ rt::titleBarName(style), std::nullopt, {} });
    bindSetting(settings, keys::styleTitleBar, titleBar_, "currentIndex",
        choiceIndexConversion<TitleBarStyle>(keys::styleTitleBar));
    titleColumn->addWidget(titleBar_);
    rows->addLayout(titleColumn);
    // Starts hidden; the refresh() that ends the constructor shows it if the style is switched on.
    details_->hide();
    column->addWidget(details_);

    // Both lines must come after the last widget is made, since refresh() reaches into all the
    // arrays and rows filled above.
    connect(&settings, &SettingsStore::anyChanged, this, &FrameTab::refresh);
    refresh();
}

// Copies the stored values into the controls. It runs on a change of any setting, not just the
// frame's, so it must stay cheap and must not write a setting itself, or each write could call it
// again.
void FrameTab::refresh()
{
    const SettingsStore& settings = *services_.settings;
    ui::reveal::setShown(details_, settings.boolValue(keys::styleEnabled), ui::motion::bouncy);
    const BackgroundPreset background = settings.choice<BackgroundPreset>(keys::styleBackground);
    for (BackgroundPreset preset : allCases<BackgroundPreset>()) {
        QAbstractButton* swatch = swatches_[caseIndex(preset)];
        swatch->setChecked(preset == background);
        // A swatch is built with the settings and the image store, whose contents can change while
        // its checked state does not. setChecked() wouldn't repaint it then, so the repaint is
        // asked for outright.
        swatch->update();
    }
    imageRow_->setVisible(background == BackgroundPreset::image);
    colorRow_->setVisible(background == BackgroundPreset::custom);
    // These keys must stand in the order of FrameSlider, because i is also turned into that enum.
    // Index 2 reads styleShadow and is FrameSlider::shadow, so a stored 0.6 is shown as "60%".
    const QLatin1StringView sliderKeys[4] = { keys::stylePadding, keys::styleRadius, keys::styleShadow, keys::styleBorder };
    for (std::size_t i = 0; i < 4; ++i) {
        const double value = settings.doubleValue(sliderKeys[i]);
        sliders_[i]->setDoubleValue(value);
        values_[i]->setText(frameValueText(FrameSlider(i), value));
        sliders_[i]->setAccessibleDescription(values_[i]->text());
    }
    for (QAbstractButton* well : colorButtons_)
        well->update();
}

void FrameTab::chooseSwatch(BackgroundPreset preset)
{
    // Stored before the file dialog opens, so the choice does not depend on the dialog's answer.
    services_.settings->set(keys::styleBackground, rawValue(preset));
    // The picture background without a picture asks for one; cancelled, it stays chosen.
    if (preset == BackgroundPreset::image && services_.backgroundImages && services_.imageChooser
        && !QFile::exists(services_.backgroundImages->fileURL()))
        services_.backgroundImages->chooseImage(*services_.imageChooser);
    // A click toggles a checkable button by itself, so clicking the chosen swatch would uncheck
    // it. This call sets the check marks from the setting again, whether or not the store
    // signalled a change.
    refresh();
}

void FrameTab::pickColor(QLatin1StringView key, const QString& title)
{
    // setColorPicker() can hand in an empty function, and calling one throws
    // std::bad_function_call.
    if (!pickColor_)
        return;
    const std::optional<QColor> chosen = pickColor_(colorFromHex(services_.settings->stringValue(key)), title);
    if (chosen)
        services_.settings->set(key, hexString(*chosen)); // opacity is not kept
}

void FrameTab::savePreset(const QString& name)
{
    const QString trimmed = trimmedName(name);
    if (trimmed.isEmpty())
        return;
    // Names are not compared, so saving under the same name twice adds a second entry. Deletion
    // goes by id and can tell them apart.
    presets_.append(StylePreset::make(trimmed, *services_.settings));
    StylePreset::saveAll(*services_.settings, presets_);
}

void FrameTab::deletePreset(const QUuid& id)
{
    // The id must not refer to an entry of presets_, since entries move while removeIf runs; the
    // menu passes its own copy. An unknown id removes nothing.
    presets_.removeIf([&id](const StylePreset& preset) { return preset.id == id; });
    StylePreset::saveAll(*services_.settings, presets_);
}

void FrameTab::applyPreset(const StylePreset& preset)
{
    // The preset goes into the settings only; the controls follow through the store's signals.
    preset.apply(*services_.settings);
}

void FrameTab::buildPresetsMenu()
{
    QMenu* menu = presetsButton_->menu();
    // Without this, each opening would add the entries once more.
    menu->clear();
    menu->addAction(rt::saveCurrentStyle, this, &FrameTab::askForPresetName);
    if (presets_.isEmpty())
        return;
    menu->addSeparator();
    // Each action keeps a copy of its preset, because a reference into presets_ would not survive
    // later saves and deletions.
    for (const StylePreset& preset : presets_)
        menu->addAction(ui::menuText(preset.name), this, [this, preset] { applyPreset(preset); });
    menu->addSeparator();
    QMenu* remove = menu->addMenu(rt::deletePreset);
    for (const StylePreset& preset : presets_) {
        // The id alone is enough here, and it is copied for the same reason.
        QAction* action = remove->addAction(ui::menuText(preset.name), this, [this, id = preset.id] { deletePreset(id); });
        action->setIcon(ui::icons::icon(ui::Icon::trash, ui::theme::red(palette())));
    }
}

void FrameTab::askForPresetName()
{
    // open() returns at once, so the name is collected in the accepted handler. Closing only
    // schedules the deletion for the event loop, and the dialog still exists when the handler
    // reads it.
    auto* dialog = new SavePresetDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { savePreset(dialog->name()); });
    dialog->open();
}

} // namespace bastovin::setup
