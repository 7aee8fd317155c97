#pragma once

#include <QObject>
#include <QPalette>
#include <QRectF>

class QPainter;
class QWidget;

namespace bastovin::ui::focus {

// Whether a painted control shows its focus ring: only while it has focus that came from the
// keyboard, as the style's own controls do. Rides on the control and repaints it when that
// changes.
class RingTracker : public QObject {
public:
    explicit RingTracker(QWidget* control);

    bool shown() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* control_;
    bool fromKeyboard_ = false;
};

// A ring just outside `rect`, in the accent colour.
void paintRing(QPainter& painter, const QRectF& rect, qreal radius, const QPalette& palette);

} // namespace bastovin::ui::focus
