/*
 * Paints the parts of the card look with a painter the caller supplies, keeping no state between
 * calls. Fill and border go through two helpers that restore the painter afterwards. The hover
 * look is worked out in one place from the progress and the selected flag; the background function
 * uses its fill and shadows, the border function its stroke.
 */
#include "ui/CardPainter.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace bastovin::ui::cards {

namespace {

// The alphas round to 13 and 41 of 255.
const shadows::Shadow resting { QColor(0, 0, 0, qRound(0.05 * 255)), 3, { 0, 1 } };
const shadows::Shadow hovered { QColor(0, 0, 0, qRound(0.16 * 255)), 9, { 0, 4 } };

// A border inside the edge: the stroke runs on the shape inset by half its width.
void strokeInside(QPainter& painter, const QRectF& rect, qreal radius, const QColor& colour, qreal width)
{
    if (colour.alpha() == 0 || width <= 0)
        return;
    // For a width of 2.5 and a radius of 14 the path is inset by 1.25 with radius 12.75, so the
    // stroke's outer edge falls on the card's own outline.
    const qreal half = width / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, width));
    painter.drawRoundedRect(
        rect.adjusted(half, half, -half, -half), std::max(0.0, radius - half), std::max(0.0, radius - half));
    painter.restore();
}

void fillRounded(QPainter& painter, const QRectF& rect, qreal radius, const QColor& colour)
{
    if (colour.alpha() == 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(rect, radius, radius);
    painter.restore();
}

} // namespace

void paintCardFill(QPainter& painter, const QRectF& rect, qreal radius, const QPalette& palette)
{
    fillRounded(painter, rect, radius, theme::cardFill(palette));
}

void paintCardBorder(QPainter& painter, const QRectF& rect, qreal radius, const QPalette& palette)
{
    strokeInside(painter, rect, radius, theme::cardStroke(palette), 1.0);
}

void paintCard(QPainter& painter, const QRectF& rect, qreal radius, const QPalette& palette)
{
    paintCardFill(painter, rect, radius, palette);
    paintCardBorder(painter, rect, radius, palette);
}

HoverLook hoverLook(qreal t, bool selected)
{
    const qreal hover = std::clamp(t, 0.0, 1.0);
    // Halfway through the hover the fill is at 0.0175 and an unselected border at 0.375; a
    // selected border is at full strength from the start.
    return {
        .fillOpacity = 0.035 * hover,
        .borderOpacity = selected ? 1.0 : 0.75 * hover,
        .borderWidth = selected ? 2.5 : 1.5,
        .restingShadow = resting,
        .hoverShadow = hovered,
    };
}

void paintHoverBackground(
    QPainter& painter, const QRectF& rect, qreal radius, qreal t, const QPalette& palette)
{
    // Passing false is harmless: selection changes only the border values, which are not used
    // here.
    const HoverLook look = hoverLook(t, false);
    const qreal hover = std::clamp(t, 0.0, 1.0);
    painter.save();
    // The shadow belongs outside the card: the card's fill is translucent, and a shadow seen
    // through it would dirty the card.
    QPainterPath outside;
    // With the odd-even rule the card, lying inside both shapes, is left out, and the clip keeps
    // just the band of 40 px around it.
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(rect.adjusted(-40, -40, 40, 40));
    outside.addRoundedRect(rect, radius, radius);
    painter.setClipPath(outside, Qt::IntersectClip);
    // The two shadows cross-fade within the caller's opacity: at 0.55 and hover 0.25 they are
    // drawn at 0.4125 and 0.1375.
    const qreal opacity = painter.opacity();
    if (hover < 1) {
        painter.setOpacity(opacity * (1 - hover));
        shadows::paintRoundedRect(painter, rect, radius, look.restingShadow);
    }
    if (hover > 0) {
        painter.setOpacity(opacity * hover);
        shadows::paintRoundedRect(painter, rect, radius, look.hoverShadow);
    }
    painter.restore();
    // Has to follow the restore, as the clip above shuts out the card's inside.
    fillRounded(painter, rect, radius, theme::withOpacity(theme::primary(palette), look.fillOpacity));
}

void paintHoverBorder(
    QPainter& painter, const QRectF& rect, qreal radius, qreal t, bool selected, const QPalette& palette)
{
    const HoverLook look = hoverLook(t, selected);
    strokeInside(painter, rect, radius, theme::withOpacity(theme::accent(palette), look.borderOpacity),
        look.borderWidth);
}

QMargins hoverShadowMargins()
{
    // The hover shadow, trimmed where only its faintest edge would be cut.
    return { 8, 4, 8, 12 };
}

} // namespace bastovin::ui::cards
