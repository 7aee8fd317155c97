#pragma once

#include "ui/Motion.h"

#include <QObject>
#include <variant>

class QVariantAnimation;

namespace bastovin::ui {

// One number that moves to its targets along a spring or an ease-out (a hover progress, a
// knob's position, a pager's offset). Created once by its owner; paint code reads value().
// With motion off it jumps: the value and both signals come within animateTo itself.
class AnimatedValue : public QObject {
    Q_OBJECT
public:
    using Curve = std::variant<Spring, EaseOut>;

    AnimatedValue(Curve curve, qreal initial, QObject* parent);

    qreal value() const { return value_; }
    qreal target() const { return target_; }
    bool isRunning() const;

    void setCurve(Curve curve) { curve_ = curve; }

    // From the current value to `target`. A motion that is under way is taken over from where
    // it is (at rest: the speed it had is not kept).
    void animateTo(qreal target);
    // Takes `value` at once, stopping any motion.
    void jumpTo(qreal value);

signals:
    void valueChanged(qreal value);
    // The value has reached its target.
    void settled();

private:
    void step(qreal progress);
    void setValue(qreal value);

    QVariantAnimation* animation_;
    Curve curve_;
    qreal from_ = 0;
    qreal target_ = 0;
    qreal value_ = 0;
};

} // namespace bastovin::ui
