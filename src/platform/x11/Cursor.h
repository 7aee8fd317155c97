#pragma once

#include "platform/x11/Connection.h"

#include <QPoint>
#include <cstdint>
#include <optional>
#include <vector>

namespace bastovin::x11 {

// The pointer's current image and where it is on the root window.
struct CursorImage {
    QPoint position; // the hot spot, in root pixels
    QPoint hotspot;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb; // premultiplied, row by row
    std::uint32_t serial = 0;
};

// Reads the cursor through XFixes; nothing when the server lacks it.
std::optional<CursorImage> readCursor(Connection& c);

// Draws the cursor onto a BGRA picture whose top-left corner sits at `origin` on the root
// window; parts outside the picture are left out.
void blendCursor(
    const CursorImage& cursor, QPoint origin, std::uint8_t* bgra, int width, int height, int stride);

} // namespace bastovin::x11
