/*
 * Paints a tinted, bordered rounded rectangle and keeps a row layout whose margins match it, so
 * that content put in the row lands inside the frame.
 */
#include "ui/BannerFrame.h"

#include "ui/KitAccessibility.h"

#include <QHBoxLayout>
#include <QPainter>

namespace bastovin::ui {

namespace {
constexpr int outerSide = 16;
constexpr int outerTop = 12;
constexpr int padding = 14;
constexpr qreal radius = 12;
} // namespace

BannerFrame::BannerFrame(Tone tone, QWidget* parent)
    : QWidget(parent)
    , tone_(tone)
    , row_(new QHBoxLayout(this))
{
    accessibility::install();
    // The sides get 16 + 14 = 30 and the top 12 + 14 = 26; the bottom gets the padding alone,
    // because the frame reaches the widget's lower edge.
    row_->setContentsMargins(outerSide + padding, outerTop + padding, outerSide + padding, padding);
    row_->setSpacing(12);
    row_->setAlignment(Qt::AlignTop);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

void BannerFrame::setTone(Tone tone)
{
    if (tone == tone_)
        return;
    tone_ = tone;
    update();
}

void BannerFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = toneColor(tone_, palette());
    const QRectF frame = QRectF(rect()).adjusted(outerSide, outerTop, -outerSide, 0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::withOpacity(colour, 0.12));
    painter.drawRoundedRect(frame, radius, radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(theme::withOpacity(colour, 0.35), 1));
    // Half a pixel in, the 1 px pen stays within the filled shape.
    painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}

} // namespace bastovin::ui
