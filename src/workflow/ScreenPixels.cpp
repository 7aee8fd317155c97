/*
 * Converts X pixel positions and sizes to Qt's logical coordinates by finding the screen that
 * holds the point, then scaling around that screen's origin.
 */
#include "workflow/ScreenPixels.h"

#include <QGuiApplication>
#include <QScreen>

namespace bastovin {

namespace {

// The screen whose X pixels hold the point.
const QScreen* screenOfXPixel(QPointF xPixels)
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect logical = screen->geometry();
        // Only the size is scaled, not the origin: a screen 1920 wide at x 1920 with ratio 2
        // covers X pixels 1920 to 5760.
        const QRectF device(logical.topLeft(), QSizeF(logical.size()) * screen->devicePixelRatio());
        if (device.contains(xPixels))
            return screen;
    }
    return QGuiApplication::primaryScreen();
}

QPointF toLogical(const QScreen* screen, QPointF xPixels)
{
    if (!screen)
        return xPixels;
    const QPointF origin = screen->geometry().topLeft();
    // With origin 1920 and ratio 2, X pixel 2120 gives 1920 + 200 / 2 = 2020.
    return origin + (xPixels - origin) / screen->devicePixelRatio();
}

} // namespace

QPoint logicalPoint(QPointF xPixels)
{
    return toLogical(screenOfXPixel(xPixels), xPixels).toPoint();
}

QRect logicalRect(const RectD& xPixels)
{
    const QPointF topLeft(xPixels.x, xPixels.y);
    const QScreen* screen = screenOfXPixel(topLeft);
    // The top-left corner's screen sets the ratio for the whole rectangle, even where it reaches
    // onto another.
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    const QPointF corner = toLogical(screen, topLeft);
    return { qRound(corner.x()), qRound(corner.y()), qRound(xPixels.w / ratio), qRound(xPixels.h / ratio) };
}

} // namespace bastovin
