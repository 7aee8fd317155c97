/*
 * Lays the crop box over the whole view with the control bar near the bottom, and turns each way
 * of finishing into one `done` signal. The bar's buttons and outside callers use the same three
 * methods. The background is kept at its original size and scaled again on each resize, so
 * repeated resizing does not blur it further.
 */
#include "setup/AreaSelectorView.h"

#include "setup/CropBoxOverlay.h"
#include "setup/CropGeometry.h"
#include "setup/CropTexts.h"
#include "setup/SelectorBar.h"

#include <QPainter>

namespace bastovin::setup {

namespace {

// The bar's distance from the window's bottom edge.
constexpr int barBottom = 28;
// What the bar leaves free at the window's sides.
constexpr int barSideRoom = 8;

} // namespace

AreaSelectorView::AreaSelectorView(QSizeF windowSize, const RectD& start, QWidget* parent)
    : QWidget(parent)
    , overlay_(new CropBoxOverlay(this))
    , bar_(new SelectorBar(this))
{
    overlay_->setPointSize(windowSize);
    overlay_->setMinSize(cropbox::minimumBox);
    overlay_->setFullWindowButton(croptexts::confirm);
    overlay_->setCrop(start);
    connect(bar_, &SelectorBar::fullWindowClicked, this, &AreaSelectorView::chooseFullWindow);
    connect(bar_, &SelectorBar::cancelClicked, this, &AreaSelectorView::cancel);
    connect(bar_, &SelectorBar::confirmClicked, this, &AreaSelectorView::confirm);
}

void AreaSelectorView::setBackground(const QImage& picture)
{
    background_ = picture;
    rescaleBackground();
    update();
}

void AreaSelectorView::confirm()
{
    emit done(overlay_->crop());
}

void AreaSelectorView::cancel()
{
    emit done(std::nullopt);
}

void AreaSelectorView::chooseFullWindow()
{
    // The constant, not the box's crop, so the result is exactly the unit square whatever has been
    // drawn.
    emit done(RectD::unit());
}

void AreaSelectorView::resizeEvent(QResizeEvent*)
{
    overlay_->setGeometry(rect());
    // The shadow room lies inside the bar's widget but outside its visible shape, so it is added
    // on both sides: a view 600 wide leaves 584 for the visible bar. The width is fitted before
    // the size hint is read.
    bar_->fitWidth(width() - 2 * barSideRoom + 2 * SelectorBar::shadowRoom());
    const QSize hint = bar_->sizeHint();
    const int room = SelectorBar::shadowRoom();
    // Moving down by the shadow room puts the visible edge, not the shadow's, 28 above the bottom.
    bar_->setGeometry((width() - hint.width()) / 2, height() - barBottom - hint.height() + room, hint.width(),
        hint.height());
    rescaleBackground();
}

void AreaSelectorView::rescaleBackground()
{
    if (background_.isNull() || size().isEmpty()) {
        scaled_ = QPixmap();
        return;
    }
    // Scaled to device pixels to stay sharp: at ratio 2, a view 500 wide gets 1000 pixels, which
    // the ratio set below draws at 500 again.
    const qreal ratio = devicePixelRatioF();
    scaled_ = QPixmap::fromImage(background_.scaled(size() * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    scaled_.setDevicePixelRatio(ratio);
}

void AreaSelectorView::paintEvent(QPaintEvent*)
{
    if (scaled_.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, scaled_);
}

} // namespace bastovin::setup
