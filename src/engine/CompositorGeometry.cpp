/*
 * Works out which pixels of a captured frame are shown and where they land on the output canvas.
 * cropRect picks the source pixels, contentRect gives the room under the title bar, and place fits
 * the one into the other. PointMapping carries screen points along the same path, so its crop
 * origin and Placement must come from the same crop. The functions keep no state.
 */
#include "engine/CompositorGeometry.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace bastovin::compositing {

int roundToInt(double v)
{
    if (std::isnan(v))
        return 0;
    const double r = std::round(v); // halves away from zero
    // Casting a double beyond int's range is undefined behaviour, so both ends are caught before
    // the cast.
    if (r >= double(INT_MAX))
        return INT_MAX;
    if (r <= double(INT_MIN))
        return INT_MIN;
    return int(r);
}

std::optional<QRect> cropRect(
    int srcW, int srcH, const std::optional<RectD>& customCrop, double cropTopPoints, double pixelsPerPoint)
{
    if (srcW <= 0 || srcH <= 0)
        return std::nullopt;
    QRect crop;
    if (!customCrop) {
        // With a single row, srcH - 2 is -1: the crop becomes two rows from -1, and the cut to the
        // frame below leaves row 0.
        const int top = std::min(std::max(roundToInt(cropTopPoints * pixelsPerPoint), 0), srcH - 2);
        crop = QRect(0, top, srcW, srcH - top);
    } else {
        const RectD& c = *customCrop;
        // At least 8 pixels each way where the frame has them; a frame under 8 pixels keeps the
        // origin at its edge instead of before it.
        const int x0 = std::max(0, std::min(std::max(roundToInt(c.minX() * srcW), 0), srcW - 8));
        const int y0 = std::max(0, std::min(std::max(roundToInt(c.minY() * srcH), 0), srcH - 8));
        // The origin stops 8 pixels short of the far edge, so the minimum still fits: at srcW 1000
        // a crop from 0.995 starts at 992, not 995, and is 8 wide.
        const int w = std::min(std::max(roundToInt(c.width() * srcW), 8), srcW - x0);
        const int h = std::min(std::max(roundToInt(c.height() * srcH), 8), srcH - y0);
        crop = QRect(x0, y0, w, h);
    }
    crop &= QRect(0, 0, srcW, srcH);
    if (crop.isEmpty())
        return std::nullopt;
    return crop;
}

RectD contentRect(const FrameLayout& layout)
{
    const RectD card = layout.card.standardized();
    const double bar = std::max(0.0, layout.titleBarHeight);
    return { card.x, card.y + bar, card.w, std::max(0.0, card.h - bar) };
}

QRect contentPixels(const FrameLayout& layout)
{
    const RectD c = contentRect(layout);
    const int x0 = roundToInt(c.minX()), x1 = roundToInt(c.maxX());
    const int y0 = roundToInt(c.minY()), y1 = roundToInt(c.maxY());
    const QRect canvas(
        0, 0, std::max(0, roundToInt(layout.canvas.w)), std::max(0, roundToInt(layout.canvas.h)));
    if (x1 <= x0 || y1 <= y0)
        return {};
    return QRect(x0, y0, x1 - x0, y1 - y0) & canvas;
}

Placement place(QSize crop, const RectD& content)
{
    Placement out;
    if (crop.isEmpty() || !(content.width() > 0) || !(content.height() > 0))
        return out;
    const double cw = crop.width(), ch = crop.height();
    // The smaller ratio lets both sides fit: 1600 × 1000 in 800 × 600 gives 0.5, so 800 × 500 with
    // 50 free rows above and below.
    const double s = std::min(content.width() / cw, content.height() / ch);
    out.scale = s;
    out.resample = std::abs(s - 1.0) > 0.001;
    const int w = out.resample ? std::max(1, roundToInt(cw * s)) : crop.width();
    const int h = out.resample ? std::max(1, roundToInt(ch * s)) : crop.height();
    const int left = roundToInt(content.minX() + (content.width() - cw * s) / 2);
    const int top = roundToInt(content.minY() + (content.height() - ch * s) / 2);
    out.image = QRect(left, top, w, h);
    return out;
}

double PointMapping::pointScale() const
{
    return source.width() / windowFrame.width() * placement.scale;
}

bool PointMapping::contains(QPointF p) const
{
    const double nx = (p.x() - windowFrame.minX()) / windowFrame.width();
    const double ny = (p.y() - windowFrame.minY()) / windowFrame.height();
    // A frame of zero width or height divides to NaN or infinity, which fails here.
    return nx >= 0 && nx <= 1 && ny >= 0 && ny <= 1;
}

QPointF PointMapping::map(QPointF p) const
{
    const double nx = (p.x() - windowFrame.minX()) / windowFrame.width();
    const double ny = (p.y() - windowFrame.minY()) / windowFrame.height();
    // The crop's origin comes off in source pixels, before scaling: for a frame 1000 points wide
    // at 100, a source of 2000, origin 200, scale 0.5 and the image at 40, x 600 gives (1000 -
    // 200) × 0.5 + 40 = 440.
    const double s = placement.scale;
    return { (nx * source.width() - cropOrigin.x()) * s + placement.image.left(),
        (ny * source.height() - cropOrigin.y()) * s + placement.image.top() };
}

RectD webcamBubble(const RectD& content, double canvasHeight, WebcamCorner corner, WebcamSize size)
{
    const double side = std::round(content.height() * webcamSideFraction(size));
    const double margin = 0.03 * std::min(content.width(), content.height());
    const bool right = corner == WebcamCorner::topRight || corner == WebcamCorner::bottomRight;
    const bool bottom = corner == WebcamCorner::bottomLeft || corner == WebcamCorner::bottomRight;
    const double x = right ? content.maxX() - margin - side : content.minX() + margin;
    const double y = bottom ? content.maxY() - margin - side : content.minY() + margin;
    // The bubble's rows are rounded from the canvas's bottom edge, as the frame is laid out.
    const double fromBottom = std::round(canvasHeight - y - side);
    // On a canvas of 1080, y 20.5 with side 200 lies 859.5 from the bottom, rounded to 860: the
    // top is 20, where rounding y itself gives 21.
    return { std::round(x), canvasHeight - fromBottom - side, side, side };
}

} // namespace bastovin::compositing
