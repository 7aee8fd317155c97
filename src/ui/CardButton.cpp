/*
 * Draws a button as a card in layers: shadow and fill, the subclass's content, the borders, then
 * the focus ring. Pointer events are tested against the rounded card and reduced to one hovering
 * flag. That flag and the dimmed flag set the target of an animated value, whose changes repaint
 * the widget. At either end of the animation the layers around the content come from shared cached
 * pictures.
 */
#include "ui/CardButton.h"

#include "ui/CachedPicture.h"
#include "ui/CardPainter.h"
#include "ui/FocusRing.h"
#include "ui/KitAccessibility.h"
#include "ui/Theme.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace bastovin::ui {

namespace {
constexpr qreal dimmedOpacity = 0.55;
}

CardButton::CardButton(qreal radius, QWidget* parent)
    : QAbstractButton(parent)
    , radius_(radius)
    , hover_(new AnimatedValue(motion::hover, 0.0, this))
    , ring_(new focus::RingTracker(this))
{
    accessibility::install();
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover, false); // hover is tracked over the card only, not its shadow
    connect(hover_, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
}

QMargins CardButton::shadowMargins()
{
    return cards::hoverShadowMargins();
}

QSize CardButton::sizeForCardWidth(int cardWidth) const
{
    // The height is asked for the whole widget's width, shadow room included: with 8 px on each
    // side, a 200 px card asks for the height at 216.
    const QMargins margins = shadowMargins();
    const int width = cardWidth + margins.left() + margins.right();
    return { width, heightForWidth(width) };
}

QRectF CardButton::cardRect() const
{
    return QRectF(rect().marginsRemoved(shadowMargins()));
}

void CardButton::setSelected(bool selected)
{
    if (selected == selected_)
        return;
    selected_ = selected;
    update();
}

void CardButton::setDimmed(bool dimmed)
{
    if (dimmed == dimmed_)
        return;
    dimmed_ = dimmed;
    // Dimming can change under a resting pointer, so the hover look has to fade out or come back
    // here without a mouse event.
    updateHoverTarget();
    update();
}

void CardButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity stays on the painter for everything below, content and ring included. Cached
    // layers are painted at full opacity and dimmed only as they are drawn, so the cache key needs
    // no dimmed flag.
    if (dimmed_ && !selected_)
        painter.setOpacity(dimmedOpacity);
    const QRectF card = cardRect();
    const qreal t = hover_->value();
    const QPalette& colours = palette();
    const auto under = [&](QPainter& target) {
        cards::paintHoverBackground(target, card, radius_, t, colours);
        cards::paintCardFill(target, card, radius_, colours);
    };
    const auto over = [&](QPainter& target) {
        cards::paintCardBorder(target, card, radius_, colours);
        cards::paintHoverBorder(target, card, radius_, t, selected_, colours);
    };
    // At rest (no hover on its way) a card's look is one of a few pictures every card of its size
    // shares, made at the pixel ratio the painter's transform gives (render() into a picture of
    // another ratio than the widget's included). The shadow, fill and borders are drawn straight
    // while the hover animates, or under any other transform.
    const QTransform toDevice = painter.deviceTransform();
    // Only translation and an equal scale both ways pass: 1.25 by 1.25 does, a rotation or 1 by 2
    // does not, since one pixel ratio could not describe it.
    const bool plainScale = toDevice.type() <= QTransform::TxScale && toDevice.m11() == toDevice.m22();
    const bool atRest = (t == 0 || t == 1) && plainScale;
    // The colours are part of the key, so a palette change leads to new pictures instead of
    // finding the old ones.
    const QString colourKey = atRest ? QStringLiteral("%1,%2,%3,%4")
                                           .arg(theme::cardFill(colours).rgba(), 0, 16)
                                           .arg(theme::cardStroke(colours).rgba(), 0, 16)
                                           .arg(theme::primary(colours).rgba(), 0, 16)
                                           .arg(theme::accent(colours).rgba(), 0, 16)
                                     : QString();
    const auto layer = [&](QLatin1StringView name, const auto& paint) {
        if (!atRest) {
            paint(painter);
            return;
        }
        const qreal ratio = toDevice.m11();
        // Whatever alters the look of either layer must appear in this key, or cards would share a
        // wrong picture. The progress is exactly 0 or 1 here, so int(t) loses nothing.
        const QString key = QStringLiteral("bastovin.card.%1:%2x%3@%4:%5:%6:%7:%8")
                                .arg(name)
                                .arg(width())
                                .arg(height())
                                .arg(ratio)
                                .arg(radius_)
                                .arg(int(t))
                                .arg(int(selected_))
                                .arg(colourKey);
        painter.drawPixmap(QPointF(0, 0), cachedPicture(key, size(), ratio, [&](QPainter& target) {
            target.setRenderHint(QPainter::Antialiasing);
            paint(target);
        }));
    };
    layer(QLatin1StringView("under"), under);
    // Saved and restored so that a pen, clip or transform left by the subclass does not reach the
    // borders and the ring.
    painter.save();
    paintContent(painter, card);
    painter.restore();
    layer(QLatin1StringView("over"), over);
    if (ring_->shown())
        focus::paintRing(painter, card, radius_, palette());
}

bool CardButton::hitButton(const QPoint& position) const
{
    // The base class asks this for presses and releases too, so the shadow room and the cut-off
    // corners neither hover nor click.
    QPainterPath shape;
    shape.addRoundedRect(cardRect(), radius_, radius_);
    return shape.contains(QPointF(position));
}

void CardButton::mouseMoveEvent(QMouseEvent* event)
{
    // Tested on each move, because the pointer can cross the card's edge without entering or
    // leaving the widget.
    setHovering(hitButton(event->position().toPoint()));
    QAbstractButton::mouseMoveEvent(event);
}

void CardButton::enterEvent(QEnterEvent* event)
{
    setHovering(hitButton(event->position().toPoint()));
    QAbstractButton::enterEvent(event);
}

void CardButton::leaveEvent(QEvent* event)
{
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void CardButton::setHovering(bool hovering)
{
    if (hovering == hovering_)
        return;
    hovering_ = hovering;
    updateHoverTarget();
    update();
}

void CardButton::updateHoverTarget()
{
    hover_->animateTo(showsHover() ? 1.0 : 0.0);
}

} // namespace bastovin::ui
