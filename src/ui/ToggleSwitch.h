#pragma once

#include "ui/AnimatedValue.h"

#include <QAbstractButton>

namespace bastovin::ui::focus {
class RingTracker;
}

namespace bastovin::ui {

// An on/off switch, with its text before it when it has one. Checkable: bind "checked" to a
// setting. The knob slides on every change, from a click or from the setting.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(const QString& text = QString(), QWidget* parent = nullptr);

    // Where the knob is drawn (0 off … 1 on).
    qreal knobPosition() const { return knob_->value(); }
    QRectF trackRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    AnimatedValue* knob_;
    focus::RingTracker* ring_;
};

} // namespace bastovin::ui
