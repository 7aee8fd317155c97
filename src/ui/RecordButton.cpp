/*
 * Paints and sizes a rounded gradient button whose face sits inside the widget, leaving a rim for
 * its glow. The size hints add shadowMargins() around the text's needs; painting and hit testing
 * take the same margins off again through buttonRect(), so what is drawn and what can be clicked
 * agree. The pressed and released signals move press_ between 0 and 1, and each change of its
 * value repaints the face with a darker or lighter veil.
 */
#include "ui/RecordButton.h"

#include "ui/FocusRing.h"
#include "ui/Fonts.h"
#include "ui/KitAccessibility.h"
#include "ui/Shadows.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace bastovin::ui {

namespace {

constexpr qreal radius = 12;
constexpr qreal paddingY = 12;
const shadows::Shadow glow { QColor::fromRgbF(1.0f, 0.23f, 0.19f, 0.32f), 10, { 0, 4 } };

QFont labelFont()
{
    QFont font = fonts::body();
    font.setPixelSize(qRound(15 * fonts::textScale()));
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

RecordButton::RecordButton(const QString& text, QWidget* parent)
    : QAbstractButton(parent)
    , press_(new AnimatedValue(motion::press, 0.0, this))
    , ring_(new focus::RingTracker(this))
{
    accessibility::install();
    setText(text);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The empty qOverload picks the update() without parameters; the signal's value is dropped and
    // read again from press_ when painting.
    connect(press_, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::pressed, this, [this] { press_->animateTo(1.0); });
    connect(this, &QAbstractButton::released, this, [this] { press_->animateTo(0.0); });
}

QMargins RecordButton::shadowMargins()
{
    // The glow's reach, trimmed where only its faintest edge would be cut.
    return { 12, 8, 12, 16 };
}

QRectF RecordButton::buttonRect() const
{
    return QRectF(rect().marginsRemoved(shadowMargins()));
}

QSize RecordButton::sizeHint() const
{
    const QMargins margins = shadowMargins();
    const QFontMetricsF metrics(labelFont());
    const qreal height = 2 * paddingY + metrics.height();
    // 24 on each side of the text, but at least 140: a text 80 wide needs 128 and gets 140, which
    // the margins of 12 bring to 164.
    const qreal width = std::max(140.0, metrics.horizontalAdvance(text()) + 48);
    return { qCeil(width) + margins.left() + margins.right(),
        qCeil(height) + margins.top() + margins.bottom() };
}

QSize RecordButton::minimumSizeHint() const
{
    const QMargins margins = shadowMargins();
    const QFontMetricsF metrics(labelFont());
    // Half the usual padding and no 140 floor, so a tight layout can squeeze the width but not the
    // height.
    return { qCeil(metrics.horizontalAdvance(text()) + 24) + margins.left() + margins.right(),
        sizeHint().height() };
}

void RecordButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    if (!enabled)
        painter.setOpacity(0.5);
    const QRectF button = buttonRect();
    if (enabled)
        shadows::paintRoundedRect(painter, button, radius, glow);

    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::recordGradient());
    painter.drawRoundedRect(button, radius, radius);
    const qreal pressed = press_->value();
    if (pressed > 0) {
        painter.setBrush(QColor::fromRgbF(0, 0, 0, float(0.08 * pressed)));
        painter.drawRoundedRect(button, radius, radius);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.18f), 1));
    // Moved in by half the pen's width, so the 1 wide line lies wholly on the face; the corner
    // radius shrinks by the same amount to stay parallel.
    painter.drawRoundedRect(button.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);

    painter.setFont(labelFont());
    painter.setPen(QColor(255, 255, 255));
    if (icon().isNull()) {
        painter.drawText(button, Qt::AlignCenter, text());
    } else {
        // The symbol leads the text; the two are centred together.
        const QFontMetricsF metrics(labelFont());
        const qreal side = fonts::symbolSize(labelFont()), gap = 6;
        const qreal width = side + gap + metrics.horizontalAdvance(text());
        // With a symbol of 16, the gap of 6 and a text 78 wide, the group is 100 wide and starts
        // 50 left of the centre.
        const QPointF start(button.center().x() - width / 2, button.center().y());
        icon().paint(&painter, QRectF(start.x(), start.y() - side / 2, side, side).toAlignedRect());
        painter.drawText(QRectF(start.x() + side + gap, button.top(), width, button.height()),
            Qt::AlignLeft | Qt::AlignVCenter, text());
    }

    if (ring_->shown())
        focus::paintRing(painter, button, radius, palette());
}

// A press on the glow's margin or outside the rounded corners does not count as a press on the
// button.
bool RecordButton::hitButton(const QPoint& position) const
{
    QPainterPath shape;
    shape.addRoundedRect(buttonRect(), radius, radius);
    return shape.contains(QPointF(position));
}

} // namespace bastovin::ui
