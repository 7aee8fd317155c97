/*
 * Paints window pictures and application icons from colours alone, keeping no state between calls.
 * windowPicture derives its layout from the size it is given, while appIcon fills a fixed 64 by 64
 * tile.
 */
#include "SceneArt.h"

#include "ui/Icons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

namespace bastovin::screenshots {

QImage windowPicture(QSize size, QColor chrome, QColor page, QColor accent, bool browser)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(page);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The unit for most of the layout: a height of 400 gives 44, with the remainder dropped.
    const int bar = size.height() / 9;
    p.fillRect(QRect(0, 0, size.width(), bar), chrome);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(QColor::fromHsv(i * 40, 160, 230));
        p.drawEllipse(QPointF(bar * 0.55 + i * bar * 0.55, bar / 2.0), bar * 0.16, bar * 0.16);
    }
    if (browser) {
        p.setBrush(page);
        p.drawRoundedRect(
            QRectF(size.width() * 0.25, bar * 0.22, size.width() * 0.5, bar * 0.56), bar * 0.28, bar * 0.28);
    }
    p.setBrush(accent);
    p.drawRoundedRect(QRectF(size.width() * 0.07, bar * 1.8, size.width() * 0.5, bar * 0.9), 6, 6);
    const QColor line = QColor::fromRgbF(chrome.redF(), chrome.greenF(), chrome.blueF(), 0.55f);
    p.setBrush(line);
    // The width factor cycles through 0.82, 0.68 and 0.54, which gives the lines the ragged edge
    // of text.
    for (int i = 0; i < 5; ++i)
        p.drawRoundedRect(QRectF(size.width() * 0.07, bar * (3.4 + i * 0.8),
                              size.width() * (0.82 - (i % 3) * 0.14), bar * 0.32),
            3, 3);
    // Painted after the lines, as it covers the ends of the longer ones: it starts at 0.64 of the
    // width, and a line can reach 0.07 + 0.82 = 0.89.
    p.setBrush(accent.lighter(160));
    p.drawRoundedRect(QRectF(size.width() * 0.64, bar * 1.8, size.width() * 0.29, size.height() * 0.5), 8, 8);
    return image;
}

QIcon appIcon(QColor colour, ui::Icon symbol)
{
    QPixmap tile(64, 64);
    // A new pixmap's contents are undefined; clearing it keeps the margin and the rounded corners
    // see-through.
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, 64);
    fill.setColorAt(0, colour.lighter(125));
    fill.setColorAt(1, colour);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(4, 4, 56, 56), 14, 14);
    ui::icons::paint(p, symbol, QRectF(16, 16, 32, 32), Qt::white);
    return QIcon(tile);
}

} // namespace bastovin::screenshots
