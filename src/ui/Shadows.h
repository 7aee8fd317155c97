#pragma once

#include <QColor>
#include <QMargins>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace bastovin::ui::shadows {

// A soft shadow as the screens describe one: a colour (its opacity included), a blur radius
// and an offset.
struct Shadow {
    QColor colour;
    qreal radius = 0;
    QPointF offset;
};

// Paints the shadow of a rounded rectangle under it. The blurred picture is made once per size,
// corner, shadow and pixel ratio and cached.
void paintRoundedRect(QPainter& painter, const QRectF& rect, qreal cornerRadius, const Shadow& shadow);

// How far a shadow reaches past its shape on each side (for the room a widget keeps for it).
QMargins reach(const Shadow& shadow);

} // namespace bastovin::ui::shadows
