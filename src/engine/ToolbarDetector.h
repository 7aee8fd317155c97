#pragma once

#include "model/Geometry.h"

#include <QImage>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace bastovin {

struct ToolbarDetection {
    QString note; // for the user
    double heightPoints = 0;
};

// Finds how tall a browser's toolbar is in a snapshot of its window: the first sharp colour
// change between evenly coloured rows between 60 and 185 points from the top. `isChrome`: the
// window is a Chrome-family browser's, whose standard toolbar is 88 points; `scale` is the
// snapshot's pixels per point; `fullScreen`: the window is shown full screen, where the browser
// hides its toolbar.
ToolbarDetection detectToolbarHeight(const QImage& snapshot, bool isChrome, double scale, bool fullScreen);

// The same for a listed window: full screen when its frame is the size of a screen and the
// window manager shows it in full-screen state (a maximised window can be screen-sized too,
// and the browser keeps its toolbar then).
ToolbarDetection detectToolbarHeight(
    const QImage& snapshot, bool isChrome, double scale, const RectD& frame, quint32 window);

// Whether a frame is within 2 points of a screen's size each way, for the screens of the
// X display.
bool isFullScreenFrame(const RectD& frame);

// The top `rows` rows of the picture as RGBA bytes with premultiplied alpha, the top row
// first; nothing when the picture is empty or has fewer rows.
std::optional<std::vector<std::uint8_t>> topRowsPixels(const QImage& image, int rows);

} // namespace bastovin
