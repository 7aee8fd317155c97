#pragma once

#include "model/FrameStyle.h"
#include "model/StylePreset.h"
#include "setup/FrameValueText.h"
#include "setup/RecordStepServices.h"

#include <QColor>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QToolButton;

namespace bastovin::ui {
class DoubleSlider;
class SegmentedPicker;
} // namespace bastovin::ui

namespace bastovin::setup {

// The Frame tab: the decorative frame around the recorded window. "Beautify frame", then the
// style presets, the background swatches (with the picture's and the custom colours' own
// controls), padding, corners, shadow, border and the drawn title bar. Every control writes its
// setting at once and follows it; the presets are read once and written back after each change.
class FrameTab : public QWidget {
    Q_OBJECT
public:
    explicit FrameTab(RecordStepServices services, QWidget* parent = nullptr);

    // How a colour is picked (Qt's colour dialog unless replaced): no value on cancel.
    using ColorPicker = std::function<std::optional<QColor>(const QColor& current, const QString& title)>;
    void setColorPicker(ColorPicker picker) { pickColor_ = std::move(picker); }

    // "Save": a preset of the style now in the settings, switched on, under the name without
    // the spaces and tabs around it; nothing for an empty name.
    void savePreset(const QString& name);
    void deletePreset(const QUuid& id);
    void applyPreset(const StylePreset& preset);
    const QList<StylePreset>& presets() const { return presets_; }

    QAbstractButton* beautifySwitch() const { return switch_; }
    QWidget* details() const { return details_; }
    QAbstractButton* swatch(BackgroundPreset preset) const { return swatches_[caseIndex(preset)]; }
    QWidget* imageRow() const { return imageRow_; }
    QWidget* colorRow() const { return colorRow_; }
    ui::DoubleSlider* slider(FrameSlider which) const { return sliders_[std::size_t(which)]; }
    QLabel* valueLabel(FrameSlider which) const { return values_[std::size_t(which)]; }
    QAbstractButton* colorButton(int index) const { return colorButtons_[std::size_t(index)]; } // start, end, border
    ui::SegmentedPicker* titleBarPicker() const { return titleBar_; }
    QToolButton* presetsButton() const { return presetsButton_; }

private:
    void refresh();
    void chooseSwatch(BackgroundPreset preset);
    void pickColor(QLatin1StringView key, const QString& title);
    void buildPresetsMenu();
    void askForPresetName();

    RecordStepServices services_;
    ColorPicker pickColor_;
    QList<StylePreset> presets_;
    QAbstractButton* switch_;
    QWidget* details_;
    QToolButton* presetsButton_;
    std::array<QAbstractButton*, 10> swatches_ {};
    QWidget* imageRow_;
    QWidget* colorRow_;
    std::array<ui::DoubleSlider*, 4> sliders_ {};
    std::array<QLabel*, 4> values_ {};
    std::array<QAbstractButton*, 3> colorButtons_ {};
    ui::SegmentedPicker* titleBar_;
};

} // namespace bastovin::setup
