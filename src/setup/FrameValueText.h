#pragma once

#include <QString>

namespace bastovin::setup {

// The Frame tab's four sliders and the text beside each.
enum class FrameSlider { padding, corners, shadow, border };

// Padding 8 → "8%", Corners 14 → "14 pt", Shadow 0.6 → "60%" (whole numbers, the fraction
// dropped); Border "Off" exactly when no border is drawn (at most 0.01), else one decimal.
QString frameValueText(FrameSlider slider, double value);

} // namespace bastovin::setup
