#pragma once

#include <QRectF>
#include <QSizeF>
#include <algorithm>
#include <cmath>

namespace bastovin {

// A size in points or pixels.
struct SizeD {
    double w = 0;
    double h = 0;

    bool isEmpty() const { return !(w > 0) || !(h > 0); }
    QSizeF toQSizeF() const { return { w, h }; }
    static SizeD fromQSizeF(const QSizeF& s) { return { s.width(), s.height() }; }

    friend bool operator==(const SizeD&, const SizeD&) = default;
};

// A rectangle with its origin at the top-left corner and y growing downwards, as on X11, in
// QImage and in every frame layout and crop of the program. A negative width or height is
// read as extending the other way, as the edges below show.
struct RectD {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;

    static constexpr RectD unit() { return { 0, 0, 1, 1 }; }

    double minX() const { return std::min(x, x + w); }
    double maxX() const { return std::max(x, x + w); }
    double minY() const { return std::min(y, y + h); }
    double maxY() const { return std::max(y, y + h); }
    double midX() const { return x + w / 2; }
    double midY() const { return y + h / 2; }
    double width() const { return std::abs(w); }
    double height() const { return std::abs(h); }
    SizeD size() const { return { w, h }; }

    bool isFinite() const
    {
        return std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h);
    }
    // Empty when it covers no area, or when a coordinate is not a finite number.
    bool isEmpty() const { return !isFinite() || w == 0 || h == 0; }

    // The same rectangle with a non-negative width and height.
    RectD standardized() const { return { minX(), minY(), width(), height() }; }

    // The part of this rectangle inside `other`. When they do not overlap the result has zero
    // width and height and its origin lies inside `other`: always finite, never a special
    // "null" rectangle, so callers can test its size without a separate check.
    RectD intersected(const RectD& other) const
    {
        const RectD b = other.standardized();
        if (!isFinite() || !b.isFinite())
            return { b.isFinite() ? b.x : 0, b.isFinite() ? b.y : 0, 0, 0 };
        const double x0 = std::max(minX(), b.x);
        const double y0 = std::max(minY(), b.y);
        const double x1 = std::min(maxX(), b.x + b.w);
        const double y1 = std::min(maxY(), b.y + b.h);
        if (x1 <= x0 || y1 <= y0)
            return { std::clamp(x0, b.x, b.x + b.w), std::clamp(y0, b.y, b.y + b.h), 0, 0 };
        // A side that needs no clipping keeps its exact size.
        const double cw = (x0 == minX() && x1 == maxX()) ? width() : x1 - x0;
        const double ch = (y0 == minY() && y1 == maxY()) ? height() : y1 - y0;
        return { x0, y0, cw, ch };
    }

    RectD offsetBy(double dx, double dy) const { return { x + dx, y + dy, w, h }; }
    RectD insetBy(double dx, double dy) const { return { x + dx, y + dy, w - 2 * dx, h - 2 * dy }; }

    QRectF toQRectF() const { return { x, y, w, h }; }
    static RectD fromQRectF(const QRectF& r) { return { r.x(), r.y(), r.width(), r.height() }; }

    friend bool operator==(const RectD&, const RectD&) = default;
};

} // namespace bastovin
