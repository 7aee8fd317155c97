/*
 * Builds the pieces that option tabs are put together from: headings, switches, sliders, labelled
 * controls, check boxes, tips and dividers. The row builders create a widget under the given
 * parent and lay out its parts without outer margins, so the spacing around a row is up to the
 * caller's layout. They set up looks and accessible names; connecting signals and filling in
 * values is left to the caller.
 */
#include "setup/OptionRows.h"

#include "ui/DoubleSlider.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/SymbolView.h"
#include "ui/Theme.h"
#include "ui/ToggleSwitch.h"
#include "ui/ToneLabel.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

namespace bastovin::setup {

QWidget* headingRow(ui::Icon icon, const QString& title, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const QFont font = ui::fonts::headline();
    // The symbol's size is taken from the title's font, so the two change together.
    layout->addWidget(new ui::SymbolView(icon, ui::fonts::symbolSize(font), ui::Tone::primary, row));
    auto* label = new ui::ToneLabel(title, ui::Tone::primary, font, row);
    label->setAccessibleName(title);
    layout->addWidget(label);
    layout->addStretch(1);
    return row;
}

// Unlike in headingRow(), the text belongs to the control itself, which takes the row's spare
// width.
SwitchHeading switchHeading(ui::Icon icon, const QString& text, QWidget* parent)
{
    SwitchHeading out {};
    out.row = new QWidget(parent);
    auto* layout = new QHBoxLayout(out.row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const QFont font = ui::fonts::headline();
    layout->addWidget(new ui::SymbolView(icon, ui::fonts::symbolSize(font), ui::Tone::primary, out.row));
    out.toggle = new ui::ToggleSwitch(text, out.row);
    out.toggle->setFont(font);
    out.toggle->setCheckable(true);
    layout->addWidget(out.toggle, 1);
    return out;
}

SliderRow sliderRow(const QString& label, int labelWidth, int valueWidth, QWidget* parent)
{
    SliderRow out {};
    out.row = new QWidget(parent);
    auto* layout = new QHBoxLayout(out.row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* name = new ui::ToneLabel(label, ui::Tone::primary, ui::fonts::callout(), out.row);
    // Fixed widths at both ends keep stacked sliders aligned and stop a slider from shifting when
    // its value gains a digit.
    name->setFixedWidth(labelWidth);
    out.slider = new ui::DoubleSlider(out.row);
    out.slider->setAccessibleName(label);
    name->setBuddy(out.slider);
    out.value = new ui::ToneLabel(QString(), ui::Tone::primary, ui::fonts::caption(), out.row);
    out.value->setFixedWidth(valueWidth);
    out.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(name);
    layout->addWidget(out.slider, 1);
    layout->addWidget(out.value);
    return out;
}

QWidget* formRow(const QString& label, QWidget* control, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* name = new ui::ToneLabel(label, ui::Tone::primary, ui::fonts::body(), row);
    name->setBuddy(control);
    // A name the caller has already given is kept.
    if (control->accessibleName().isEmpty())
        control->setAccessibleName(label);
    // The row takes the control over from whatever parent it had and deletes it along with itself.
    control->setParent(row);
    layout->addWidget(name);
    layout->addStretch(1);
    layout->addWidget(control);
    return row;
}

QCheckBox* symbolCheckBox(const QString& text, ui::Icon icon, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    // The colour comes from the box's own palette, so the box has to exist first.
    box->setIcon(ui::icons::icon(icon, ui::theme::secondary(box->palette())));
    return box;
}

QWidget* tipRow(const QString& html, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const QFont font = ui::fonts::caption();
    // Aligned to the top, the bulb stays beside the first line when the text wraps.
    layout->addWidget(new ui::SymbolView(ui::Icon::lightbulb, ui::fonts::symbolSize(font), ui::Tone::yellow, row), 0,
        Qt::AlignTop);
    auto* text = new ui::ToneLabel(html, ui::Tone::secondary, font, row);
    // The text is read as markup whatever it contains, so callers must escape plain text they put
    // into it.
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    layout->addWidget(text, 1);
    return row;
}

QWidget* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    // A plain line is drawn in the foreground colour, and this role makes it fainter than text.
    line->setForegroundRole(QPalette::Mid);
    return line;
}

} // namespace bastovin::setup
