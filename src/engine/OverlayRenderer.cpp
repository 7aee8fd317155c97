/*
 * Draws the small pictures that are laid over a video frame, each in its own premultiplied image,
 * so that only a small area needs blending. The highlight and the click ring share one path: each
 * checks its numbers and hands radial a function from distance to alpha, and radial gets its
 * pixels from squareBox. The badge and the webcam layers are painted with QPainter instead.
 * Unusable numbers or an image that cannot be allocated give an empty optional, which the caller
 * has to test for. No state is kept between calls.
 */
#include "engine/OverlayRenderer.h"

#include "engine/DropShadow.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace bastovin::OverlayRenderer {

namespace {

// Pictures beyond this many pixels on a side are refused rather than attempted.
constexpr double maxSide = 16384.0;

// The pixels of the square of half-side `half` around (x, y), inside `clip` when there is one.
QRect squareBox(double x, double y, double half, const std::optional<QRect>& clip)
{
    // Rounded outwards so that pixels touched only in part are included: x = 10.3 with half = 4
    // gives 6 to 15, nine pixels.
    const double x0 = std::floor(x - half), y0 = std::floor(y - half);
    const double x1 = std::ceil(x + half), y1 = std::ceil(y + half);
    if (clip) {
        // The clipping is done in doubles, before the conversion to int, so a large square is
        // first cut down to coordinates that an int can hold.
        const double cx0 = std::max(x0, double(clip->left())), cy0 = std::max(y0, double(clip->top()));
        const double cx1 = std::min(x1, double(clip->left()) + clip->width());
        const double cy1 = std::min(y1, double(clip->top()) + clip->height());
        if (!(cx1 > cx0 && cy1 > cy0))
            return {};
        return QRect(int(cx0), int(cy0), int(cx1 - cx0), int(cy1 - cy0));
    }
    // With no clip to bound the square, these limits keep the conversions below within the range
    // of int.
    if (!(x1 - x0 <= maxSide && y1 - y0 <= maxSide) || std::abs(x0) > 1e9 || std::abs(y0) > 1e9)
        return {};
    return QRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
}

// A radial picture of colour (r, g, b) whose alpha at distance d from (x, y) is alpha(d), sampled at
// pixel centres; alpha is known to be 0 beyond `outer` and within `hole`, where nothing is computed.
template <typename Alpha>
std::optional<OverlayImage> radial(double x, double y, double half, const std::optional<QRect>& clip,
    double r, double g, double b, double outer, double hole, Alpha alpha)
{
    const QRect box = squareBox(x, y, half, clip);
    // A clipped box has not been measured against maxSide yet, so the size is tested here for both
    // cases.
    if (box.isEmpty() || box.width() > maxSide || box.height() > maxSide)
        return std::nullopt;
    QImage image(box.size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    image.fill(Qt::transparent);
    const double outer2 = outer * outer, hole2 = hole * hole;
    for (int row = 0; row < box.height(); ++row) {
        const double dy = box.top() + row + 0.5 - y;
        if (dy * dy > outer2)
            continue;
        // Only the columns of this row that lie within `outer`.
        const double reach = std::sqrt(outer2 - dy * dy);
        // A column's centre lies at its left edge plus 0.5. Rounding outwards may take in a column
        // too many, which the exact distance test below drops, but leaves none out.
        const int from = std::max(0, int(std::floor(x - reach - 0.5)) - box.left());
        const int to = std::min(box.width(), int(std::ceil(x + reach + 0.5)) - box.left());
        // And none of those within the hole.
        int holeFrom = to, holeTo = to;
        if (dy * dy < hole2) {
            const double inside = std::sqrt(hole2 - dy * dy);
            // The hole is rounded the other way, inwards, so that no pixel on its rim that needs
            // computing is skipped.
            holeFrom = std::clamp(int(std::ceil(x - inside + 0.5)) - box.left(), from, to);
            holeTo = std::clamp(int(std::floor(x + inside - 0.5)) - box.left(), holeFrom, to);
        }
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int col = from; col < to; ++col) {
            // On reaching the hole, col jumps to its far side, and the row ends if nothing is left
            // there. Without a hole holeFrom equals to, which col never reaches inside the loop.
            if (col == holeFrom && (col = holeTo) >= to)
                break;
            const double dx = box.left() + col + 0.5 - x;
            const double d2 = dx * dx + dy * dy;
            if (d2 > outer2 || d2 < hole2)
                continue;
            // The format is premultiplied, so each colour is scaled by the alpha and must not
            // exceed it. At the centre of the highlight a is 0.42 · 255 = 107.1, which gives alpha
            // 107, red 107, green 91 and blue 11.
            const double a = std::clamp(alpha(double(std::sqrt(float(d2)))), 0.0, 1.0) * 255.0;
            line[col] = qRgba(int(r * a + 0.5), int(g * a + 0.5), int(b * a + 0.5), int(a + 0.5));
        }
    }
    return OverlayImage { std::move(image), box.topLeft() };
}

// A 72-dpi picture, on which a font's point size is its pixel size.
constexpr int dotsPerMeter72 = 2835;

// The same font has to serve for measuring and painting, or the text would not fit its badge.
// Subpixel antialiasing is off because it needs a separate coverage for each colour channel, while
// the picture has one alpha per pixel.
QFont badgeFont(double s)
{
    QFont font(QString::fromLatin1(fontFamily));
    font.setWeight(QFont::DemiBold);
    font.setPointSizeF(24.0 * s);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    return font;
}

} // namespace

std::optional<OverlayImage> cursorHighlight(double x, double y, double r, std::optional<QRect> clip)
{
    // Written as a negation so that a NaN radius is refused too. With r above 1 the divisor r -
    // inner cannot be zero.
    if (!(r > 1.0) || !std::isfinite(r) || !std::isfinite(x) || !std::isfinite(y))
        return std::nullopt;
    // For r = 40 the alpha stays at 0.42 out to 10 and then loses 0.014 per pixel, so it is 0.21
    // at 25.
    const double a = 0.42, inner = 0.25 * r, fade = a / (r - inner);
    return radial(x, y, r, clip, 1.0, 0.85, 0.1, r, 0.0, [=](double d) {
        if (d <= inner)
            return a;
        return d >= r ? 0.0 : (r - d) * fade;
    });
}

std::optional<OverlayImage> clickRing(double x, double y, double t, double s, std::optional<QRect> clip)
{
    // Halfway through its life at two pixels per point, t = 0.5 and s = 2, the ring has R = 72,
    // strength 0.175 and an inner radius of 39.6.
    const double R = (40.0 * t + 16.0) * s;
    if (!(R > 1.0) || !std::isfinite(R) || !std::isfinite(x) || !std::isfinite(y))
        return std::nullopt;
    const double strength = 0.7 * (1.0 - t) * (1.0 - t), inner = 0.55 * R;
    const double rise = 1.0 / (R - inner);
    // The soft edge ends half a pixel beyond R, hence the outer limit of R + 0.5. A box of
    // half-side R still suffices, since the centres of the pixels next to it lie at least that far
    // out.
    return radial(x, y, R, clip, 1.0, 0.3, 0.3, R + 0.5, inner, [=](double d) {
        if (d <= inner)
            return 0.0;
        // Rising towards R, and cut at R with a one-pixel soft edge: a ring, not a square.
        const double ramp = std::min(1.0, (d - inner) * rise);
        const double edge = std::clamp(R - d + 0.5, 0.0, 1.0);
        return strength * ramp * edge;
    });
}

std::optional<QImage> keystrokeBadge(const QString& text, double s)
{
    if (!(s > 0.0) || !std::isfinite(s))
        return std::nullopt;
    const QFont font = badgeFont(s);
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    probe.setDotsPerMeterX(dotsPerMeter72);
    probe.setDotsPerMeterY(dotsPerMeter72);
    const QFontMetricsF metrics(font, &probe);
    const double tw = metrics.horizontalAdvance(text), th = metrics.height();
    // This leaves 20 points at each side and 11 above and below: at s = 1, a text of 100 × 28
    // gives a badge of 140 × 50.
    const double w = std::ceil(40.0 * s + tw), h = std::ceil(22.0 * s + th);
    if (!(w > 2.0 && h > 2.0) || w > maxSide || h > maxSide)
        return std::nullopt;

    QImage image(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    image.setDotsPerMeterX(dotsPerMeter72);
    image.setDotsPerMeterY(dotsPerMeter72);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    QPainterPath body;
    body.addRoundedRect(QRectF(0, 0, w, h), h / 2.6, h / 2.6);
    p.fillPath(body, QColor::fromRgbF(0.06f, 0.06f, 0.06f, 0.78f));
    p.setFont(font);
    p.setPen(Qt::white);
    // drawText takes the position of the baseline, so the ascent is added to the top padding.
    p.drawText(QPointF(20.0 * s, 11.0 * s + metrics.ascent()), text);
    p.end();
    return image;
}

std::optional<WebcamLayers> webcamLayers(int width, int height, const QRectF& bubble, double s)
{
    if (width <= 0 || height <= 0 || !(bubble.width() > 0 && bubble.height() > 0) || !(s > 0)
        || !std::isfinite(bubble.x()) || !std::isfinite(bubble.y()) || bubble.width() > maxSide
        || bubble.height() > maxSide || std::abs(bubble.x()) > 1e6 || std::abs(bubble.y()) > 1e6)
        return std::nullopt;
    const QPointF shadowOffset(0.0, 6.0 * s); // downwards
    const double blur = 18.0 * s;
    // For s = 2 the blur is 36 and the margin 55 pixels.
    const int margin = int(std::ceil(1.5 * blur)) + 1; // three σ of the blur
    const QRect disc = bubble.toAlignedRect();
    const QRect shadowBox
        = bubble.translated(shadowOffset).toAlignedRect().adjusted(-margin, -margin, margin, margin);
    const QRect box = (disc | shadowBox) & QRect(0, 0, width, height);
    if (box.isEmpty())
        return std::nullopt;

    QPainterPath shape;
    shape.addEllipse(bubble);

    // A failed allocation comes back as a null image, and the callers' results are tested together
    // below.
    auto blank = [&] {
        QImage image(box.size(), QImage::Format_ARGB32_Premultiplied);
        if (!image.isNull())
            image.fill(Qt::transparent);
        return image;
    };
    WebcamLayers layers;
    layers.box = box;
    layers.rect = bubble;

    layers.mask = blank();
    layers.ring = blank();
    layers.shadow = dropShadow(shape, box, shadowOffset, blur, QColor::fromRgbF(0, 0, 0, 0.5f));
    if (layers.mask.isNull() || layers.ring.isNull() || layers.shadow.isNull())
        return std::nullopt;

    // The solid disc is painted over the shadow as well, so the shadow layer is opaque black
    // wherever the disc is.
    for (QImage* image : { &layers.mask, &layers.shadow }) {
        QPainter p(image);
        p.setRenderHint(QPainter::Antialiasing);
        // The shape is in canvas coordinates while the images begin at the corner of box.
        p.translate(-QPointF(box.topLeft()));
        p.fillPath(shape, Qt::black);
    }
    {
        // A pen is centred on its path, so the ellipse is inset by half the pen's width to keep
        // the ring's outer edge on the bubble's: at s = 2 the ring is 6 wide and inset by 3.
        const double w = std::max(3.0 * s, 2.0);
        QPainter p(&layers.ring);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-QPointF(box.topLeft()));
        p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.92f), w));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(bubble.adjusted(w / 2, w / 2, -w / 2, -w / 2));
    }
    return layers;
}

} // namespace bastovin::OverlayRenderer
