#include "engine/DropShadow.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace bastovin {

namespace {

// Widths of three box blurs whose sum approximates a Gaussian of σ (the usual odd-width pair
// wl, wl + 2, mixed so that the variances add up to σ²).
std::array<int, 3> boxRadii(double sigma)
{
    const int n = 3;
    int wl = int(std::floor(std::sqrt(12.0 * sigma * sigma / n + 1.0)));
    if (wl % 2 == 0)
        --wl;
    const int wu = wl + 2;
    const double m
        = std::round((12.0 * sigma * sigma - n * wl * wl - 4.0 * n * wl - 3.0 * n) / (-4.0 * wl - 4.0));
    std::array<int, 3> radii {};
    for (int i = 0; i < n; ++i)
        radii[i] = ((i < m ? wl : wu) - 1) / 2;
    return radii;
}

// One box pass along each of `lines` lines of `length` values; zero beyond both ends.
void boxPass(const std::uint16_t* in, std::uint16_t* out, int lines, int length, int radius)
{
    const double inverse = 1.0 / (2.0 * radius + 1.0);
    for (int l = 0; l < lines; ++l) {
        const std::uint16_t* src = in + std::size_t(l) * length;
        std::uint16_t* dst = out + std::size_t(l) * length;
        std::uint64_t sum = 0;
        for (int j = 0; j <= std::min(radius, length - 1); ++j)
            sum += src[j];
        for (int i = 0; i < length; ++i) {
            dst[i] = static_cast<std::uint16_t>(double(sum) * inverse + 0.5);
            const int add = i + radius + 1, drop = i - radius;
            if (add < length)
                sum += src[add];
            if (drop >= 0)
                sum -= src[drop];
        }
    }
}

void transpose(const std::uint16_t* in, std::uint16_t* out, int rows, int cols)
{
    constexpr int block = 32;
    for (int r0 = 0; r0 < rows; r0 += block)
        for (int c0 = 0; c0 < cols; c0 += block)
            for (int r = r0; r < std::min(rows, r0 + block); ++r)
                for (int c = c0; c < std::min(cols, c0 + block); ++c)
                    out[std::size_t(c) * rows + r] = in[std::size_t(r) * cols + c];
}

} // namespace

void blurAlpha(QImage& image, double sigma)
{
    if (image.isNull() || image.format() != QImage::Format_Alpha8 || !(sigma > 0.2))
        return;
    const int w = image.width(), h = image.height();
    std::vector<std::uint16_t> a(std::size_t(w) * h), b(a.size());
    for (int y = 0; y < h; ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < w; ++x)
            a[std::size_t(y) * w + x] = static_cast<std::uint16_t>(line[x] << 8);
    }
    const auto radii = boxRadii(sigma);
    for (int r : radii) {
        boxPass(a.data(), b.data(), h, w, r);
        std::swap(a, b);
    }
    transpose(a.data(), b.data(), h, w);
    std::swap(a, b);
    for (int r : radii) {
        boxPass(a.data(), b.data(), w, h, r);
        std::swap(a, b);
    }
    transpose(a.data(), b.data(), w, h);
    for (int y = 0; y < h; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < w; ++x)
            line[x] = static_cast<uchar>((b[std::size_t(y) * w + x] + 128) >> 8);
    }
}

QImage dropShadow(
    const QPainterPath& shape, const QRect& box, QPointF offset, double blur, const QColor& colour)
{
    if (box.isEmpty())
        return {};
    const double sigma = std::max(0.0, blur / 2.0);
    // A wide blur loses nothing when it is made at a half or a quarter of the size and sampled
    // back up, and costs a fourth or a sixteenth.
    const int factor = sigma >= 16 ? 4 : sigma >= 4 ? 2 : 1;
    const int margin = int(std::ceil(3.0 * sigma)) + 2 * factor;
    const QRect scratchRect = box.adjusted(-margin, -margin, margin, margin);
    const QSize smallSize(
        (scratchRect.width() + factor - 1) / factor, (scratchRect.height() + factor - 1) / factor);
    QImage alpha(smallSize, QImage::Format_Alpha8);
    if (alpha.isNull())
        return {};
    alpha.fill(0);
    {
        QPainter p(&alpha);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(1.0 / factor, 1.0 / factor);
        p.translate(offset - QPointF(scratchRect.topLeft()));
        p.fillPath(shape, Qt::black);
    }
    blurAlpha(alpha, sigma / factor);

    QImage out(box.size(), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return {};
    const QColor c = colour.toRgb();
    const double r = c.redF(), g = c.greenF(), bl = c.blueF(), a = c.alphaF();
    // Bilinear samples of the blurred coverage at the centre of every pixel of the box, with
    // weights of 8 bits; the columns' taps are the same on every row.
    auto position = [&](int i, int limit, int& at, int& weight) {
        const double s = std::clamp((i + margin + 0.5) / factor - 0.5, 0.0, double(limit - 1));
        at = int(s);
        weight = int((s - at) * 256.0 + 0.5);
    };
    std::vector<int> columns(std::size_t(box.width())), columnWeights(std::size_t(box.width()));
    for (int x = 0; x < box.width(); ++x)
        position(x, smallSize.width(), columns[std::size_t(x)], columnWeights[std::size_t(x)]);
    // The tint of each coverage value, premultiplied.
    QRgb tint[256];
    for (int v = 0; v < 256; ++v) {
        const double k = v * a;
        tint[v] = qRgba(int(r * k + 0.5), int(g * k + 0.5), int(bl * k + 0.5), int(k + 0.5));
    }
    for (int y = 0; y < box.height(); ++y) {
        int sy, fy;
        position(y, smallSize.height(), sy, fy);
        const uchar* row0 = alpha.constScanLine(sy);
        const uchar* row1 = alpha.constScanLine(std::min(sy + 1, smallSize.height() - 1));
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < box.width(); ++x) {
            const int sx = columns[std::size_t(x)], fx = columnWeights[std::size_t(x)];
            const int sx1 = std::min(sx + 1, smallSize.width() - 1);
            const int top = row0[sx] * (256 - fx) + row0[sx1] * fx;
            const int bottom = row1[sx] * (256 - fx) + row1[sx1] * fx;
            dst[x] = tint[(top * (256 - fy) + bottom * fy + 32768) >> 16];
        }
    }
    return out;
}

} // namespace bastovin
