#pragma once

namespace bastovin::ui {

// The two looks of the program.
enum class ColorScheme { light, dark };

} // namespace bastovin::ui
