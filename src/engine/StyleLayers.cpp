/*
 * Draws the parts of a styled frame that stay still, once, so they can be laid under and over each
 * video frame. build() checks the numbers first, then paints the background, adds the shadow and a
 * black card to it, and makes the mask, the border ring and the title bar from the same card
 * rectangle. The size-dependent strokes, blurs and text scale with the layout's unit. If the
 * memory for one picture is refused, build() returns nothing rather than a partial set.
 */
#include "engine/StyleLayers.h"

#include "engine/DropShadow.h"
#include "model/HexColor.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace bastovin {

namespace {

// Larger than any size an encoder takes; beyond it the layers are refused rather than attempted.
constexpr double maxCanvasSide = 16384.0;
// A 72-dpi picture, on which a font's point size is its pixel size.
constexpr int dotsPerMeter72 = 2835;

// A negative radius counts as 0 and gives square corners. The mask, the shadow and the border take
// their outline from here, so their corners agree.
QPainterPath roundedCard(const RectD& card, double radius)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    const double r = std::max(0.0, radius);
    path.addRoundedRect(card.toQRectF(), r, r);
    return path;
}

// A new QImage holds whatever was in its memory, so it is cleared before it is painted on. A null
// picture (no memory) is handed back as it is for the caller to test.
QImage blank(int w, int h, QImage::Format format)
{
    QImage image(w, h, format);
    if (!image.isNull())
        image.fill(Qt::transparent);
    return image;
}

// Every branch covers the whole canvas, which build() relies on: it passes a picture whose pixels
// are not yet set.
void drawBackground(QImage& image, const FrameStyle& style, const QImage& picture)
{
    const double W = image.width(), H = image.height();
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (style.background == BackgroundPreset::image && !picture.isNull() && picture.width() > 0
        && picture.height() > 0) {
        // Fill the canvas, centred; whatever sticks out is cut off.
        const double k = std::max(W / picture.width(), H / picture.height());
        // A 4000 x 3000 picture on a 1920 x 1080 canvas: k = max(0.48, 0.36) = 0.48, so it is
        // drawn 1920 x 1440 from y = -180, losing 180 rows at the top and at the bottom.
        const QSizeF size(picture.width() * k, picture.height() * k);
        // Keeps the background opaque where the picture itself is transparent.
        p.fillRect(QRectF(0, 0, W, H), Qt::black);
        p.drawImage(QRectF(QPointF((W - size.width()) / 2, (H - size.height()) / 2), size), picture);
        return;
    }
    const QList<QColor> colors = style.gradientColors();
    // One colour has to leave here: the stops below divide by size - 1, which would be 0.
    if (colors.size() <= 1) {
        p.fillRect(QRectF(0, 0, W, H), colors.isEmpty() ? QColor(Qt::white) : colors.front());
        return;
    }
    // From the top-left corner (first colour) to the bottom-right corner (last), even stops,
    // the end colours carried on beyond both ends.
    QLinearGradient gradient(0, 0, W, H);
    gradient.setSpread(QGradient::PadSpread);
    // Three colours get the stops 0, 0.5 and 1.
    for (int i = 0; i < colors.size(); ++i)
        gradient.setColorAt(double(i) / double(colors.size() - 1), colors[i]);
    p.fillRect(QRectF(0, 0, W, H), gradient);
}

} // namespace

std::optional<StyleLayers> StyleLayers::build(
    const FrameLayout& layout, const FrameStyle& style, const QString& title, const QImage& picture)
{
    const double cw = layout.canvas.w, ch = layout.canvas.h;
    // Tested before the conversions to int, which are undefined for NaN or a value an int cannot
    // hold.
    if (!std::isfinite(cw) || !std::isfinite(ch) || cw > maxCanvasSide || ch > maxCanvasSide
        || !layout.card.isFinite() || !std::isfinite(layout.unit) || !std::isfinite(layout.cornerRadius))
        return std::nullopt;
    // A side below one pixel becomes 1, so the pictures are never empty.
    const int W = std::max(1, int(cw)), H = std::max(1, int(ch));
    const double u = layout.unit;
    const RectD C = layout.card.standardized();
    // The radius is at most half the card's shorter side: a 300 x 200 card asked for 150 gets 100.
    const double r = std::max(0.0, std::min(std::min(C.w, C.h) * 0.5, layout.cornerRadius));
    const QPainterPath card = roundedCard(C, r);

    StyleLayers layers;
    layers.background = QImage(W, H, QImage::Format_ARGB32_Premultiplied);
    layers.mask = blank(W, H, QImage::Format_Alpha8);
    if (layers.background.isNull() || layers.mask.isNull())
        return std::nullopt;
    drawBackground(layers.background, style, picture);

    const double s = style.shadow;
    // NaN fails the first comparison, infinity the second; either way there is no shadow. Strength
    // scales offset, blur and darkness together: with s = 0.5 and u = 2 the shadow drops 14
    // pixels, its blur value is 38 and its alpha 0.28 + 0.21 = 0.49.
    if (s > 0.01 && std::isfinite(s)) {
        const QImage shadow = dropShadow(card, QRect(0, 0, W, H), QPointF(0, 14.0 * u * s), 38.0 * u * s,
            QColor::fromRgbF(0, 0, 0, float(std::clamp(0.28 + 0.42 * s, 0.0, 1.0))));
        if (shadow.isNull())
            return std::nullopt;
        QPainter p(&layers.background);
        p.setRenderHint(QPainter::Antialiasing);
        p.drawImage(0, 0, shadow);
        // Comes after the shadow, so that none of it shows inside the card.
        p.fillPath(card, Qt::black);
    }

    {
        QPainter p(&layers.mask);
        p.setRenderHint(QPainter::Antialiasing);
        // Alpha8 keeps only the coverage, so the colour is irrelevant; antialiasing leaves partial
        // values along the rounded edge.
        p.fillPath(card, Qt::black);
    }

    const double b = style.borderWidth;
    if (b > 0.01 && std::isfinite(b)) {
        QImage border = blank(W, H, QImage::Format_ARGB32_Premultiplied);
        if (border.isNull())
            return std::nullopt;
        // At least one pixel wide, so a thin border at a small unit does not fade away.
        const double w = std::max(b * u, 1.0);
        QColor colour = colorFromHex(style.borderColor);
        colour.setAlphaF(0.85f);
        // A pen paints half its width on each side of the path. With w = 4 and r = 20 the path
        // lies 2 pixels inside with radius 18, so the ring's outer edge falls on the card's own
        // outline.
        const RectD inset = C.insetBy(w / 2, w / 2);
        // On a card too small for the ring the border layer is still set, but stays transparent.
        if (inset.w > 0 && inset.h > 0) {
            // The painter must end before the picture is moved into the layers below.
            QPainter p(&border);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(colour, w));
            p.setBrush(Qt::NoBrush);
            p.drawPath(roundedCard(inset, std::max(0.0, r - w / 2)));
        }
        layers.border = std::move(border);
    }

    if (style.titleBar != TitleBarStyle::none && layout.titleBarHeight > 1) {
        // Cut to maxCanvasSide before the conversion, so that an infinite bar height, which
        // build() does not refuse, still fits an int.
        const int barW = std::max(1, int(std::min(C.w, maxCanvasSide)));
        const int barH = std::max(1, int(std::min(layout.titleBarHeight, maxCanvasSide)));
        QImage bar = titleBarImage(barW, barH, u, style.titleBar, title);
        if (bar.isNull())
            return std::nullopt;
        // The bar covers the top rows of the card.
        layers.titleBar = OverlayImage { std::move(bar), QPoint(int(std::floor(C.x)), int(std::floor(C.y))) };
    }
    return layers;
}

// Paints from back to front: fill, separator, buttons, title. Without memory it returns a null
// picture, which build() turns into no layers at all.
QImage StyleLayers::titleBarImage(int width, int height, double u, TitleBarStyle style, const QString& title)
{
    QImage image(std::max(1, width), std::max(1, height), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    // Set before the painter and the metrics are made, as both take their resolution from the
    // picture: 13 * u points is then 26 pixels at u = 2.
    image.setDotsPerMeterX(dotsPerMeter72);
    image.setDotsPerMeterY(dotsPerMeter72);
    const bool dark = style == TitleBarStyle::dark;
    const double B = width, h = height;
    image.fill(dark ? QColor::fromRgbF(0.165f, 0.165f, 0.173f) : QColor::fromRgbF(0.925f, 0.925f, 0.933f));

    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // The separator along the bar's lower edge.
    const double separator = std::max(u * 0.5, 1.0);
    p.fillRect(QRectF(0, h - separator, B, separator),
        dark ? QColor::fromRgbF(1, 1, 1, 0.12f) : QColor::fromRgbF(0, 0, 0, 0.12f));
    // The three window buttons, 20 points apart.
    const QColor buttons[3] = { QColor::fromRgbF(1.0f, 0.373f, 0.341f),
        QColor::fromRgbF(0.996f, 0.737f, 0.18f), QColor::fromRgbF(0.157f, 0.784f, 0.251f) };
    for (int i = 0; i < 3; ++i) {
        QPainterPath circle;
        // The left edges are at 16, 36 and 56 units, so the last button ends at 68, clear of the
        // title's band at 96.
        circle.addEllipse(QRectF((16.0 + 20.0 * i) * u, h / 2 - 6.0 * u, 12.0 * u, 12.0 * u));
        p.fillPath(circle, buttons[i]);
    }
    // The title, centred between bands of 96 points on both sides, cut at its tail.
    const double band = B - 192.0 * u;
    // A bar 800 pixels wide at u = 1 leaves 608 for the title; one of 192 units or less shows
    // none. The font size below must be above 0, hence the test of u.
    if (band > 0 && !title.isEmpty() && u > 0) {
        QFont font(QString::fromLatin1(OverlayRenderer::fontFamily));
        font.setWeight(QFont::Medium);
        font.setPointSizeF(13.0 * u);
        font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
        // Measured for this picture, so the shortened text fits the band as it is drawn.
        const QFontMetricsF metrics(font, &image);
        const double textH = metrics.height();
        p.setFont(font);
        p.setPen(dark ? QColor::fromRgbF(1, 1, 1, 0.75f) : QColor::fromRgbF(0, 0, 0, 0.6f));
        p.drawText(QRectF(96.0 * u, (h - textH) / 2, band, textH), Qt::AlignHCenter | Qt::AlignVCenter,
            metrics.elidedText(title, Qt::ElideRight, band));
    }
    return image;
}

} // namespace bastovin
