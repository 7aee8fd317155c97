/*
 * Paints one icon in a palette tone, centred in a widget of fixed size. The colour is looked up at
 * each paint, so it follows the palette, and the setters do nothing when the value is unchanged.
 */
#include "ui/SymbolView.h"

#include "ui/Icons.h"
#include "ui/KitAccessibility.h"

#include <QPainter>

namespace bastovin::ui {

SymbolView::SymbolView(Icon icon, int pixels, Tone tone, QWidget* parent)
    : QWidget(parent)
    , icon_(icon)
    , pixels_(pixels)
    , tone_(tone)
{
    accessibility::install();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolView::setIcon(Icon icon)
{
    if (icon == icon_)
        return;
    icon_ = icon;
    update();
}

void SymbolView::setTone(Tone tone)
{
    if (tone == tone_)
        return;
    tone_ = tone;
    update();
}

void SymbolView::setPixels(int pixels)
{
    if (pixels == pixels_)
        return;
    pixels_ = pixels;
    // The size hint is the icon size, so the layout has to ask for it again; a repaint alone would
    // leave the old space.
    updateGeometry();
    update();
}

QSize SymbolView::sizeHint() const
{
    return { pixels_, pixels_ };
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF square(QPointF(rect().center()) - QPointF(pixels_ / 2.0, pixels_ / 2.0) + QPointF(0.5, 0.5),
        QSizeF(pixels_, pixels_));
    icons::paint(painter, icon_, square, toneColor(tone_, palette()));
}

} // namespace bastovin::ui
