/*
 * Draws a capsule-shaped button with a symbol, a title and a count in a smaller capsule. One set
 * of measurements serves both the size hint and the painting, so the two agree. The button's
 * checked state is the selected state; it picks the colours and the title's weight, while an
 * animated value tints an unselected chip under the pointer. Changes to count or selection ask for
 * a new layout as well as a repaint, because both can alter the width.
 */
#include "ui/CategoryChip.h"

#include "ui/AppCategoryLook.h"
#include "ui/FocusRing.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/KitAccessibility.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace bastovin::ui {

namespace {

constexpr qreal paddingX = 12;
constexpr qreal paddingY = 7;
constexpr qreal spacing = 6;
constexpr qreal countPaddingX = 6;
constexpr qreal countPaddingY = 1;

QFont symbolFont()
{
    return fonts::weighted(fonts::caption(), QFont::DemiBold);
}

QFont titleFont(bool selected)
{
    return fonts::weighted(fonts::subheadline(), selected ? QFont::DemiBold : QFont::Normal);
}

QFont countFont()
{
    return fonts::weighted(fonts::caption2(), QFont::Bold);
}

} // namespace

CategoryChip::CategoryChip(Icon icon, const QString& title, QWidget* parent)
    : QAbstractButton(parent)
    , icon_(icon)
    , hover_(new AnimatedValue(motion::chipHover, 0.0, this))
    , ring_(new focus::RingTracker(this))
{
    accessibility::install();
    setText(title);
    // Named as written: a button's text would lose its "&" as a mnemonic mark.
    setAccessibleName(title);
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    // Fixed both ways, so layouts give the chip its size hint and neither stretch nor squeeze it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(hover_, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
    refreshAccessibleText();
}

CategoryChip::CategoryChip(AppCategory category, QWidget* parent)
    : CategoryChip(lookOf(category).icon, lookOf(category).title, parent)
{
}

void CategoryChip::setCount(int count)
{
    if (count == count_)
        return;
    // The description for assistive technology is refreshed along with the number, or it would go
    // on giving the old count.
    count_ = count;
    refreshAccessibleText();
    updateGeometry();
    update();
}

void CategoryChip::setSelected(bool selected)
{
    if (selected == isChecked())
        return;
    setChecked(selected);
    updateGeometry();
    update();
}

// Left empty to replace the base class's toggling: a click still emits its signals but leaves the
// checked state alone, which setSelected changes.
void CategoryChip::nextCheckState()
{
}

CategoryChip::Metrics CategoryChip::metrics() const
{
    const QFontMetricsF countMetrics(countFont());
    Metrics m {};
    m.symbol = fonts::symbolSize(symbolFont());
    m.titleWidth = QFontMetricsF(titleFont(isChecked())).horizontalAdvance(text());
    m.countWidth = countMetrics.horizontalAdvance(QString::number(count_)) + 2 * countPaddingX;
    m.countHeight = countMetrics.height() + 2 * countPaddingY;
    // Measures the title in its selected weight whatever the state, so selecting a chip does not
    // change its height; the width does follow the current weight.
    m.height = 2 * paddingY + std::max({ m.symbol, QFontMetricsF(titleFont(true)).height(), m.countHeight });
    return m;
}

QSize CategoryChip::sizeHint() const
{
    const Metrics m = metrics();
    // With a symbol of 12, a title of 50 and digits 8 wide, the count capsule is 8 + 12 = 20 and
    // the chip 12 + 12 + 6 + 50 + 6 + 20 + 12 = 118. paintEvent steps through the same sum from
    // the left.
    const qreal width = paddingX + m.symbol + spacing + m.titleWidth + spacing + m.countWidth + paddingX;
    return { qCeil(width), qCeil(m.height) };
}

void CategoryChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selected = isChecked();
    const QPalette& pal = palette();
    const Metrics m = metrics();
    const QRectF capsule = QRectF(rect());
    const qreal radius = capsule.height() / 2;

    // Unselected, the tint goes from 0.06 to 0.12 as the hover progress runs from 0 to 1;
    // selected, hovering changes nothing.
    const QColor background = selected
        ? theme::accent(pal)
        : theme::withOpacity(theme::primary(pal), 0.06 + 0.06 * hover_->value());
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(capsule, radius, radius);

    const QColor foreground = selected ? QColor(255, 255, 255) : theme::primary(pal);
    qreal x = paddingX;
    const qreal mid = capsule.center().y();
    icons::paint(painter, icon_, QRectF(x, mid - m.symbol / 2, m.symbol, m.symbol), foreground);
    x += m.symbol + spacing;

    painter.setFont(titleFont(selected));
    painter.setPen(foreground);
    // The extra pixel of width leaves slack for rounding, so the title's end is not clipped.
    painter.drawText(
        QRectF(x, 0, m.titleWidth + 1, capsule.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    x += m.titleWidth + spacing;

    const QRectF countRect(x, mid - m.countHeight / 2, m.countWidth, m.countHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(
        selected ? QColor(255, 255, 255, qRound(0.25 * 255)) : theme::withOpacity(theme::primary(pal), 0.10));
    painter.drawRoundedRect(countRect, countRect.height() / 2, countRect.height() / 2);
    painter.setFont(countFont());
    painter.setPen(foreground);
    painter.drawText(countRect, Qt::AlignCenter, QString::number(count_));

    // The ring is drawn 1.5 px inside the capsule, with the radius reduced by as much to keep its
    // ends parallel to the edge.
    if (ring_->shown())
        focus::paintRing(painter, capsule.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1.5, pal);
}

void CategoryChip::enterEvent(QEnterEvent* event)
{
    hover_->animateTo(1.0);
    QAbstractButton::enterEvent(event);
}

void CategoryChip::leaveEvent(QEvent* event)
{
    hover_->animateTo(0.0);
    QAbstractButton::leaveEvent(event);
}

void CategoryChip::refreshAccessibleText()
{
    setAccessibleDescription(QString::number(count_));
}

} // namespace bastovin::ui
