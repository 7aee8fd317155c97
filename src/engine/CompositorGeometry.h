#pragma once

#include "model/FrameStyle.h"
#include "model/Geometry.h"
#include "model/RecordingChoices.h"

#include <QPointF>
#include <QRect>
#include <QSize>
#include <optional>

namespace bastovin::compositing {

// Rounded half away from zero, as every rounding of the frame geometry is; a value that is not a
// number gives 0 and values beyond the int range are held at its ends.
int roundToInt(double v);

// The part of a captured frame of srcW × srcH pixels that the recording shows, in source pixels
// with a top-left origin. Without a custom crop the top `cropTopPoints` × `pixelsPerPoint` rows
// are cut (at most all but two); with one, the crop is at least 8 × 8 where the frame allows and
// always inside the frame. Nothing when no pixel is left.
std::optional<QRect> cropRect(
    int srcW, int srcH, const std::optional<RectD>& customCrop, double cropTopPoints, double pixelsPerPoint);

// The window's area in the output: the card less the title bar at its top.
RectD contentRect(const FrameLayout& layout);
// The same in whole pixels, inside the canvas.
QRect contentPixels(const FrameLayout& layout);

// Where a crop of `crop` pixels lands in the content: fitted keeping its aspect ratio and centred
// on whole pixels. Within 0.001 of scale 1 the pixels are copied 1:1 (a 0.1 % mismatch then cuts
// a pixel instead of resampling the whole frame).
struct Placement {
    double scale = 1; // content pixels per crop pixel
    bool resample = false;
    QRect image; // the crop's pixels on the canvas, before cutting to the content
};
Placement place(QSize crop, const RectD& content);

// Screen points of the recorded window (its frame in global points) to canvas pixels.
struct PointMapping {
    RectD windowFrame;
    QSize source; // the whole captured frame
    QPoint cropOrigin; // in source pixels
    Placement placement;

    // Output pixels per screen point.
    double pointScale() const;
    // Whether a screen point lies on the window, edges included.
    bool contains(QPointF p) const;
    QPointF map(QPointF p) const;
};

// The webcam bubble's square on the canvas (top-left origin), `size` of the content's height, in
// `corner` with a margin of 3 % of the content's shorter side. It may reach beyond the canvas
// when the content is narrow; whoever draws it clips it.
RectD webcamBubble(const RectD& content, double canvasHeight, WebcamCorner corner, WebcamSize size);

} // namespace bastovin::compositing
