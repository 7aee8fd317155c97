/*
 * Lays the record step out as one row: the preview card takes all the spare width, and a plain
 * vertical line separates it from a fixed column with the options panel. Both children work from
 * the same services, and the view itself keeps only pointers to them.
 */
#include "setup/RecordStepView.h"

#include "setup/OptionsPanel.h"
#include "setup/PreviewCard.h"
#include "ui/Theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>

namespace bastovin::setup {

namespace {

// The options column's backing: the window colour, slightly translucent, as a thin material.
class MaterialColumn : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), ui::theme::material(palette(), 0.9));
    }
};

} // namespace

RecordStepView::RecordStepView(RecordStepServices services, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Passed without std::move because the options panel below still needs the services; moving
    // them here could leave it with emptied callbacks.
    preview_ = new PreviewCard(services, this);
    row->addWidget(preview_, 1);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    row->addWidget(line);
    auto* column = new MaterialColumn(this);
    column->setFixedWidth(390);
    auto* inner = new QHBoxLayout(column);
    inner->setContentsMargins(0, 0, 0, 0);
    options_ = new OptionsPanel(std::move(services), column);
    inner->addWidget(options_);
    row->addWidget(column);
}

} // namespace bastovin::setup
