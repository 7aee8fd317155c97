#pragma once

#include "ui/ColorScheme.h"

#include <QPalette>

namespace bastovin::ui {

// The program's two palettes, every role of every group set, so that screens look the same on
// every desktop. The accent is the palette's Highlight.
QPalette lightPalette();
QPalette darkPalette();
QPalette paletteFor(ColorScheme scheme);

// Dark when the window background is darker than the window text: how a desktop's own palette
// tells its scheme.
ColorScheme schemeOfPalette(const QPalette& palette);

} // namespace bastovin::ui
