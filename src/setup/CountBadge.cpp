/*
 * Paints a count on a rounded capsule that sizes itself to its text, with setCount() asking for a
 * new layout and a repaint when the text changes.
 */
#include "setup/CountBadge.h"

#include "setup/SetupTexts.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace bastovin::setup {

namespace {

constexpr qreal paddingX = 7;
constexpr qreal paddingY = 2;

QFont badgeFont()
{
    return ui::fonts::weighted(ui::fonts::caption(), QFont::DemiBold);
}

} // namespace

CountBadge::CountBadge(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCount(0);
}

void CountBadge::setCount(qsizetype count)
{
    const QString text = texts::count(count);
    // Compares the text and not the number, as the text is what decides size and look.
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(text_);
    // The size policy is Fixed, so the layout must be told that sizeHint() has changed.
    updateGeometry();
    update();
}

QSize CountBadge::sizeHint() const
{
    const QFontMetricsF metrics(badgeFont());
    const qreal height = metrics.height() + 2 * paddingY;
    // The width never falls below the height, so a narrow digit gets a circle: height 18 and text
    // 6 wide give max(18, 6 + 14) = 20.
    return { qCeil(std::max(height, metrics.horizontalAdvance(text_) + 2 * paddingX)), qCeil(height) };
}

void CountBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(ui::theme::quaternaryFill(palette()));
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.setFont(badgeFont());
    painter.setPen(ui::theme::primary(palette()));
    painter.drawText(capsule, Qt::AlignCenter, text_);
}

} // namespace bastovin::setup
