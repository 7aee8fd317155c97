#pragma once

#include <QPalette>
#include <QRectF>
#include <Qt>

class QPainter;

namespace bastovin::ui::focus {

// Painted controls show a focus ring only when focus came from the keyboard, as the style's
// own controls do.
bool cameFromKeyboard(Qt::FocusReason reason);

// A ring just outside `rect`, in the accent colour.
void paintRing(QPainter& painter, const QRectF& rect, qreal radius, const QPalette& palette);

} // namespace bastovin::ui::focus
