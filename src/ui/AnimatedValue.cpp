/*
 * Runs a plain 0 to 1 animation and maps its progress through the chosen curve onto the stretch
 * from from_ to target_.
 */
#include "ui/AnimatedValue.h"

#include <QVariantAnimation>

namespace bastovin::ui {

AnimatedValue::AnimatedValue(Curve curve, qreal initial, QObject* parent)
    : QObject(parent)
    , animation_(new QVariantAnimation(this))
    , curve_(curve)
    , from_(initial)
    , target_(initial)
    , value_(initial)
{
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& progress) { step(progress.toReal()); });
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        // Lands exactly on the target, whatever the last eased step gave.
        setValue(target_);
        emit settled();
    });
}

bool AnimatedValue::isRunning() const
{
    return animation_->state() == QAbstractAnimation::Running;
}

void AnimatedValue::animateTo(qreal target)
{
    // Asking again for the same target neither restarts a running motion nor emits settled a
    // second time.
    if (target == target_ && (isRunning() || value_ == target))
        return;
    animation_->stop();
    target_ = target;
    if (!motion::enabled() || value_ == target) {
        setValue(target);
        emit settled();
        return;
    }
    from_ = value_;
    const int duration = std::holds_alternative<Spring>(curve_)
        ? motion::settleMilliseconds(std::get<Spring>(curve_))
        : std::max(1, std::get<EaseOut>(curve_).milliseconds);
    animation_->setDuration(duration);
    animation_->start();
}

void AnimatedValue::jumpTo(qreal value)
{
    animation_->stop();
    target_ = value;
    setValue(value);
}

void AnimatedValue::step(qreal progress)
{
    // Progress reported while the animation is stopped must not move a value that has jumped or
    // settled.
    if (!isRunning())
        return;
    qreal eased = progress;
    if (const auto* spring = std::get_if<Spring>(&curve_))
        eased = motion::springProgress(*spring, progress * animation_->duration() / 1000.0);
    else
        eased = motion::easeOutCurve().valueForProgress(progress);
    setValue(from_ + (target_ - from_) * eased);
}

void AnimatedValue::setValue(qreal value)
{
    if (value == value_)
        return;
    value_ = value;
    emit valueChanged(value);
}

} // namespace bastovin::ui
