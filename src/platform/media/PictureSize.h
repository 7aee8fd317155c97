#pragma once

#include <algorithm>
#include <cmath>

namespace bastovin::media {

struct PictureSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// `picture` scaled to fit inside `box` with its aspect kept, never enlarged; each side at
// least 1 pixel.
inline PictureSize fitInside(PictureSize picture, PictureSize box)
{
    if (picture.width <= 0 || picture.height <= 0)
        return {};
    const double scale
        = std::min({ 1.0, double(box.width) / picture.width, double(box.height) / picture.height });
    return { std::max(1, int(std::lround(picture.width * scale))),
        std::max(1, int(std::lround(picture.height * scale))) };
}

} // namespace bastovin::media
