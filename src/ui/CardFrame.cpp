/*
 * Draws the card fill and border over the widget's whole rectangle, in the colours its palette has
 * at that paint.
 */
#include "ui/CardFrame.h"

#include "ui/CardPainter.h"
#include "ui/KitAccessibility.h"

#include <QPainter>

namespace bastovin::ui {

CardFrame::CardFrame(qreal radius, QWidget* parent)
    : QWidget(parent)
    , radius_(radius)
{
    accessibility::install();
}

void CardFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    cards::paintCard(painter, QRectF(rect()), radius_, palette());
}

} // namespace bastovin::ui
