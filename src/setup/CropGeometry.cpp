/*
 * Turns pointer positions and presets into crop rectangles, and crops back into places on the
 * overlay. Input in overlay points is divided by the overlay's size, worked on in unit terms with
 * clamping, minimum size and snapping, and returned as a new rectangle. hitTest tells a press on a
 * handle, the box or the background apart, which matches the split into resizeRect, moveRect and
 * drawRect. Results depend on the arguments alone; the one thing kept between calls is the fixed
 * list of aspect presets.
 */
#include "setup/CropGeometry.h"

#include "model/CropMemory.h"
#include "setup/CropTexts.h"

#include <QLineF>
#include <algorithm>
#include <cmath>

namespace bastovin::setup::cropbox {

namespace {

// Into 0 … 1; anything that is not a number counts as 0.
double unitClamp(double v)
{
    return v > 0 ? std::min(v, 1.0) : 0.0;
}

// A minimum that makes sense for a unit square.
double sanitizedMinimum(double minSize)
{
    return minSize > 0 ? std::min(minSize, 1.0) : 0.0;
}

// The overlay's size as divisors: a zero or missing side would turn every point into
// infinity; one point is the least.
QSizeF divisors(QSizeF size)
{
    return { size.width() > 1 ? size.width() : 1.0, size.height() > 1 ? size.height() : 1.0 };
}

// A corner handle passes one of the X tests and one of the Y tests, so resizeRect moves two edges
// for it; a side handle passes a single test.
bool movesMinX(CropHandle h)
{
    return h == CropHandle::tl || h == CropHandle::bl || h == CropHandle::l;
}
bool movesMaxX(CropHandle h)
{
    return h == CropHandle::tr || h == CropHandle::r || h == CropHandle::br;
}
bool movesMinY(CropHandle h)
{
    return h == CropHandle::tl || h == CropHandle::t || h == CropHandle::tr;
}
bool movesMaxY(CropHandle h)
{
    return h == CropHandle::br || h == CropHandle::b || h == CropHandle::bl;
}

// A box begun in the last sliver by the right or bottom edge snaps to start at 1; the minimum
// added to that lies wholly outside the window, and the cut to the window would leave nothing.
// Such a box starts its minimum size in from the edge instead. A start short of the sliver
// keeps its place and is cut by the edge, as the user drew it.
double inFromFarEdge(double origin, double minSize)
{
    // Snapping has already turned the sliver into exactly 1. With a minimum of 0.05 the box then
    // starts at 0.95; the snap band stands in when the minimum is smaller, so some width is left.
    return origin < 1 ? origin : 1 - std::max(minSize, snapBand);
}

// One axis of a move: held inside, then flush with an edge it comes close to.
double movedOrigin(double origin, double length)
{
    double v = std::max(0.0, origin);
    // With length 0.4, an origin of 0.597 would end at 0.997, inside the band, and becomes 0.6. A
    // length of 1 leaves no room to move and gives 0.
    v = std::min(v, 1 - length);
    if (v < snapBand)
        return 0;
    if (v + length > 1 - snapBand)
        return 1 - length;
    return v;
}

} // namespace

double snap(double v)
{
    // Both tests are strict, so 0.008 itself stays where it is. NaN fails both and is returned
    // unchanged.
    if (v < snapBand)
        return 0;
    if (v > 1 - snapBand)
        return 1;
    return v;
}

bool isOverlayFull(const RectD& crop)
{
    // Tests the sizes, not the far edges: x 0.002 with width 0.995 counts as full although the box
    // ends at 0.997.
    return crop.minX() < 0.003 && crop.minY() < 0.003 && crop.width() > 0.994 && crop.height() > 0.994;
}

RectD startingRect(const RectD& cropInForce)
{
    return isFullCrop(cropInForce) ? RectD::unit() : cropInForce;
}

RectD drawRect(QPointF start, QPointF current, QSizeF size, double minSize)
{
    const QSizeF d = divisors(size);
    const double m = sanitizedMinimum(minSize);
    const double sx = unitClamp(start.x() / d.width());
    const double sy = unitClamp(start.y() / d.height());
    const double cx = unitClamp(current.x() / d.width());
    const double cy = unitClamp(current.y() / d.height());
    // Taking the smaller and larger coordinate makes the direction of the drag irrelevant. On a
    // width of 1000, a drag from 995 to 600 gives 0.6 and 0.995; the latter snaps to 1, so the box
    // is 0.4 wide.
    const double x0 = inFromFarEdge(snap(std::min(sx, cx)), m);
    const double y0 = inFromFarEdge(snap(std::min(sy, cy)), m);
    const double x1 = snap(std::max(sx, cx));
    const double y1 = snap(std::max(sy, cy));
    // The minimum grows to the right and down. A click at 0.97 with minimum 0.05 would end at
    // 1.02, and the cut below leaves 0.03.
    const RectD box { x0, y0, std::max(x1 - x0, m), std::max(y1 - y0, m) };
    return box.intersected(RectD::unit());
}

RectD moveRect(const RectD& start, QPointF translation, QSizeF size)
{
    // The translation must be the whole way from `start`. Feeding results back in small steps
    // would hold the box at an edge, since 0 plus 0.005 snaps to 0 again.
    const QSizeF d = divisors(size);
    const RectD s = start.standardized();
    return { movedOrigin(s.x + translation.x() / d.width(), s.w),
        movedOrigin(s.y + translation.y() / d.height(), s.h), s.w, s.h };
}

RectD resizeRect(const RectD& start, CropHandle handle, QPointF translation, QSizeF size, double minSize)
{
    const QSizeF d = divisors(size);
    const double m = sanitizedMinimum(minSize);
    const double dx = translation.x() / d.width();
    const double dy = translation.y() / d.height();
    double minX = start.minX(), maxX = start.maxX(), minY = start.minY(), maxY = start.maxY();
    if (movesMinX(handle))
        minX += dx;
    if (movesMaxX(handle))
        maxX += dx;
    if (movesMinY(handle))
        minY += dy;
    if (movesMaxY(handle))
        maxY += dy;
    // The near edge is settled and snapped first, because the far edge measures its minimum from
    // it. For a box from 0.2 to 0.6 with minimum 0.05, the left handle pulled right by 0.5 asks
    // for 0.7 and is held at 0.55.
    const double x0 = snap(std::min(std::max(0.0, minX), maxX - m));
    const double x1 = snap(std::min(1.0, std::max(maxX, x0 + m)));
    const double y0 = snap(std::min(std::max(0.0, minY), maxY - m));
    const double y1 = snap(std::min(1.0, std::max(maxY, y0 + m)));
    return { x0, y0, x1 - x0, y1 - y0 };
}

QRectF boxRect(const RectD& crop, QSizeF size)
{
    // Multiplies by the plain size, not by the divisors: a zero size needs no guard here and gives
    // an empty box.
    return { crop.minX() * size.width(), crop.minY() * size.height(), crop.width() * size.width(),
        crop.height() * size.height() };
}

QPointF handleAnchor(CropHandle handle, const QRectF& box)
{
    const qreal midX = box.center().x(), midY = box.center().y();
    switch (handle) {
    case CropHandle::tl:
        return box.topLeft();
    case CropHandle::t:
        return { midX, box.top() };
    case CropHandle::tr:
        return box.topRight();
    case CropHandle::r:
        return { box.right(), midY };
    case CropHandle::br:
        return box.bottomRight();
    case CropHandle::b:
        return { midX, box.bottom() };
    case CropHandle::bl:
        return box.bottomLeft();
    case CropHandle::l:
        return { box.left(), midY };
    }
    // Each enumerator returns above; this gives any other value a defined result.
    return box.center();
}

CropHit hitTest(QPointF point, const QRectF& box, bool showsBox)
{
    if (!showsBox)
        return {};
    // Hit circles reach 16.5 points and overlap on a small box, so the search runs from the
    // topmost handle down. On a box 20 points square, a press on the top-left corner takes `l`, 10
    // points away, before `tl` is tried. Handles come before the box, so a press just inside an
    // edge resizes.
    for (auto it = allCropHandles.rbegin(); it != allCropHandles.rend(); ++it)
        if (QLineF(point, handleAnchor(*it, box)).length() <= handleHitDiameter / 2)
            return { CropPart::handle, *it };
    if (box.contains(point))
        return { CropPart::box, CropHandle::tl };
    return {};
}

QString sizeLabelText(const RectD& crop, QSizeF pointSize)
{
    // Converting infinity or NaN to an integer is undefined, so those become 0.
    const auto whole = [](double v) { return std::isfinite(v) ? static_cast<qint64>(std::trunc(v)) : 0; };
    return croptexts::sizeLabel(whole(crop.width() * pointSize.width()), whole(crop.height() * pointSize.height()));
}

QPointF sizeLabelCenter(const QRectF& box, QSizeF size)
{
    // The right-hand limit is applied last and wins when the two conflict: at a width of 100 the
    // centre lies at 40.
    const qreal x = std::min(size.width() - 60, std::max<qreal>(60, box.center().x()));
    const qreal y = box.top() > 34 ? box.top() - 18 : box.top() + 22;
    return { x, y };
}

QRectF canvasFit(QSizeF canvas, QSizeF windowSize)
{
    const qreal w = std::max<qreal>(1, windowSize.width());
    const qreal h = std::max<qreal>(1, windowSize.height());
    // A canvas of 756 × 400 and a window of 1200 × 800 give the smaller factor 0.475, so 570 × 380
    // placed at (93, 10). A canvas under 20 points would make the factor negative; it is held at 0
    // and the result is empty. A small window is enlarged, as the factor has no upper limit.
    const qreal s = std::max<qreal>(0, std::min((canvas.width() - 20) / w, (canvas.height() - 20) / h));
    const QSizeF shown(w * s, h * s);
    return { QPointF((canvas.width() - shown.width()) / 2, (canvas.height() - shown.height()) / 2), shown };
}

const std::vector<AspectPreset>& aspectPresets()
{
    static const std::vector<AspectPreset> presets {
        { croptexts::aspectFree, 0 },
        { croptexts::aspect16x9, 16.0 / 9.0 },
        { croptexts::aspect4x3, 4.0 / 3.0 },
        { croptexts::aspect1x1, 1.0 },
        { croptexts::aspect9x16, 9.0 / 16.0 },
    };
    return presets;
}

RectD aspectRect(const RectD& current, double ratio, QSizeF windowSize)
{
    if (!(ratio > 0))
        return current;
    // `a` is the window's own aspect, and dividing by it turns a ratio in points into unit terms.
    // For a 1600 × 1000 window and ratio 1, the height is 0.9 and the width 0.9 / 1.6 = 0.5625,
    // both 900 points.
    const double a = std::max<qreal>(1, windowSize.width()) / std::max<qreal>(1, windowSize.height());
    const double w = ratio >= a ? 0.9 : 0.9 * ratio / a;
    const double h = ratio >= a ? 0.9 * a / ratio : 0.9;
    // Neither side exceeds 0.9, so there is always a range to hold the centre in: with width
    // 0.5625, a centre at 0.1 moves to 0.28125.
    const double cx = std::min(std::max(current.midX(), w / 2), 1 - w / 2);
    const double cy = std::min(std::max(current.midY(), h / 2), 1 - h / 2);
    return { cx - w / 2, cy - h / 2, w, h };
}

RectD belowToolbarRect(double cropTopPoints, double windowHeight)
{
    double top = windowHeight > 1 ? cropTopPoints / windowHeight : cropTopPoints;
    // Catches NaN as well as negative cuts. The upper limit then keeps at least a fifth of the
    // window: a raw 80 with no known height ends as 0.8.
    if (!(top > 0))
        top = 0;
    top = std::min(top, 0.8);
    return { 0, top, 1, 1 - top };
}

} // namespace bastovin::setup::cropbox
