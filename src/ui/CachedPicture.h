#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>
#include <functional>

class QPainter;

namespace bastovin::ui {

// A picture of `size` logical pixels at pixel ratio `ratio`, painted by `paint` on a transparent
// ground the first time and kept in the pixmap cache under `key` (which must name everything the
// painting depends on, size and ratio included). Antialiased shapes drawn straight cost the raster
// engine far more than copying a picture, so a look that many widgets share at rest is painted
// once this way.
QPixmap cachedPicture(const QString& key, QSize size, qreal ratio, const std::function<void(QPainter&)>& paint);

} // namespace bastovin::ui
