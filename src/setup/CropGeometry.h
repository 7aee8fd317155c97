#pragma once

#include "model/Geometry.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace bastovin::setup {

// The eight resize handles of the crop box, in drawing order: the last lies on top.
enum class CropHandle { tl, t, tr, r, br, b, bl, l };
inline constexpr std::array<CropHandle, 8> allCropHandles { CropHandle::tl, CropHandle::t, CropHandle::tr,
    CropHandle::r, CropHandle::br, CropHandle::b, CropHandle::bl, CropHandle::l };

// What lies under a point of the crop box overlay: a handle, the box (moves it) or the
// background (draws a new box).
enum class CropPart { background, box, handle };
struct CropHit {
    CropPart part = CropPart::background;
    CropHandle handle = CropHandle::tl; // meaningful for CropPart::handle only

    friend bool operator==(const CropHit&, const CropHit&) = default;
};

// One button of the editor's aspect row: width over height, 0 for "Free".
struct AspectPreset {
    QString label;
    double ratio = 0;
};

// The crop box's arithmetic. Crops are unit rectangles of the window (origin top-left, y
// downwards); overlay coordinates are logical pixels from the top-left corner of the area the
// unit square is drawn on, of size `size`.
namespace cropbox {

// Coordinates this close to an edge snap flush with it.
inline constexpr double snapBand = 0.008;
// The smallest box a drag draws or a handle leaves, in unit terms.
inline constexpr double minimumBox = 0.05;
// How far the pointer travels before a press on the background draws, or one in the box moves.
inline constexpr qreal drawDistance = 4;
inline constexpr qreal moveDistance = 10;
// The handles' circles and their larger hit circles.
inline constexpr qreal handleDiameter = 15;
inline constexpr qreal handleHitDiameter = 33;

// 0 below the snap band, 1 above 1 minus it, the value otherwise.
double snap(double v);

// Whether the box covers the window closely enough to show the hint instead of itself: looser
// than the crop memory's test, so a stored crop just inside the edges still shows the hint.
bool isOverlayFull(const RectD& crop);

// Where an editor or a selection starts from the crop in force: exactly the unit square when
// that crop counts as the full window (a one-point toolbar cut, say), else that crop.
RectD startingRect(const RectD& cropInForce);

// The box drawn from `start` to `current` (overlay points): clamped to the window, snapped,
// at least `minSize` each way, then cut to the window. Never empty: a box begun in the last
// sliver by the right or bottom edge is moved in so that it keeps its minimum size.
RectD drawRect(QPointF start, QPointF current, QSizeF size, double minSize);
// `start` moved by `translation` (overlay points), held inside the window and snapped flush
// with an edge it comes close to; its size never changes.
RectD moveRect(const RectD& start, QPointF translation, QSizeF size);
// `start` with the handle's edges moved by `translation`, at least `minSize` each way, within
// the window, snapped.
RectD resizeRect(const RectD& start, CropHandle handle, QPointF translation, QSizeF size, double minSize);

// The box in overlay points.
QRectF boxRect(const RectD& crop, QSizeF size);
// Where a handle sits on the box.
QPointF handleAnchor(CropHandle handle, const QRectF& box);
// What a press at `point` takes: a handle (within its hit circle, the last drawn first), the
// box, or the background. With the hint shown (`showsBox` false) everything is background.
CropHit hitTest(QPointF point, const QRectF& box, bool showsBox);

// "600 × 200": the box's size in window points, each truncated towards zero.
QString sizeLabelText(const RectD& crop, QSizeF pointSize);
// The size label's centre: above the box, or just inside its top when the box starts within
// 34 points of the top; kept 60 points from the sides.
QPointF sizeLabelCenter(const QRectF& box, QSizeF size);

// The picture's place in the editor's canvas of size `canvas`: the window's shape as large as
// fits with 10 points to spare on every side, centred. Sizes under one point count as one.
QRectF canvasFit(QSizeF canvas, QSizeF windowSize);

// The editor's aspect buttons, in their order.
const std::vector<AspectPreset>& aspectPresets();
// A box of aspect `ratio` in window points filling 90 % of the window's limiting side, centred
// where `current` is but kept inside; `current` itself for ratio 0 ("Free").
RectD aspectRect(const RectD& current, double ratio, QSizeF windowSize);
// The window below a toolbar `cropTopPoints` high (the raw value when the window's height is
// unknown), the cut held within 0 … 0.8.
RectD belowToolbarRect(double cropTopPoints, double windowHeight);

} // namespace cropbox

} // namespace bastovin::setup
