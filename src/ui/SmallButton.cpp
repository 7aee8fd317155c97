/*
 * Draws a push button entirely by hand, without the style: shadow, face, outline, then symbol and
 * text, and the focus ring on top. sizeHint() and paintEvent() measure with the same font, symbol
 * side and spacing, so the content fits the face the hint asked for. The size policy is fixed, so
 * a change of symbol must also tell the layout, while a change of prominence only alters colours
 * and needs just a repaint.
 */
#include "ui/SmallButton.h"

#include "ui/FocusRing.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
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
// Room around the face for its shadow; sizeHint() adds it and paintEvent() takes it off, so the
// two must use the same value.
constexpr int shadowRoom = 1;
constexpr qreal symbolSpacing = 4;
} // namespace

SmallButton::SmallButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
    , ring_(new focus::RingTracker(this))
{
    // Makes Qt repaint when the pointer enters or leaves, which the underMouse() colours in
    // paintEvent() depend on.
    setAttribute(Qt::WA_Hover);
    setFont(fonts::weighted(fonts::subheadline(), QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // In a dialog, push buttons are auto-default otherwise, and Return could trigger this one.
    setAutoDefault(false);
    // Tab reaches the button, but a click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
}

void SmallButton::setSymbol(std::optional<Icon> symbol)
{
    if (symbol == symbol_)
        return;
    symbol_ = symbol;
    updateGeometry();
    update();
}

void SmallButton::setProminent(bool prominent)
{
    if (prominent == prominent_)
        return;
    prominent_ = prominent;
    update();
}

qreal SmallButton::symbolSide() const
{
    return symbol_ ? fonts::symbolSize(font()) : 0;
}

QSize SmallButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const qreal textWidth = metrics.horizontalAdvance(text());
    const qreal symbol = symbolSide();
    // A symbol alone sits in a face as wide as it is high, or a little wider.
    const qreal padX = text().isEmpty() && symbol_ ? paddingX * 0.7 : paddingX;
    // A text 50 wide with a symbol of 12 makes 50 + 12 + 4 = 66, and 88 with paddings and shadow
    // room. The symbol alone uses a padding of 7: 12 + 14 + 2 = 28.
    const qreal content = textWidth + symbol + (symbol_ && !text().isEmpty() ? symbolSpacing : 0);
    return { qCeil(content + 2 * padX) + 2 * shadowRoom,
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
    if (prominent_)
        fill = theme::accent(pal);
    // Pressed is tested before hovered, because the pointer is normally over the button during a
    // press as well.
    if (isDown())
        fill = prominent_ ? fill.darker(115) : dark ? QColor(255, 255, 255, 24) : theme::mix(fill, theme::primary(pal), 0.10);
    else if (underMouse())
        fill = prominent_ ? fill.lighter(110) : dark ? QColor(255, 255, 255, 52) : theme::mix(fill, theme::primary(pal), 0.04);
    painter.setPen(Qt::NoPen);
    // Paint the face opaque over whatever tint lies under it, so the text stays clear.
    painter.setBrush(pal.color(QPalette::Window));
    // The dark scheme goes without this layer: its plain fill is a translucent white meant to
    // blend with what lies beneath.
    if (!dark)
        painter.drawRoundedRect(face, radius, radius);
    painter.setBrush(fill);
    painter.drawRoundedRect(face, radius, radius);
    painter.setBrush(Qt::NoBrush);
    if (!prominent_) {
        painter.setPen(QPen(theme::withOpacity(theme::primary(pal), dark ? 0.10 : 0.16), 1));
        // Inset by half the pen's width so that the outline stays within the face.
        painter.drawRoundedRect(face.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    }

    const QColor ink = prominent_ ? QColor(Qt::white) : theme::primary(pal);
    painter.setFont(font());
    painter.setPen(ink);
    if (symbol_) {
        const QFontMetricsF metrics(font());
        const qreal symbol = symbolSide();
        const qreal textWidth = metrics.horizontalAdvance(text());
        const qreal content = symbol + (text().isEmpty() ? 0 : symbolSpacing + textWidth);
        // Symbol and text are centred as one group: 12 + 4 + 50 = 66 starts 33 left of the middle.
        const qreal left = face.center().x() - content / 2;
        icons::paint(painter, *symbol_, QRectF(left, face.center().y() - symbol / 2, symbol, symbol), ink);
        // The extra unit of width gives a fractional text width some slack against clipping.
        if (!text().isEmpty())
            painter.drawText(QRectF(left + symbol + symbolSpacing, face.top(), textWidth + 1, face.height()),
                Qt::AlignLeft | Qt::AlignVCenter, text());
    } else {
        painter.drawText(face, Qt::AlignCenter, text());
    }
    if (ring_->shown())
        focus::paintRing(painter, face, radius, pal);
}

} // namespace bastovin::ui
