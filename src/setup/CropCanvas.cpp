/*
 * Fits the window's picture into the widget and stacks the crop box over it. A change of the
 * widget's or the window's size goes through relayout, which settles the shown rectangle first,
 * because overlay, spinner and scaled copy are all placed from it. A new picture only redoes the
 * scaled copy. Painting just draws what these steps left behind.
 */
#include "setup/CropCanvas.h"

#include "setup/CropAccessibility.h"
#include "setup/CropBoxOverlay.h"
#include "setup/CropGeometry.h"
#include "setup/CropTexts.h"
#include "ui/Spinner.h"

#include <QPainter>

namespace bastovin::setup {

namespace {

constexpr qreal groundRadius = 12;
// Room around the picture for the handles on its edges; the fit keeps 10 points free.
constexpr int overlayMargin = 10;

} // namespace

CropCanvas::CropCanvas(QWidget* parent)
    : QWidget(parent)
    , overlay_(new CropBoxOverlay(this))
    , spinner_(new ui::Spinner(20, this))
{
    installCropAccessibility();
    setAccessibleName(croptexts::windowPicture);
    overlay_->setContentMargin(overlayMargin);
    // The spinner is created after the overlay and would lie on top of it; lowered, it leaves the
    // mouse to the overlay.
    spinner_->lower();
    relayout();
}

void CropCanvas::setWindowSize(QSizeF windowSize)
{
    if (windowSize == windowSize_)
        return;
    windowSize_ = windowSize;
    overlay_->setPointSize(windowSize);
    relayout();
}

void CropCanvas::setPicture(const QImage& picture)
{
    picture_ = picture;
    spinner_->setVisible(picture_.isNull());
    rescalePicture();
    update();
}

void CropCanvas::resizeEvent(QResizeEvent*)
{
    relayout();
}

void CropCanvas::relayout()
{
    shown_ = cropbox::canvasFit(QSizeF(size()), windowSize_).toRect();
    // Grown by the same margin the overlay was given as its content margin, so its unit square
    // falls on the picture: 400 points wide becomes 420.
    overlay_->setGeometry(shown_.adjusted(-overlayMargin, -overlayMargin, overlayMargin, overlayMargin));
    const QSize spinner = spinner_->sizeHint();
    spinner_->setGeometry(QRect(shown_.center() - QPoint(spinner.width() / 2, spinner.height() / 2), spinner));
    spinner_->setVisible(picture_.isNull());
    rescalePicture();
    update();
}

void CropCanvas::rescalePicture()
{
    if (picture_.isNull() || shown_.isEmpty()) {
        scaled_ = QPixmap();
        return;
    }
    // At ratio 2 a picture shown 400 points wide is scaled to 800 pixels, and the ratio set on the
    // pixmap makes it draw 400 wide again.
    const qreal ratio = devicePixelRatioF();
    scaled_ = QPixmap::fromImage(
        picture_.scaled(shown_.size() * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    scaled_.setDevicePixelRatio(ratio);
}

void CropCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.15));
    painter.drawRoundedRect(QRectF(rect()), groundRadius, groundRadius);
    if (!scaled_.isNull())
        painter.drawPixmap(shown_.topLeft(), scaled_);
}

} // namespace bastovin::setup
