#pragma once

#include <QImage>
#include <cstdint>
#include <memory>

namespace bastovin {

// One captured picture: B, G, R and a fourth byte in memory, top-left origin, stamped on the
// host clock. The fourth byte is not alpha: a window's picture leaves it as the X server sends
// it, and readers ignore it (the writer reads BGR0). The pixels are shared, never copied on the way to the writer:
// `owner` keeps them alive for as long as any copy of the frame exists.
struct VideoFrame {
    int width = 0;
    int height = 0;
    int stride = 0; // bytes per row
    const std::uint8_t* data = nullptr;
    std::shared_ptr<const void> owner;
    std::int64_t ptsNs = 0;

    // Shares the pixels of any picture that has width, height, stride, data and owner.
    template <typename Picture> static VideoFrame sharing(Picture&& picture, std::int64_t ptsNs)
    {
        return { picture.width, picture.height, picture.stride, picture.data, std::move(picture.owner),
            ptsNs };
    }

    // A picture drawn by the program itself (tests, benchmarks, stand-in sources).
    static VideoFrame fromImage(const QImage& source, std::int64_t ptsNs = 0)
    {
        auto image = std::make_shared<const QImage>(source.convertToFormat(QImage::Format_RGB32));
        return { image->width(), image->height(), static_cast<int>(image->bytesPerLine()), image->constBits(),
            image, ptsNs };
    }

    bool isValid() const { return data != nullptr && width > 0 && height > 0 && stride >= width * 4; }
    const std::uint8_t* row(int y) const { return data + static_cast<std::ptrdiff_t>(y) * stride; }
};

} // namespace bastovin
