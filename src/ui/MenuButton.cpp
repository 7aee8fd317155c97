/*
 * Sizes and paints a tool button by hand: sizeHint adds up the widths that paintEvent then walks
 * through from left to right, so a change to the spacing in one needs the same change in the
 * other. Pressed, hover and focus states are read afresh at each paint.
 */
#include "ui/MenuButton.h"

#include "ui/FocusRing.h"
#include "ui/Icons.h"
#include "ui/KitAccessibility.h"
#include "ui/Theme.h"

#include <QPainter>
#include <algorithm>

namespace bastovin::ui {

MenuButton::MenuButton(QMenu* menu, const QString& name, QWidget* parent)
    : QToolButton(parent)
    , ring_(new focus::RingTracker(this))
{
    accessibility::install();
    // The name serves as the object name only; it is not shown as the button's text.
    setObjectName(name);
    // QToolButton does not take ownership of the menu, so the menu's lifetime is the caller's
    // concern.
    setMenu(menu);
    setPopupMode(QToolButton::InstantPopup);
    setFocusPolicy(Qt::TabFocus);
    // Makes Qt repaint when the pointer enters or leaves, which the underMouse() test in
    // paintEvent relies on.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize MenuButton::sizeHint() const
{
    // With a 16 px icon and no text this is 6 + 16 + 6 + 9 + 6 = 43; a text 40 px wide adds 40 +
    // 6, giving 89.
    int width = kInset + iconSize().width() + kGap + kChevron + kInset;
    if (!text().isEmpty())
        width += QFontMetrics(font()).horizontalAdvance(text()) + kGap;
    return { width, std::max(iconSize().height(), QFontMetrics(font()).height()) + 10 };
}

void MenuButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Pressed wins over hover: the same tint is drawn at 0.12 instead of 0.07, and at rest no face
    // is drawn.
    if (isDown() || underMouse()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::withOpacity(theme::primary(colours), isDown() ? 0.12 : 0.07));
        painter.drawRoundedRect(face, 7, 7);
    }
    qreal x = kInset;
    const QSize symbol = iconSize();
    icon().paint(&painter, QRect(QPoint(int(x), (height() - symbol.height()) / 2), symbol));
    x += symbol.width() + kGap;
    if (!text().isEmpty()) {
        const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
        painter.setPen(colours.color(QPalette::WindowText));
        painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        x += textWidth + kGap;
    }
    icons::paint(painter, Icon::chevronDown, QRectF(x, (height() - kChevron) / 2.0 + 1, kChevron, kChevron),
        theme::secondary(colours));
    if (ring_->shown())
        focus::paintRing(painter, face, 7, colours);
}

} // namespace bastovin::ui
