#pragma once

#include <QFont>

namespace bastovin::ui::fonts {

// The text styles of the screens, in pixels (a point size would come out a third larger on a
// 96 dpi screen), in the desktop's own family.
QFont title2(); // 17, semibold
QFont title3(); // 15
QFont headline(); // 13, bold
QFont body(); // 13
QFont callout(); // 12
QFont subheadline(); // 11
QFont caption(); // 10
QFont caption2(); // 10, medium

// Any of the above in another weight.
QFont weighted(QFont font, QFont::Weight weight);

// The pixel size of a symbol drawn beside text in `font`.
int symbolSize(const QFont& font);

} // namespace bastovin::ui::fonts
