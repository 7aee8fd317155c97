/*
 * Sizes and paints a filled, rounded button with an optional symbol before its text. paintEvent
 * takes the face colour from prominentFace, centres symbol and text as one block, and lays the
 * focus ring on top. The block's width is worked out both here and in sizeHint, so a change to the
 * symbol, the gap or the font has to reach both.
 */
#include "shell/ProminentButton.h"

#include "ui/FocusRing.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"

#include <QPainter>

namespace bastovin::shell {

namespace {

constexpr int symbolSide = 14;
constexpr int symbolGap = 6;
constexpr qreal corner = 7;

} // namespace

QColor prominentFace(QColor fill, const QAbstractButton& button)
{
    if (!button.isEnabled())
        return ui::theme::withOpacity(fill, 0.45);
    // Pressed is tested before hover because the pointer is normally over a button being pressed;
    // the other order would hide the pressed look.
    if (button.isDown())
        return fill.darker(118);
    if (button.underMouse())
        return fill.lighter(108);
    return fill;
}

ProminentButton::ProminentButton(const QString& text, ui::Tone tone, QWidget* parent)
    : QPushButton(text, parent)
    , tone_(tone)
    , ring_(new ui::focus::RingTracker(this))
{
    setAttribute(Qt::WA_Hover);
    setFont(ui::fonts::weighted(ui::fonts::body(), QFont::DemiBold));
    setAccessibleName(text);
}

void ProminentButton::setSymbol(std::optional<ui::Icon> symbol)
{
    symbol_ = symbol;
    updateGeometry();
    update();
}

void ProminentButton::setHorizontalPadding(int pixels)
{
    padding_ = pixels;
    updateGeometry();
}

QSize ProminentButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(text()) + 2 * padding_;
    // The gap counts when there is text to separate: text 40 wide with padding 12 and a symbol
    // gives 40 + 24 + 14 + 6 = 84, a symbol alone 24 + 14 = 38.
    if (symbol_)
        width += symbolSide + (text().isEmpty() ? 0 : symbolGap);
    return { width, std::max(28, metrics.height() + 12) };
}

void ProminentButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = prominentFace(ui::toneColor(tone_, palette()), *this);
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(face, corner, corner);

    const QColor ink = isEnabled() ? QColor(Qt::white) : ui::theme::withOpacity(Qt::white, 0.7);
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    const qreal contentWidth
        = (symbol_ ? symbolSide + (text().isEmpty() ? 0 : symbolGap) : 0) + qreal(textWidth);
    qreal x = face.center().x() - contentWidth / 2;
    if (symbol_) {
        const QRectF square(x, face.center().y() - symbolSide / 2.0, symbolSide, symbolSide);
        ui::icons::paint(painter, *symbol_, square, ink);
        x += symbolSide + symbolGap;
    }
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(QRectF(x, face.top(), textWidth + 1, face.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (ring_->shown())
        ui::focus::paintRing(painter, face, corner, palette());
}

} // namespace bastovin::shell
