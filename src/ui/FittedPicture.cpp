/*
 * Holds one picture and one scaled copy of it. setImage drops the copy, and paint makes it again
 * when it is gone or the size in device pixels differs, so repeated paints at one size skip the
 * smooth scaling.
 */
#include "ui/FittedPicture.h"

#include <QPainter>
#include <QPainterPath>

namespace bastovin::ui {

bool FittedPicture::setImage(const QImage& image)
{
    // Compares the identity of the image data, not its pixels.
    if (image.cacheKey() == image_.cacheKey())
        return false;
    image_ = image;
    scaled_ = QPixmap();
    return true;
}

void FittedPicture::paint(QPainter& painter, const QRectF& room, qreal radius, qreal devicePixelRatio)
{
    if (image_.isNull() || room.isEmpty())
        return;
    // A 1600 by 900 picture in a 400 by 400 room becomes 400 by 225, starting 87.5 below the top;
    // at ratio 2 the copy has 800 by 450 pixels.
    const QSizeF fitted = QSizeF(image_.size()).scaled(room.size(), Qt::KeepAspectRatio);
    const QRectF target(room.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    const QSize pixels = (fitted * devicePixelRatio).toSize();
    if (pixels.isEmpty())
        return;
    if (scaled_.isNull() || scaled_.size() != pixels) {
        scaled_ = QPixmap::fromImage(image_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        scaled_.setDevicePixelRatio(devicePixelRatio);
    }
    painter.save();
    if (radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(target, radius, radius);
        painter.setClipPath(clip, Qt::IntersectClip);
    }
    painter.drawPixmap(target.topLeft(), scaled_);
    painter.restore();
}

} // namespace bastovin::ui
