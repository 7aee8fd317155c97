/*
 * Paints a single icon as a button, with its colour worked out at each paint from the tone, the
 * palette and the hover, pressed and enabled states. The setters only store a value and ask for a
 * repaint, since neither the icon nor the tone affects the size.
 */
#include "ui/SymbolButton.h"

#include "ui/FocusRing.h"
#include "ui/Icons.h"
#include "ui/KitAccessibility.h"

#include <QPainter>

namespace bastovin::ui {

namespace {
constexpr int padding = 3;
}

SymbolButton::SymbolButton(Icon icon, int pixels, Tone tone, QWidget* parent)
    : QAbstractButton(parent)
    , icon_(icon)
    , pixels_(pixels)
    , tone_(tone)
    , ring_(new focus::RingTracker(this))
{
    accessibility::install();
    // Makes Qt repaint on enter and leave; paintEvent reads underMouse(), so the hover colour
    // depends on it.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::ArrowCursor);
}

void SymbolButton::setIcon(Icon icon)
{
    icon_ = icon;
    update();
}

void SymbolButton::setTone(Tone tone)
{
    tone_ = tone;
    update();
}

QSize SymbolButton::sizeHint() const
{
    // The padding counts on both sides: 12 pixels of icon ask for 18.
    return { pixels_ + 2 * padding, pixels_ + 2 * padding };
}

void SymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Only the secondary tone changes under the pointer; the others keep their colour.
    QColor colour = toneColor(
        underMouse() && isEnabled() && tone_ == Tone::secondary ? Tone::primary : tone_, palette());
    if (isDown())
        colour = theme::withOpacity(colour, 0.6);
    if (!isEnabled())
        colour = theme::withOpacity(colour, 0.4);
    const QRectF square(QPointF(rect().center()) - QPointF(pixels_ / 2.0, pixels_ / 2.0) + QPointF(0.5, 0.5),
        QSizeF(pixels_, pixels_));
    icons::paint(painter, icon_, square, colour);
    if (ring_->shown())
        focus::paintRing(painter, QRectF(rect()).adjusted(2, 2, -2, -2), 4, palette());
}

} // namespace bastovin::ui
