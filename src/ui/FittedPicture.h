#pragma once

#include <QImage>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace bastovin::ui {

// A picture (a window's or a tab's) drawn fitted into a rectangle, its aspect kept, centred
// and clipped to rounded corners. The scaled copy is made once for each size it is drawn at.
class FittedPicture {
public:
    // False when it is the picture held already.
    bool setImage(const QImage& image);
    const QImage& image() const { return image_; }
    bool isNull() const { return image_.isNull(); }

    void paint(QPainter& painter, const QRectF& room, qreal radius, qreal devicePixelRatio);

private:
    QImage image_;
    QPixmap scaled_;
};

} // namespace bastovin::ui
