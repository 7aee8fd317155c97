/*
 * Copies a picture plane element by element to its turned place, treating each element as opaque
 * bytes. rotatePlane picks an integer type of the element's size, and the rotate template walks
 * the source and computes each target position. The planes must not overlap, since targets are
 * written while other source elements are still unread.
 */
#include "platform/media/PlaneRotation.h"

#include <algorithm>
#include <cstring>

namespace bastovin::media {

namespace {

template <typename Element>
void rotate(const std::uint8_t* from, std::ptrdiff_t fromStride, int width, int height, int degrees,
    std::uint8_t* to, std::ptrdiff_t toStride)
{
    // Strides count bytes while x counts elements, so only x is scaled. memcpy spares the rows
    // from having to be aligned for Element.
    auto source = [&](int x, int y) {
        Element e;
        std::memcpy(&e, from + y * fromStride + std::ptrdiff_t(x) * sizeof(Element), sizeof e);
        return e;
    };
    auto put = [&](int x, int y, Element e) {
        std::memcpy(to + y * toStride + std::ptrdiff_t(x) * sizeof(Element), &e, sizeof e);
    };
    // In tiles, so both pictures are walked within a few cache lines at a time.
    constexpr int kTile = 32;
    for (int ty = 0; ty < height; ty += kTile) {
        for (int tx = 0; tx < width; tx += kTile) {
            // Tiles at the right and bottom edges are cut short: a width of 70 gives columns 0-31,
            // 32-63 and 64-69.
            const int yEnd = std::min(ty + kTile, height), xEnd = std::min(tx + kTile, width);
            for (int y = ty; y < yEnd; ++y) {
                for (int x = tx; x < xEnd; ++x) {
                    const Element e = source(x, y);
                    switch (degrees) {
                    case 90:
                        // In a plane 3 wide and 2 high, (0,0) lands at (1,0) and (0,1) at (0,0):
                        // the bottom row becomes the left column.
                        put(height - 1 - y, x, e);
                        break;
                    case 180:
                        put(width - 1 - x, height - 1 - y, e);
                        break;
                    case 270:
                        // In the same 3 x 2 plane, the top right element (2,0) lands at (0,0).
                        put(y, width - 1 - x, e);
                        break;
                    default:
                        put(x, y, e);
                        break;
                    }
                }
            }
        }
    }
}

} // namespace

void rotatePlane(const std::uint8_t* from, std::ptrdiff_t fromStride, int width, int height,
    std::size_t elementBytes, int degrees, std::uint8_t* to, std::ptrdiff_t toStride)
{
    switch (elementBytes) {
    case 1:
        rotate<std::uint8_t>(from, fromStride, width, height, degrees, to, toStride);
        break;
    case 2:
        rotate<std::uint16_t>(from, fromStride, width, height, degrees, to, toStride);
        break;
    case 4:
        rotate<std::uint32_t>(from, fromStride, width, height, degrees, to, toStride);
        break;
    // Other element sizes write nothing, so `to` keeps its old contents.
    default:
        break;
    }
}

} // namespace bastovin::media
