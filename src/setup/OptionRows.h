#pragma once

#include "ui/Icon.h"

#include <QString>

class QCheckBox;
class QLabel;
class QWidget;

namespace bastovin::ui {
class DoubleSlider;
class ToggleSwitch;
} // namespace bastovin::ui

namespace bastovin::setup {

// The rows the option cards are made of.

// A card's heading: its symbol and its title in the headline font.
QWidget* headingRow(ui::Icon icon, const QString& title, QWidget* parent);

// A card's leading switch: its symbol, then the switch with its text in the headline font.
struct SwitchHeading {
    QWidget* row;
    ui::ToggleSwitch* toggle;
};
SwitchHeading switchHeading(ui::Icon icon, const QString& text, QWidget* parent);

// A labelled slider: the label (callout, `labelWidth` wide), the slider, and its value text
// (caption, `valueWidth` wide, at the trailing edge).
struct SliderRow {
    QWidget* row;
    ui::DoubleSlider* slider;
    QLabel* value;
};
SliderRow sliderRow(const QString& label, int labelWidth, int valueWidth, QWidget* parent);

// A label before a control (a picker), the control at its own size at the trailing edge.
QWidget* formRow(const QString& label, QWidget* control, QWidget* parent);

// A check box with a symbol before its text.
QCheckBox* symbolCheckBox(const QString& text, ui::Icon icon, QWidget* parent);

// The yellow light bulb beside a rich-text hint (caption, secondary, wrapping).
QWidget* tipRow(const QString& html, QWidget* parent);

// A thin line across a card.
QWidget* divider(QWidget* parent);

} // namespace bastovin::setup
