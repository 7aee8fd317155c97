/*
 * Draws a dot with a halo driven by one endless animation that runs from 0 to 1. The animation
 * writes its value to pulse_, and painting turns that into the halo's size and opacity. Show and
 * hide events start and stop it, while the animating flag only decides whether the halo is drawn
 * and repainted.
 */
#include "ui/PulsingDot.h"

#include "ui/KitAccessibility.h"
#include "ui/Motion.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QtMath>

namespace bastovin::ui {

namespace {
constexpr qreal haloScale = 2.4;
constexpr qreal haloOpacity = 0.45;
} // namespace

PulsingDot::PulsingDot(Tone tone, qreal diameter, bool animating, QWidget* parent)
    : QWidget(parent)
    , tone_(tone)
    , diameter_(diameter)
    , animating_(animating)
    , animation_(new QVariantAnimation(this))
{
    accessibility::install();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(motion::pulse.milliseconds);
    animation_->setEasingCurve(motion::easeOutCurve());
    // A loop count of -1 repeats until the animation is stopped.
    animation_->setLoopCount(-1);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        pulse_ = value.toReal();
        // The value is kept even while the halo is off, but repaints are saved; turned on again,
        // the halo joins the cycle where it stands.
        if (animating_)
            update();
    });
}

void PulsingDot::setTone(Tone tone)
{
    tone_ = tone;
    // A fixed colour would win over the tone in colour(), so it has to be dropped for the new tone
    // to show.
    colour_.reset();
    update();
}

void PulsingDot::setColor(const QColor& colour)
{
    colour_ = colour;
    update();
}

void PulsingDot::setAnimating(bool animating)
{
    if (animating == animating_)
        return;
    // The animation is neither started nor stopped here. If the pulse has never started, pulse_ is
    // still 0 and the halo lies hidden under the dot, of the same size.
    animating_ = animating;
    update();
}

bool PulsingDot::isPulseRunning() const
{
    return animation_->state() == QAbstractAnimation::Running;
}

QSize PulsingDot::sizeHint() const
{
    // Rounded up so the full halo fits: a diameter of 8 gives 19.2, so 20.
    const int side = qCeil(diameter_ * haloScale);
    return { side, side };
}

QColor PulsingDot::colour() const
{
    return colour_ ? *colour_ : toneColor(tone_, palette());
}

void PulsingDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QPointF centre = QRectF(rect()).center();
    const QColor dot = colour();
    if (animating_) {
        // Halfway, at 0.5, the scale is 1.7 and the opacity 0.45 * 0.5 = 0.225; a dot of diameter
        // 8 then has a halo of radius 6.8.
        const qreal scale = 1 + (haloScale - 1) * pulse_;
        const qreal opacity = 1 - pulse_;
        if (opacity > 0) {
            painter.setBrush(theme::withOpacity(dot, haloOpacity * opacity));
            const qreal r = diameter_ * scale / 2;
            painter.drawEllipse(centre, r, r);
        }
    }
    painter.setBrush(dot);
    painter.drawEllipse(centre, diameter_ / 2, diameter_ / 2);
}

void PulsingDot::showEvent(QShowEvent* event)
{
    // The pulse counts as started even when motion is off; a later show with motion on then runs
    // it.
    if (!pulseStarted_ && animating_) {
        pulseStarted_ = true;
        if (!motion::enabled())
            pulse_ = 1; // the halo's end: grown and gone
    }
    // Depends on the pulse having started, not on animating_, so a dot whose halo is off at the
    // moment keeps its cycle running.
    if (pulseStarted_ && motion::enabled())
        animation_->start();
    QWidget::showEvent(event);
}

void PulsingDot::hideEvent(QHideEvent* event)
{
    // Nothing to see; the pulse goes on when the dot is back.
    animation_->stop();
    QWidget::hideEvent(event);
}

} // namespace bastovin::ui
