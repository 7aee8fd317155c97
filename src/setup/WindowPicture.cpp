/*
 * Draws a fixed-size rounded tile that shows a picture, or a spinner as long as the held picture
 * is null. A new picture enters through setPicture(), which stores it, has the spinner's ticks
 * refreshed and schedules a repaint; painting only reads that state.
 */
#include "setup/WindowPicture.h"

#include "ui/Spinner.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace bastovin::setup {

namespace {
constexpr qreal radius = 10;
}

WindowPicture::WindowPicture(QSize size, QWidget* parent)
    : QWidget(parent)
    , size_(size)
    , ticks_(new ui::SpinnerTicks(this, [this] { return picture_.isNull(); }))
{
    setFixedSize(size);
}

void WindowPicture::setPicture(const QImage& picture)
{
    if (!picture_.setImage(picture))
        return;
    ticks_->refresh();
    update();
}

void WindowPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    QPainterPath clip;
    clip.addRoundedRect(area, radius, radius);
    painter.setClipPath(clip);
    painter.fillRect(area, ui::theme::quaternaryFill(palette()));
    if (picture_.isNull()) {
        // The spinner's corner lies 8 left of and 8 above the centre: in a 200 by 100 tile it
        // covers x 92 to 108 and y 42 to 58.
        ui::Spinner::paint(painter, QRectF(area.center() - QPointF(8, 8), QSizeF(16, 16)),
            ui::theme::withOpacity(ui::theme::primary(palette()), 0.8), ui::Spinner::currentPhase());
        return;
    }
    picture_.paint(painter, area, 0, devicePixelRatioF());
    // A hairline keeps a light picture from running into the page.
    painter.setClipping(false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ui::theme::cardStroke(palette()), 1));
    // The pen is 1 wide and centred on its path, so the inset of 0.5 keeps the whole line inside
    // the widget.
    painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}

} // namespace bastovin::setup
