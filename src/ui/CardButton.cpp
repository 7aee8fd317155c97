#include "ui/CardButton.h"

#include "ui/CardPainter.h"
#include "ui/FocusRing.h"
#include "ui/KitAccessibility.h"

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
    updateHoverTarget();
    update();
}

void CardButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (dimmed_ && !selected_)
        painter.setOpacity(dimmedOpacity);
    const QRectF card = cardRect();
    const qreal t = hover_->value();
    cards::paintHoverBackground(painter, card, radius_, t, palette());
    cards::paintCardFill(painter, card, radius_, palette());
    painter.save();
    paintContent(painter, card);
    painter.restore();
    cards::paintCardBorder(painter, card, radius_, palette());
    cards::paintHoverBorder(painter, card, radius_, t, selected_, palette());
    if (ring_->shown())
        focus::paintRing(painter, card, radius_, palette());
}

bool CardButton::hitButton(const QPoint& position) const
{
    QPainterPath shape;
    shape.addRoundedRect(cardRect(), radius_, radius_);
    return shape.contains(QPointF(position));
}

void CardButton::mouseMoveEvent(QMouseEvent* event)
{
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
