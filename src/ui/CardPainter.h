#pragma once

#include "ui/Shadows.h"

#include <QMargins>
#include <QPalette>
#include <QRectF>

class QPainter;

namespace bastovin::ui::cards {

// The card look: the card fill, with a 1 px card-stroke border inside the edge. No padding, no
// shadow. Draw the fill before the content and the border after it, or both at once.
void paintCardFill(QPainter& painter, const QRectF& rect, qreal radius, const QPalette& palette);
void paintCardBorder(QPainter& painter, const QRectF& rect, qreal radius, const QPalette& palette);
void paintCard(QPainter& painter, const QRectF& rect, qreal radius, const QPalette& palette);

// The hover look at hover progress t (0 at rest, 1 hovered); the selected border wins over the
// hover border while fill and shadow follow the hover alone.
struct HoverLook {
    qreal fillOpacity; // of the primary colour
    qreal borderOpacity; // of the accent colour
    qreal borderWidth;
    shadows::Shadow restingShadow; // drawn at 1 − t
    shadows::Shadow hoverShadow; // drawn at t
};
HoverLook hoverLook(qreal t, bool selected);

// Under the content: the shadow and the hover fill.
void paintHoverBackground(
    QPainter& painter, const QRectF& rect, qreal radius, qreal t, const QPalette& palette);
// Over the content: the border.
void paintHoverBorder(
    QPainter& painter, const QRectF& rect, qreal radius, qreal t, bool selected, const QPalette& palette);

// The room a hover card keeps around itself for its shadow.
QMargins hoverShadowMargins();

} // namespace bastovin::ui::cards
