#pragma once

#include "engine/Bt709.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <vector>

struct AVBufferRef;
struct AVFrame;

namespace bastovin {

// Three planes (Y, Cb, Cr) of full resolution, wherever they lie: a canvas of our own, or the
// encoder's luma plane beside our chroma planes. Does not own the pixels.
struct YuvPlanes {
    std::uint8_t* data[3] = {};
    int stride[3] = {};
    int width = 0;
    int height = 0;

    QRect rect() const { return { 0, 0, width, height }; }
    std::uint8_t* at(int i, int x, int y) const { return data[i] + std::ptrdiff_t(y) * stride[i] + x; }

    void fill(const QRect& rect, bt709::Yuv colour) const;
    // Copies `area` of `from` here, with its top-left corner at `to`.
    void copy(const YuvPlanes& from, const QRect& area, QPoint to) const;
    // sRGB of one pixel, for tests and dumps.
    QRgb rgbAt(int x, int y) const;
};

// The compositor's working picture: three full-resolution planes in one refcounted buffer, so a
// libswscale destination frame can point straight into it. Working at full chroma resolution
// lets the window, the layers and the overlays land on any pixel, odd or even; the encoder's
// 4:2:0 chroma is made from it once per frame.
class YuvCanvas {
public:
    YuvCanvas() = default;
    YuvCanvas(int width, int height); // isNull() when the memory cannot be had
    ~YuvCanvas();
    YuvCanvas(YuvCanvas&& other) noexcept;
    YuvCanvas& operator=(YuvCanvas&& other) noexcept;
    YuvCanvas(const YuvCanvas&) = delete;
    YuvCanvas& operator=(const YuvCanvas&) = delete;

    bool isNull() const { return buffer_ == nullptr; }
    int width() const { return planes_.width; }
    int height() const { return planes_.height; }
    QRect rect() const { return planes_.rect(); }
    const YuvPlanes& planes() const { return planes_; }
    std::uint8_t* at(int i, int x, int y) const { return planes_.at(i, x, y); }
    AVBufferRef* buffer() const { return buffer_; }

    void fill(const QRect& rect, bt709::Yuv colour) const { planes_.fill(rect, colour); }
    QRgb rgbAt(int x, int y) const { return planes_.rgbAt(x, y); }
    // Writes `region` into a YUV 4:2:0 frame of the same size, widened to whole 2×2 blocks: the
    // luma as it is (unless `chromaOnly`), the chroma filtered [1 2 1] across and [1 1] down,
    // which sites it where H.264 expects it (left, between rows).
    void writeTo420(AVFrame* dst, const QRect& region, bool chromaOnly = false) const;
    // The opposite way, for tests and dumps: full-resolution chroma from a 4:2:0 frame by
    // repeating each sample.
    static YuvCanvas from420(const AVFrame* src);
    QImage toImage() const;

private:
    AVBufferRef* buffer_ = nullptr;
    YuvPlanes planes_;
};

// A premultiplied picture in YCbCr terms, ready to lay over a canvas: for a colour c with alpha a,
// "c over d" in RGB is "(M·c + a·offset) + (1 − a)·d" in YCbCr, since the colour matrix is affine.
// Values are 8.8 fixed point; alpha runs 0..256.
struct YuvOverlay {
    QRect rect; // where it lies on the canvas
    std::vector<std::uint16_t> y, u, v, a;
    // Per row, the columns [first, last) outside which it is transparent.
    std::vector<std::pair<int, int>> rows;

    bool isEmpty() const { return rect.isEmpty(); }
    static YuvOverlay fromImage(const QImage& image, QPoint origin);
    // Laid over `canvas` where it lies, or with its top-left corner at `at`; drawn only inside
    // `clip`.
    void blendOnto(const YuvPlanes& canvas, const QRect& clip) const
    {
        blendAt(canvas, rect.topLeft(), clip);
    }
    void blendAt(const YuvPlanes& canvas, QPoint at, const QRect& clip) const;
};

// Pixels of a window area that are not simply the window: out = K·window + C per plane, where the
// rounded corners, the border ring and the card's shadow meet the window. K runs 0..256, C is 8.8.
struct EdgeSpans {
    struct Span {
        int y, x, length, offset;
    };
    std::vector<Span> spans;
    std::vector<std::uint16_t> k, cy, cu, cv;

    void applyTo(const YuvPlanes& canvas) const;
};

// One row of a layer whose colour is partly fixed and partly taken from a picture (the webcam's):
// out = fixed + weight·picture + (1 − alpha)·out, with fixed 8.8 and weight, alpha 0..256.
void mixRow(const std::uint16_t* fixed, const std::uint16_t* weight, const std::uint8_t* picture,
    const std::uint16_t* alpha, int n, std::uint8_t* out);

// Opaque BGRX pixels straight into the whole of a YUV 4:2:0 frame, 1:1: the same values
// convertBgrx and writeTo420 give together, two rows at a time, without full-size chroma planes
// in between.
void convertBgrxTo420(const std::uint8_t* src, int srcStride, AVFrame* dst);

// Opaque BGRX pixels (B, G, R, X in memory) to the three planes, 1:1, at `at` on the canvas.
void convertBgrx(
    const std::uint8_t* src, int srcStride, int width, int height, const YuvPlanes& canvas, QPoint at);

} // namespace bastovin
