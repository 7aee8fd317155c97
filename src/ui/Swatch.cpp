/*
 * Paints one background preset as a rounded, checkable button. Each paint takes the preset's
 * colours, or the two stored ones for the custom preset, lays them out as a diagonal gradient,
 * then puts the cached picture or a symbol over it and finally the ring. Settings and pictures are
 * read while painting and not kept, so a change in them shows at the next repaint. The settings
 * object is held by reference and must outlive the swatch.
 */
#include "ui/Swatch.h"

#include "model/BackgroundImageStore.h"
#include "model/HexColor.h"
#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"
#include "ui/Icons.h"
#include "ui/KitAccessibility.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace bastovin::ui {

namespace {

QPainterPath rounded(const QRectF& r, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

} // namespace

Swatch::Swatch(BackgroundPreset preset, const SettingsStore& settings, BackgroundImageStore* images, QWidget* parent)
    : QAbstractButton(parent)
    , preset_(preset)
    , settings_(settings)
    , images_(images)
{
    accessibility::install();
    setCheckable(true);
    setFixedHeight(26);
    setMinimumWidth(10);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
}

void Swatch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = rounded(r, 8);
    QStringList hexes = backgroundPresetColors(preset_);
    if (preset_ == BackgroundPreset::custom)
        hexes = { settings_.stringValue(keys::styleColorA), settings_.stringValue(keys::styleColorB) };
    QLinearGradient gradient(r.topLeft(), r.bottomRight());
    // Colours are spread evenly: three land at 0, 0.5 and 1. A single colour goes to 0, which
    // avoids dividing by zero.
    for (int i = 0; i < hexes.size(); ++i)
        gradient.setColorAt(hexes.size() > 1 ? double(i) / double(hexes.size() - 1) : 0, colorFromHex(hexes[i]));
    p.fillPath(shape, gradient);
    const QRectF glyph(r.center() - QPointF(6, 6), QSizeF(12, 12));
    if (preset_ == BackgroundPreset::image) {
        QImage picture;
        if (images_)
            picture = images_->cachedImage(int(settings_.intValue(keys::styleImageVersion)));
        // Without a store the picture stays null and the photo symbol is drawn over the gradient.
        if (!picture.isNull()) {
            p.save();
            p.setClipPath(shape);
            // The picture covers the whole swatch and keeps its proportions. In a 55 by 25 area a
            // square picture becomes 55 by 55, and the clip cuts 15 off the top and the bottom.
            const QSizeF size = QSizeF(picture.size()).scaled(r.size(), Qt::KeepAspectRatioByExpanding);
            p.drawImage(QRectF(r.center() - QPointF(size.width() / 2, size.height() / 2), size), picture);
            p.restore();
        } else {
            icons::paint(p, Icon::photo, glyph, Qt::white);
        }
    } else if (preset_ == BackgroundPreset::custom) {
        icons::paint(p, Icon::eyedropper, glyph, Qt::white);
    }
    if (isChecked() || hasFocus()) {
        p.setPen(QPen(theme::accent(palette()), isChecked() ? 3 : 1.5));
        p.setBrush(Qt::NoBrush);
        // Moving in by 1.5, half the checked pen's width, keeps the ring inside the shape; the
        // radius shrinks by the same amount, 8 to 6.5, so the corners stay concentric.
        p.drawPath(rounded(r.adjusted(1.5, 1.5, -1.5, -1.5), 6.5));
    }
}

} // namespace bastovin::ui
