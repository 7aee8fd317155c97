#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRect>

namespace bastovin {

// A soft shadow of a shape, as drawing programs make it: the shape's coverage moved by `offset`,
// blurred with a Gaussian of σ = blur / 2 and tinted with `colour` (whose alpha scales it).
// Returns a premultiplied image of `box` (same coordinates as the shape) to be drawn at
// box.topLeft(); parts of the shape outside the box still cast their blur into it. A null image
// when the memory cannot be had.
QImage dropShadow(
    const QPainterPath& shape, const QRect& box, QPointF offset, double blur, const QColor& colour);

// Gaussian-like blur of an 8-bit alpha image in place (three box passes each way); pixels beyond
// the edges count as transparent.
void blurAlpha(QImage& alpha8, double sigma);

} // namespace bastovin
