/*
 * Renders the blurred shadow of a rounded rectangle into a pixmap and draws it where the shape
 * will go. Pixmaps are kept in Qt's global QPixmapCache, so repainting a widget of unchanged size
 * does not blur again. The picture's margin and reach() share one estimate of how far the blur
 * spreads.
 */
#include "ui/Shadows.h"

#include "engine/DropShadow.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QtMath>

namespace bastovin::ui::shadows {

namespace {

// A Gaussian of σ = radius / 2 has faded to nothing visible at three σ.
int blurReach(qreal radius)
{
    // Radius 10 means σ = 5, so the blur reaches 15.
    return qCeil(radius * 1.5);
}

} // namespace

QMargins reach(const Shadow& shadow)
{
    const int blur = blurReach(shadow.radius);
    // The offset adds room on the side it points to and takes it from the opposite one, down to
    // zero at the least.
    const auto side = [blur](qreal offset) { return std::max(0, blur + qCeil(offset)); };
    return { side(-shadow.offset.x()), side(-shadow.offset.y()), side(shadow.offset.x()),
        side(shadow.offset.y()) };
}

void paintRoundedRect(QPainter& painter, const QRectF& rect, qreal cornerRadius, const Shadow& shadow)
{
    if (shadow.colour.alpha() == 0 || rect.isEmpty())
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // One margin serves all four sides, so it takes the larger offset: radius 10 and offset (0, 4)
    // give 15 + 4 = 19.
    const int margin
        = blurReach(shadow.radius) + qCeil(std::max(qAbs(shadow.offset.x()), qAbs(shadow.offset.y())));
    const QSize devicePixels(
        qCeil((rect.width() + 2 * margin) * ratio), qCeil((rect.height() + 2 * margin) * ratio));
    // Whatever alters the picture must be part of the key, or a shadow made for other values would
    // be drawn.
    const QString key = QStringLiteral("bastovin-shadow:%1x%2:%3:%4:%5,%6:%7:%8")
                            .arg(devicePixels.width())
                            .arg(devicePixels.height())
                            .arg(cornerRadius)
                            .arg(shadow.radius)
                            .arg(shadow.offset.x())
                            .arg(shadow.offset.y())
                            .arg(shadow.colour.rgba(), 8, 16, QLatin1Char('0'))
                            .arg(ratio);
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        QPainterPath shape;
        shape.addRoundedRect(
            QRectF(margin * ratio, margin * ratio, rect.width() * ratio, rect.height() * ratio),
            cornerRadius * ratio, cornerRadius * ratio);
        const QImage image = dropShadow(shape, QRect(QPoint(0, 0), devicePixels), shadow.offset * ratio,
            shadow.radius * ratio, shadow.colour);
        // A failed picture is not cached, so the next paint tries again.
        if (image.isNull())
            return;
        picture = QPixmap::fromImage(image);
        // Makes the pixmap's logical size match the painter's units: at ratio 2, a 276 pixel wide
        // picture covers 138.
        picture.setDevicePixelRatio(ratio);
        QPixmapCache::insert(key, picture);
    }
    painter.drawPixmap(rect.topLeft() - QPointF(margin, margin), picture);
}

} // namespace bastovin::ui::shadows
