#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QPalette>

namespace bastovin::ui::theme {

// The screens' colours, derived from the widget's palette so that light and dark both work.
// "Primary" is the text colour; the softer styles are that colour at lower opacity.
QColor primary(const QPalette& palette);
QColor secondary(const QPalette& palette); // secondary text and glyphs
QColor quaternaryFill(const QPalette& palette); // quiet backgrounds: previews, capsules
QColor accent(const QPalette& palette); // the palette's Highlight
QColor cardFill(const QPalette& palette); // primary at 0.045
QColor cardStroke(const QPalette& palette); // primary at 0.08
// Opaque stand-in for a translucent material (bars, badges): the window colour at `opacity`.
QColor material(const QPalette& palette, qreal opacity);

// The named colours: deeper in the light scheme, so that text in them stays readable.
QColor green(const QPalette& palette);
QColor orange(const QPalette& palette);
QColor red(const QPalette& palette);
QColor yellow(const QPalette& palette);

bool isDark(const QPalette& palette);

// `colour` with its opacity multiplied by `opacity`.
QColor withOpacity(QColor colour, qreal opacity);
// `a` moved towards `b` by t (0…1), opacity included.
QColor mix(const QColor& a, const QColor& b, qreal t);

// The two gradients, in object coordinates: they stretch over whatever shape they fill.
// accent: (0.42, 0.40, 0.98) at the top-left corner to (0.70, 0.36, 0.95) at the bottom-right.
QLinearGradient accentGradient();
// record: (1.0, 0.36, 0.36) at the top to (0.90, 0.16, 0.30) at the bottom.
QLinearGradient recordGradient();

} // namespace bastovin::ui::theme

namespace bastovin::ui {

// A colour named by its role, resolved against a palette when painted, so a control follows
// the scheme without keeping a colour of its own.
enum class Tone { primary, secondary, accent, green, orange, red, yellow, white };

QColor toneColor(Tone tone, const QPalette& palette);

} // namespace bastovin::ui
