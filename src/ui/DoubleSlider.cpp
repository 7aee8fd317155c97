/*
 * Maps real numbers onto the integer QSlider by the factor kSteps, rounding on the way in and
 * dividing on the way out. Slider actions lead to userMoved, while the setters block signals, so
 * code that sets a range or value hears nothing back.
 */
#include "ui/DoubleSlider.h"

#include <algorithm>
#include <cmath>

namespace bastovin::ui {

namespace {

int steps(double value, double perUnit)
{
    const double scaled = value * perUnit;
    if (!std::isfinite(scaled))
        return 0;
    // Rounds to the nearest step, so 0.125 becomes 13 and reads back as 0.13; the clamp keeps the
    // result within int.
    return int(std::lround(std::clamp(scaled, -1.0e9, 1.0e9)));
}

} // namespace

DoubleSlider::DoubleSlider(QWidget* parent)
    : QSlider(Qt::Horizontal, parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // An action has moved the position but not yet the value: report where it is going.
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
        if (action != SliderNoAction)
            emit userMoved(sliderPosition() / kSteps);
    });
}

void DoubleSlider::setRange(double minimum, double maximum)
{
    const bool blocked = blockSignals(true);
    // A maximum below the minimum is raised to it.
    QSlider::setRange(steps(minimum, kSteps), std::max(steps(minimum, kSteps), steps(maximum, kSteps)));
    blockSignals(blocked);
}

double DoubleSlider::minimumValue() const
{
    return minimum() / kSteps;
}

double DoubleSlider::maximumValue() const
{
    return maximum() / kSteps;
}

void DoubleSlider::setDoubleValue(double value)
{
    const bool blocked = blockSignals(true);
    setValue(steps(value, kSteps));
    blockSignals(blocked);
    update();
}

double DoubleSlider::doubleValue() const
{
    return value() / kSteps;
}

} // namespace bastovin::ui
