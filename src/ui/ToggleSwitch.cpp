/*
 * Draws a sliding switch at the right edge of the widget, with optional text on the left. The
 * checked state belongs to QAbstractButton; its toggled signal moves an animated value between 0
 * and 1, and each change of that value repaints the widget. Painting uses this one value for both
 * the knob's place and the track's colour, so the two move together.
 */
#include "ui/ToggleSwitch.h"

#include "ui/FocusRing.h"
#include "ui/KitAccessibility.h"
#include "ui/Shadows.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace bastovin::ui {

namespace {
constexpr qreal trackWidth = 32;
constexpr qreal trackHeight = 18;
constexpr qreal knobInset = 2;
constexpr qreal textGap = 12;
constexpr qreal ringRoom = 3; // for the focus ring outside the track
} // namespace

ToggleSwitch::ToggleSwitch(const QString& text, QWidget* parent)
    : QAbstractButton(parent)
    , knob_(new AnimatedValue(motion::toggle, 0.0, this))
    , ring_(new focus::RingTracker(this))
{
    accessibility::install();
    setText(text);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    // With text the switch may be stretched or squeezed, and the text is elided to fit; without it
    // there is nothing to give way, so the width is fixed.
    setSizePolicy(text.isEmpty() ? QSizePolicy::Fixed : QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(knob_, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        // A switch that is not on screen yet shows its state without sliding into it.
        if (isVisible())
            knob_->animateTo(on ? 1.0 : 0.0);
        else
            knob_->jumpTo(on ? 1.0 : 0.0);
    });
}

QRectF ToggleSwitch::trackRect() const
{
    // Measured from the right edge: in a widget 100 wide the track runs from 65 to 97, leaving 3
    // for the ring.
    return QRectF(width() - ringRoom - trackWidth, (height() - trackHeight) / 2.0, trackWidth, trackHeight);
}

QSize ToggleSwitch::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const qreal textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text()) + textGap;
    // The taller of the two wins: the track with its ring room, 18 + 6 = 24, or the line of text
    // plus 4. Without text the width is 32 + 6 = 38.
    const qreal height = std::max(trackHeight + 2 * ringRoom, metrics.height() + 4);
    return { qCeil(textWidth + trackWidth + 2 * ringRoom), qCeil(height) };
}

QSize ToggleSwitch::minimumSizeHint() const
{
    return sizeHint();
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    // Set on the painter before anything is drawn, so text, track and knob fade alike.
    if (!isEnabled())
        painter.setOpacity(0.45);

    if (!text().isEmpty()) {
        painter.setPen(theme::primary(pal));
        painter.setFont(font());
        const QRectF textRect(0, 0, trackRect().left() - textGap, height());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, textRect.width()));
    }

    const qreal t = knob_->value();
    const QRectF track = trackRect();
    const QColor off = theme::withOpacity(theme::primary(pal), theme::isDark(pal) ? 0.22 : 0.14);
    painter.setPen(Qt::NoPen);
    // Halfway through the slide the track is an even mix of the off colour and the accent.
    painter.setBrush(theme::mix(off, theme::accent(pal), t));
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);

    const qreal knobSize = trackHeight - 2 * knobInset;
    // The knob is 18 - 4 = 14 wide and travels 32 - 4 - 14 = 14, so its left edge goes from 2 to
    // 16 inside the track and keeps 2 free at either end.
    const qreal x = track.left() + knobInset + t * (trackWidth - 2 * knobInset - knobSize);
    const QRectF knob(x, track.top() + knobInset, knobSize, knobSize);
    shadows::paintRoundedRect(painter, knob, knobSize / 2, { QColor(0, 0, 0, 60), 2, { 0, 1 } });
    painter.setBrush(QColor(255, 255, 255));
    painter.drawEllipse(knob);

    if (ring_->shown())
        focus::paintRing(painter, track, track.height() / 2, pal);
}

bool ToggleSwitch::hitButton(const QPoint& position) const
{
    // The text is part of the control, as a check box's is.
    return rect().contains(position);
}

} // namespace bastovin::ui
