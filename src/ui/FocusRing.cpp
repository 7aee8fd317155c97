#include "ui/FocusRing.h"

#include "ui/Theme.h"

#include <QPainter>

namespace bastovin::ui::focus {

bool cameFromKeyboard(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

void paintRing(QPainter& painter, const QRectF& rect, qreal radius, const QPalette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(theme::withOpacity(theme::accent(palette), 0.55), 3));
    const QRectF ring = rect.adjusted(-1.5, -1.5, 1.5, 1.5);
    painter.drawRoundedRect(ring, radius + 1.5, radius + 1.5);
    painter.restore();
}

} // namespace bastovin::ui::focus
