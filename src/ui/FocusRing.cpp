/*
 * Watches a control's focus events through an event filter and remembers whether the last focus
 * came from the keyboard; shown combines that with the live focus state. The events still reach
 * the control. paintRing draws without asking, so its caller decides when.
 */
#include "ui/FocusRing.h"

#include "ui/Theme.h"

#include <QFocusEvent>
#include <QPainter>
#include <QWidget>

namespace bastovin::ui::focus {

RingTracker::RingTracker(QWidget* control)
    : QObject(control)
    , control_(control)
{
    control->installEventFilter(this);
}

bool RingTracker::shown() const
{
    return fromKeyboard_ && control_->hasFocus();
}

bool RingTracker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == control_) {
        if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Other reasons, such as a click or the window becoming active again, leave the ring
            // off.
            fromKeyboard_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                || reason == Qt::ShortcutFocusReason;
            control_->update();
        } else if (event->type() == QEvent::FocusOut) {
            fromKeyboard_ = false;
            control_->update();
        }
    }
    return QObject::eventFilter(watched, event);
}

void paintRing(QPainter& painter, const QRectF& rect, qreal radius, const QPalette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(theme::withOpacity(theme::accent(palette), 0.55), 3));
    // The 3-wide pen is centred on a path 1.5 outside, so the ring covers 0 to 3 outside rect and
    // needs that much room.
    const QRectF ring = rect.adjusted(-1.5, -1.5, 1.5, 1.5);
    painter.drawRoundedRect(ring, radius + 1.5, radius + 1.5);
    painter.restore();
}

} // namespace bastovin::ui::focus
