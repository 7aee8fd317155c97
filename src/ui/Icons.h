#pragma once

#include "ui/Icon.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>

class QPainter;
class QRectF;

namespace bastovin::ui::icons {

// The symbol `pixels` logical pixels square, in one colour (its opacity included), for a
// screen of the given pixel ratio. Drawn once per size and colour, then cached.
QPixmap pixmap(Icon icon, int pixels, const QColor& colour, qreal devicePixelRatio = 1.0);

// Draws the symbol into `rect` (a square fits best) at the painter's pixel ratio.
void paint(QPainter& painter, Icon icon, const QRectF& rect, const QColor& colour);

// The symbol for buttons and actions: in the application palette's button text colour, its
// disabled colour when disabled, the highlighted text colour when selected; it follows the
// palette when the scheme changes.
QIcon icon(Icon icon);
// The symbol in one colour in every state.
QIcon icon(Icon icon, const QColor& colour);

// True when the symbol's drawing loads; every listed symbol does.
bool isAvailable(Icon icon);

} // namespace bastovin::ui::icons
