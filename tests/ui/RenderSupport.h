#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

namespace bastovin::test {

// The widget drawn on its window colour into a picture of the given pixel ratio, as a screen of
// that ratio would show it.
inline QImage renderAt(QWidget& widget, qreal ratio)
{
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(widget.palette().color(QPalette::Window));
    widget.render(&image);
    return image;
}

// The colour at a point given in the widget's own (logical) coordinates.
inline QColor pixelAt(const QImage& image, QPointF logical)
{
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(int(logical.x() * ratio), int(logical.y() * ratio));
}

inline int colourDistance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The opaque colour `over` at `opacity` gives on `under`.
inline QColor blend(const QColor& under, const QColor& over, qreal opacity)
{
    const auto mix = [opacity](int u, int o) { return int(std::lround(u + (o - u) * opacity)); };
    return QColor(
        mix(under.red(), over.red()), mix(under.green(), over.green()), mix(under.blue(), over.blue()));
}

} // namespace bastovin::test
