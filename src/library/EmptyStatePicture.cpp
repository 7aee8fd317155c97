/*
 * Paints the disc straight onto the widget, then builds the symbol in an image of its own, where
 * the gradient can be cut to its shape before it is laid on top. Both are made afresh at each
 * paint, so a new icon needs no more than a repaint.
 */
#include "library/EmptyStatePicture.h"

#include "library/LibraryAccessibility.h"
#include "ui/Icons.h"
#include "ui/Theme.h"

#include <QPainter>

namespace bastovin {

namespace {
constexpr int symbolPixels = 38;
}

EmptyStatePicture::EmptyStatePicture(ui::Icon icon, QWidget* parent)
    : QWidget(parent)
    , icon_(icon)
{
    library::accessibility::install();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void EmptyStatePicture::setIcon(ui::Icon icon)
{
    if (icon == icon_)
        return;
    icon_ = icon;
    update();
}

void EmptyStatePicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setOpacity(0.16);
    painter.setBrush(ui::theme::accentGradient());
    painter.drawEllipse(disc);
    painter.setOpacity(1);

    // The symbol's shape filled with the gradient.
    const qreal ratio = devicePixelRatioF();
    // Allocated in device pixels and tagged with the ratio, so the drawing below stays in logical
    // units: at a ratio of 2 it holds 76 x 76 pixels and still covers 38 x 38.
    QImage symbol(QSize(symbolPixels, symbolPixels) * ratio, QImage::Format_ARGB32_Premultiplied);
    symbol.setDevicePixelRatio(ratio);
    symbol.fill(Qt::transparent);
    {
        QPainter shape(&symbol);
        shape.setRenderHint(QPainter::Antialiasing);
        ui::icons::paint(shape, icon_, QRectF(0, 0, symbolPixels, symbolPixels), Qt::black);
        // SourceIn keeps the gradient only where the symbol left alpha, so its black never shows.
        shape.setCompositionMode(QPainter::CompositionMode_SourceIn);
        shape.fillRect(QRectF(0, 0, symbolPixels, symbolPixels), ui::theme::accentGradient());
    }
    painter.drawImage(disc.center() - QPointF(symbolPixels / 2.0, symbolPixels / 2.0), symbol);
}

} // namespace bastovin
