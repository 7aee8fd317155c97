#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QString>
#include <optional>

namespace bastovin {

// A picture to lay over the canvas: premultiplied ARGB32, its top-left corner at `origin` in canvas
// pixels.
struct OverlayImage {
    QImage image;
    QPoint origin;

    QRect rect() const { return { origin, image.size() }; }
};

// Makers of the interaction overlays and the webcam bubble's layers, in canvas pixels with a
// top-left origin. They keep no state; where the pictures go and how large they are is the
// compositor's decision. Colours are sRGB values, and gradients and blends work on them as they
// are (gamma-encoded, as QPainter does), not in linear light: opaque pixels are exact, while a
// half-transparent glow or fading ring comes out a shade darker or lighter than a linear blend.
namespace OverlayRenderer {

// A warm yellow glow of radius r around (x, y): alpha 0.42 out to r / 4, fading to nothing at r.
// Nothing when r ≤ 1. With `clip`, only the part of the picture inside it is made.
std::optional<OverlayImage> cursorHighlight(double x, double y, double r, std::optional<QRect> clip = {});

// The ring around a click at progress t (0 at the click, 1 at the end of its life), grown from
// 16 to 56 points (× s) and fading as (1 − t)²: transparent inside 0.55 R, rising to its strength
// at R, and nothing beyond R. Nothing when R ≤ 1. With `clip`, as for the highlight.
std::optional<OverlayImage> clickRing(double x, double y, double t, double s, std::optional<QRect> clip = {});

// The dark rounded badge with `text` in white, origin (0, 0). Nothing unless it is larger than
// 2 × 2 pixels.
std::optional<QImage> keystrokeBadge(const QString& text, double s);

// The three layers of the round webcam bubble, each as large as the bubble and its shadow (not
// the canvas) and clipped to the canvas: `mask` the disc, `shadow` the disc with a soft shadow
// below it, `ring` a thin white ring just inside the disc's edge. All three share `box`.
struct WebcamLayers {
    QImage mask;
    QImage shadow;
    QImage ring;
    QRect box; // where the three pictures lie on the canvas
    QRectF rect; // the bubble's square
};
// For a canvas of width × height pixels, the bubble square `bubble` (top-left origin) and the
// layout's pixels per point `s`. Nothing when the bubble misses the canvas or memory runs out.
std::optional<WebcamLayers> webcamLayers(int width, int height, const QRectF& bubble, double s);

// The typeface of everything the recorder draws into a video, installed with the program so
// that recordings look alike on every machine.
inline constexpr const char* fontFamily = "DejaVu Sans";

} // namespace OverlayRenderer

} // namespace bastovin
