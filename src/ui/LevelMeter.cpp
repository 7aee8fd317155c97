/*
 * Shows a sound level as a row of bars whose colour depends on their position and whose brightness
 * tells lit from unlit. Setting the level stores it, then repaints or informs assistive technology
 * only where the visible or spoken result has changed. The rules for lit bars, colours and
 * percentages come from the levelmeter functions, which painting and change detection share.
 */
#include "ui/LevelMeter.h"

#include "ui/KitAccessibility.h"
#include "ui/KitTexts.h"
#include "ui/LevelMeterRule.h"
#include "ui/Theme.h"

#include <QAccessible>
#include <QPainter>

namespace bastovin::ui {

namespace {
constexpr int meterHeight = 8;
constexpr qreal spacing = 2;
constexpr qreal barRadius = 1.5;
constexpr qreal unlitOpacity = 0.14;
} // namespace

LevelMeter::LevelMeter(int segments, QWidget* parent)
    : QWidget(parent)
    , segments_(std::max(0, segments))
{
    // Registers the factory that gives this widget its progress bar role and value.
    accessibility::install();
    setAccessibleName(texts::audioLevel);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LevelMeter::setLevel(double level)
{
    // Both old results are taken before the level is overwritten. Bars and percentage change at
    // different steps, so each is compared separately.
    const int litBefore = litCount();
    const int percentBefore = levelmeter::percentOf(level_);
    level_ = level;
    if (litCount() != litBefore)
        update();
    if (levelmeter::percentOf(level_) != percentBefore && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, levelmeter::percentOf(level_));
        QAccessible::updateAccessibility(&event);
    }
}

void LevelMeter::setSegments(int segments)
{
    segments = std::max(0, segments);
    if (segments == segments_)
        return;
    segments_ = segments;
    update();
}

int LevelMeter::litCount() const
{
    return levelmeter::litCount(level_, segments_);
}

QSize LevelMeter::sizeHint() const
{
    return { std::max(40, segments_ * 6), meterHeight };
}

QSize LevelMeter::minimumSizeHint() const
{
    // Three pixels a segment still leave a visible bar: 20 segments in 60 pixels give (60 - 38) /
    // 20 = 1.1 each.
    return { segments_ * 3, meterHeight };
}

void LevelMeter::paintEvent(QPaintEvent*)
{
    if (segments_ <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QPalette& pal = palette();
    const qreal top = (height() - meterHeight) / 2.0;
    // There is one gap fewer than bars: 10 bars in 200 pixels are (200 - 18) / 10 = 18.2 wide. A
    // widget narrower than its gaps gets width 0, not a negative one.
    const qreal barWidth = std::max(0.0, (width() - spacing * (segments_ - 1)) / segments_);
    for (int i = 0; i < segments_; ++i) {
        QColor colour;
        switch (levelmeter::barColor(i, segments_)) {
        case levelmeter::BarColor::green:
            colour = theme::green(pal);
            break;
        case levelmeter::BarColor::yellow:
            colour = theme::yellow(pal);
            break;
        case levelmeter::BarColor::red:
            colour = theme::red(pal);
            break;
        }
        if (!levelmeter::isLit(level_, i, segments_))
            colour = theme::withOpacity(colour, unlitOpacity);
        painter.setBrush(colour);
        painter.drawRoundedRect(
            QRectF(i * (barWidth + spacing), top, barWidth, meterHeight), barRadius, barRadius);
    }
}

} // namespace bastovin::ui
