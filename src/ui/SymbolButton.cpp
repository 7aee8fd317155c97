#include "ui/SymbolButton.h"

#include "ui/FocusRing.h"
#include "ui/Icons.h"
#include "ui/KitAccessibility.h"

#include <QFocusEvent>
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
{
    accessibility::install();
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
    return { pixels_ + 2 * padding, pixels_ + 2 * padding };
}

void SymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor colour = toneColor(hovering_ && isEnabled() && tone_ == Tone::secondary ? Tone::primary : tone_, palette());
    if (isDown())
        colour = theme::withOpacity(colour, 0.6);
    if (!isEnabled())
        colour = theme::withOpacity(colour, 0.4);
    const QRectF square(QPointF(rect().center()) - QPointF(pixels_ / 2.0, pixels_ / 2.0) + QPointF(0.5, 0.5),
        QSizeF(pixels_, pixels_));
    icons::paint(painter, icon_, square, colour);
    if (focusVisible_ && hasFocus())
        focus::paintRing(painter, QRectF(rect()).adjusted(2, 2, -2, -2), 4, palette());
}

void SymbolButton::enterEvent(QEnterEvent* event)
{
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SymbolButton::leaveEvent(QEvent* event)
{
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SymbolButton::focusInEvent(QFocusEvent* event)
{
    focusVisible_ = focus::cameFromKeyboard(event->reason());
    QAbstractButton::focusInEvent(event);
}

void SymbolButton::focusOutEvent(QFocusEvent* event)
{
    focusVisible_ = false;
    QAbstractButton::focusOutEvent(event);
}

} // namespace bastovin::ui
