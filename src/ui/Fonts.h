#pragma once

#include <QFont>

namespace bastovin::ui::fonts {

// The text styles of the screens, in pixels (a point size would come out a third larger on a
// 96 dpi screen), in the desktop's own family. The sizes below are for a desktop whose text is
// 13 pixels or smaller; a desktop with larger text scales them all by the same factor.
QFont title2(); // 17, semibold
QFont title3(); // 15
QFont headline(); // 13, bold
QFont body(); // 13
QFont callout(); // 12
QFont subheadline(); // 11
QFont caption(); // 10
QFont caption2(); // 10, medium

// Takes the desktop's text size from its default font (before the program replaces it).
void followDesktop(const QFont& desktopFont);
// The factor the styles are scaled by: 1, or more on a desktop with larger text.
double textScale();
// A font's size in pixels, whether it was given in pixels or points.
double pixelsOf(const QFont& font);

// Any of the above in another weight.
QFont weighted(QFont font, QFont::Weight weight);

// The pixel size of a symbol drawn beside text in `font`.
int symbolSize(const QFont& font);

} // namespace bastovin::ui::fonts
