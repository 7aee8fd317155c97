#pragma once

#include <cstddef>
#include <cstdint>

namespace bastovin::media {

// Turns a picture plane clockwise by `degrees` (0, 90, 180 or 270) from `from` (width x
// height elements of `Element` bytes each, rows `fromStride` bytes apart) into `to` (rows
// `toStride` bytes apart; height x width after a quarter turn).
void rotatePlane(const std::uint8_t* from, std::ptrdiff_t fromStride, int width, int height,
    std::size_t elementBytes, int degrees, std::uint8_t* to, std::ptrdiff_t toStride);

} // namespace bastovin::media
