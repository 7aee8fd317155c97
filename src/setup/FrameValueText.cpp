/*
 * Turns a slider's stored number into the text beside it, with a unit and a rounding rule for each
 * slider.
 */
#include "setup/FrameValueText.h"

#include "setup/RecordStepTexts.h"

#include <cmath>

namespace bastovin::setup {

namespace {

// The frame's border is drawn only above this width (the engine's own threshold).
constexpr double kNoBorderAtMost = 0.01;

QString whole(double v)
{
    // Cuts toward zero, so 8.9 gives "8". The cast needs a finite value, which frameValueText()
    // checks first.
    return QString::number(qint64(std::trunc(v)));
}

} // namespace

QString frameValueText(FrameSlider slider, double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("–");
    switch (slider) {
    case FrameSlider::padding:
        return whole(value) + QLatin1Char('%');
    case FrameSlider::corners:
        return whole(value) + QStringLiteral(" pt");
    case FrameSlider::shadow:
        // Scaled before the cut; otherwise 0.75 would become 0.
        return whole(value * 100) + QLatin1Char('%');
    case FrameSlider::border:
        return value > kNoBorderAtMost ? QString::asprintf("%.1f", value) : recordtexts::off;
    }
    return {};
}

} // namespace bastovin::setup
