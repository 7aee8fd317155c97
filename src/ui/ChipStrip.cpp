/*
 * Puts a widget into a scroll area without bars and shows a fade at an end only while there is
 * more to scroll that way. The hidden horizontal bar still holds the position: wheel turns set its
 * value, and its range and value signals, like a resize, lead to placeFades.
 */
#include "ui/ChipStrip.h"

#include "ui/EdgeFade.h"

#include <QScrollBar>
#include <QWheelEvent>

namespace bastovin::ui {

ChipStrip::ChipStrip(QWidget* content, QWidget* parent)
    : QScrollArea(parent)
    , leading_(new EdgeFade(Qt::LeftEdge, this))
    , trailing_(new EdgeFade(Qt::RightEdge, this))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setWidget(content);
    viewport()->setAutoFillBackground(false);
    // Has to follow setWidget, which turns the content's background filling on.
    content->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, &ChipStrip::placeFades);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &ChipStrip::placeFades);
}

void ChipStrip::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    // A sideways delta wins; a plain wheel notch down gives y = -120, which moves the bar 120 to
    // the right, held within its range.
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step);
    event->accept();
}

void ChipStrip::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    placeFades();
}

void ChipStrip::placeFades()
{
    const QScrollBar* bar = horizontalScrollBar();
    leading_->setGeometry(0, 0, leading_->width(), height());
    trailing_->setGeometry(width() - trailing_->width(), 0, trailing_->width(), height());
    leading_->setVisible(bar->value() > bar->minimum());
    trailing_->setVisible(bar->value() < bar->maximum());
    leading_->raise();
    trailing_->raise();
}

} // namespace bastovin::ui
