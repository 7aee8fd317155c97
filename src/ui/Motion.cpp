/*
 * Computes a spring's position in closed form from the elapsed time, so moments can be asked for
 * in any order, and finds the settling time by sampling that same formula. One process-wide flag
 * says whether motion is on.
 */
#include "ui/Motion.h"

#include <QPointF>
#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

namespace bastovin::ui::motion {

namespace {

std::atomic<bool>& enabledFlag()
{
    // The environment is read once, at the first call; after that only setEnabled changes the
    // flag.
    static std::atomic<bool> flag { qEnvironmentVariableIntValue("BASTOVIN_NO_MOTION") == 0 };
    return flag;
}

} // namespace

void setEnabled(bool on)
{
    enabledFlag() = on;
}

bool enabled()
{
    return enabledFlag();
}

double springProgress(Spring spring, double seconds)
{
    if (seconds <= 0)
        return 0;
    const double omega = 2 * std::numbers::pi / std::max(spring.response, 1e-3);
    const double zeta = std::clamp(spring.damping, 0.0, 1.0);
    // Critical damping needs its own formula: omegaD would be 0 here and the general one divides
    // by it.
    if (zeta >= 1.0)
        return 1 - (1 + omega * seconds) * std::exp(-omega * seconds);
    const double omegaD = omega * std::sqrt(1 - zeta * zeta);
    return 1
        - std::exp(-zeta * omega * seconds)
        * (std::cos(omegaD * seconds) + zeta * omega / omegaD * std::sin(omegaD * seconds));
}

int settleMilliseconds(Spring spring)
{
    // Walk back from far out to the last moment the spring was outside the band.
    constexpr double band = 0.001;
    // The search starts at ten periods. For response 0.5 and damping 1 it starts at 5000 ms and
    // returns 735. Going backwards matters for a bouncy spring, which can enter the band and leave
    // it again.
    const int limit = int(std::ceil(spring.response * 10 * 1000));
    for (int ms = limit; ms > 0; --ms)
        if (std::abs(1 - springProgress(spring, ms / 1000.0)) > band)
            return ms + 1;
    return 1;
}

QEasingCurve easeOutCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace bastovin::ui::motion
