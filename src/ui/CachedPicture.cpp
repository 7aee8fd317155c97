/*
 * Looks a painting up in Qt's pixmap cache and runs the painting code only on a miss.
 */
#include "ui/CachedPicture.h"

#include <QPainter>
#include <QPixmapCache>

namespace bastovin::ui {

QPixmap cachedPicture(const QString& key, QSize size, qreal ratio, const std::function<void(QPainter&)>& paint)
{
    QPixmap picture;
    if (QPixmapCache::find(key, &picture))
        return picture;
    picture = QPixmap((QSizeF(size) * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        // The block ends the painter before the picture is copied into the cache.
        QPainter painter(&picture);
        paint(painter);
    }
    QPixmapCache::insert(key, picture);
    return picture;
}

} // namespace bastovin::ui
