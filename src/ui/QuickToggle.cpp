/*
 * Paints a round two-state button whose fill, symbol and ink all follow the checked state, with
 * pressed and hover shades on top. The checked state itself is QAbstractButton's; this class adds
 * the drawing and keeps the accessible description in step through the toggled signal.
 */
#include "ui/QuickToggle.h"

#include "ui/FocusRing.h"
#include "ui/Icons.h"
#include "ui/KitAccessibility.h"
#include "ui/KitTexts.h"
#include "ui/Theme.h"

#include <QPainter>

namespace bastovin::ui {

QuickToggle::QuickToggle(Icon on, Icon off, const QString& name, QWidget* parent)
    : QAbstractButton(parent)
    , on_(on)
    , off_(off)
    , ring_(new focus::RingTracker(this))
{
    accessibility::install();
    setCheckable(true);
    // Has Qt repaint as the pointer comes and goes; the hover shade would otherwise lag behind.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The button draws no text, so the name is given to assistive technology and to the tooltip
    // instead.
    setAccessibleName(name);
    setToolTip(name);
    connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
        setAccessibleDescription(checked ? texts::on : texts::off);
    });
    // The signal fires only on a change, so the initial unchecked state has to be described by
    // hand.
    setAccessibleDescription(texts::off);
}

void QuickToggle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = isChecked() ? theme::accent(colours) : theme::withOpacity(theme::primary(colours), 0.08);
    // Pressed is tested first, since the pointer is usually over the button then as well.
    // Unchecked, the tint goes from 0.08 to 0.12 under the pointer and 0.16 when pressed; checked,
    // the accent turns lighter or darker.
    if (isDown())
        fill = isChecked() ? fill.darker(115) : theme::withOpacity(theme::primary(colours), 0.16);
    else if (underMouse())
        fill = isChecked() ? fill.lighter(108) : theme::withOpacity(theme::primary(colours), 0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    // White stands out on the accent fill; on the faint unchecked tint the palette's secondary
    // colour is used.
    const QColor ink = isChecked() ? QColor(Qt::white) : theme::secondary(colours);
    const qreal symbol = 15;
    icons::paint(painter, isChecked() ? on_ : off_,
        QRectF(circle.center() - QPointF(symbol / 2, symbol / 2), QSizeF(symbol, symbol)), ink);
    if (ring_->shown())
        focus::paintRing(painter, circle, side / 2.0, colours);
}

} // namespace bastovin::ui
