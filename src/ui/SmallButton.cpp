#include "ui/SmallButton.h"

#include "ui/FocusRing.h"
#include "ui/Fonts.h"
#include "ui/Shadows.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace bastovin::ui {

namespace {
constexpr qreal paddingX = 10;
constexpr qreal paddingY = 4;
constexpr qreal radius = 5;
constexpr int shadowRoom = 1;
} // namespace

SmallButton::SmallButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
    , ring_(new focus::RingTracker(this))
{
    setAttribute(Qt::WA_Hover);
    setFont(fonts::weighted(fonts::subheadline(), QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAutoDefault(false);
    setFocusPolicy(Qt::TabFocus);
}

QSize SmallButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return { qCeil(metrics.horizontalAdvance(text()) + 2 * paddingX) + 2 * shadowRoom,
        qCeil(metrics.height() + 2 * paddingY) + 2 * shadowRoom };
}

void SmallButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const bool dark = theme::isDark(pal);
    if (!isEnabled())
        painter.setOpacity(0.45);
    const QRectF face = QRectF(rect()).adjusted(shadowRoom, shadowRoom, -shadowRoom, -shadowRoom);

    shadows::paintRoundedRect(painter, face, radius, { QColor(0, 0, 0, dark ? 70 : 28), 1.5, { 0, 0.5 } });
    QColor fill = dark ? QColor(255, 255, 255, 40) : pal.color(QPalette::Base);
    if (isDown())
        fill = dark ? QColor(255, 255, 255, 24) : theme::mix(fill, theme::primary(pal), 0.10);
    else if (underMouse())
        fill = dark ? QColor(255, 255, 255, 52) : theme::mix(fill, theme::primary(pal), 0.04);
    painter.setPen(Qt::NoPen);
    // Paint the face opaque over whatever tint lies under it, so the text stays clear.
    painter.setBrush(pal.color(QPalette::Window));
    if (!dark)
        painter.drawRoundedRect(face, radius, radius);
    painter.setBrush(fill);
    painter.drawRoundedRect(face, radius, radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(theme::withOpacity(theme::primary(pal), dark ? 0.10 : 0.16), 1));
    painter.drawRoundedRect(face.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);

    painter.setFont(font());
    painter.setPen(theme::primary(pal));
    painter.drawText(face, Qt::AlignCenter, text());
    if (ring_->shown())
        focus::paintRing(painter, face, radius, pal);
}

} // namespace bastovin::ui
