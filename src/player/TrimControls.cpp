/*
 * Builds the row of trim controls and keeps its texts in step with the PlayerSheetModel. A click
 * goes straight to the model and changes nothing here; the model's startTChanged and endTChanged
 * signals then lead to refresh, which rewrites the start, the end and the length together. The row
 * keeps no times of its own, so a change made elsewhere through the model shows up by the same
 * path.
 */
#include "player/TrimControls.h"

#include "player/PlayerSheetModel.h"
#include "player/PlayerTexts.h"
#include "player/TrimRules.h"
#include "ui/Fonts.h"
#include "ui/ToneLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QPushButton>
#include <algorithm>

namespace bastovin {

namespace t = playerTexts;

namespace {

// A time with its name above it, the figures in even widths so they do not jump while they
// change.
QLabel* timeField(const char16_t* name, QHBoxLayout* row, QWidget* parent)
{
    // Caption and value stack in a widget of their own, so the row lays them out as one item. Only
    // the value label is returned, still empty, for the caller to name and fill.
    auto* field = new QWidget(parent);
    auto* column = new QVBoxLayout(field);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    column->addWidget(new ui::ToneLabel(QString::fromUtf16(name), ui::Tone::secondary, ui::fonts::caption(), field));
    QFont figures = ui::fonts::weighted(ui::fonts::body(), QFont::Medium);
    figures.setFamilies({ QStringLiteral("monospace") });
    // The hint lets Qt choose another fixed-width font where no family called "monospace" exists.
    figures.setStyleHint(QFont::Monospace);
    auto* value = new QLabel(field);
    value->setFont(figures);
    value->setAccessibleDescription(QString::fromUtf16(name));
    column->addWidget(value);
    row->addWidget(field);
    return value;
}

QPushButton* button(const char16_t* text, const QString& objectName, QWidget* parent)
{
    auto* b = new QPushButton(QString::fromUtf16(text), parent);
    b->setObjectName(objectName);
    // Inside a dialog, push buttons are auto-default and Enter would press the focused one; this
    // turns that off.
    b->setAutoDefault(false);
    b->setAccessibleName(QString::fromUtf16(text));
    return b;
}

} // namespace

TrimControls::TrimControls(PlayerSheetModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    setObjectName(QStringLiteral("trim.controls"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    start_ = timeField(t::start, row, this);
    start_->setObjectName(QStringLiteral("trim.startTime"));
    auto* setStart = button(t::setAtPlayhead, QStringLiteral("trim.setStart"), this);
    // Both "set" buttons show the same text, so the spoken name adds which end is meant.
    setStart->setAccessibleName(QString::fromUtf16(t::setAtPlayhead) + u' ' + QString::fromUtf16(t::start));
    row->addWidget(setStart);
    row->addStretch(1);
    selected_ = new ui::ToneLabel(QString(), ui::Tone::secondary, ui::fonts::callout(), this);
    selected_->setObjectName(QStringLiteral("trim.selected"));
    row->addWidget(selected_);
    row->addStretch(1);
    auto* setEnd = button(t::setAtPlayhead, QStringLiteral("trim.setEnd"), this);
    setEnd->setAccessibleName(QString::fromUtf16(t::setAtPlayhead) + u' ' + QString::fromUtf16(t::end));
    row->addWidget(setEnd);
    end_ = timeField(t::end, row, this);
    end_->setObjectName(QStringLiteral("trim.endTime"));
    auto* reset = button(t::resetSelection, QStringLiteral("trim.reset"), this);
    row->addWidget(reset);

    connect(setStart, &QPushButton::clicked, &model_, &PlayerSheetModel::setStartAtPlayhead);
    connect(setEnd, &QPushButton::clicked, &model_, &PlayerSheetModel::setEndAtPlayhead);
    connect(reset, &QPushButton::clicked, &model_, &PlayerSheetModel::resetSelection);
    connect(&model_, &PlayerSheetModel::startTChanged, this, &TrimControls::refresh);
    connect(&model_, &PlayerSheetModel::endTChanged, this, &TrimControls::refresh);
    // The signals report changes only, so the first values have to be fetched here.
    refresh();
}

void TrimControls::refresh()
{
    start_->setText(trim::formatTime(model_.startT()));
    end_->setText(trim::formatTime(model_.endT()));
    // The length comes from the unrounded times and can differ by a tenth from the times shown:
    // 1.04 to 2.06 reads "0:01.0" and "0:02.1", with "0:01.0" between them.
    selected_->setText(QString::fromUtf16(t::selected) + trim::formatTime(std::max(model_.endT() - model_.startT(), 0.0)));
}

} // namespace bastovin
