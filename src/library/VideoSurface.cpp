#include "library/VideoSurface.h"

#include "library/PlayerAccessibility.h"
#include "library/PlayerTexts.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVideoFrame>

namespace bastovin {

VideoSurface::VideoSurface(QWidget* parent)
    : QWidget(parent)
{
    playerAccessibility::install();
    setObjectName(QStringLiteral("player.video"));
    setAccessibleName(QString::fromUtf16(playerTexts::video));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    setMinimumHeight(280);
}

void VideoSurface::showFrame(const QVideoFrame& frame)
{
    // An empty frame (the player stopped) keeps the last picture, as a paused player does.
    if (!frame.isValid())
        return;
    QImage image = frame.toImage();
    if (image.isNull())
        return;
    picture_ = std::move(image);
    update();
}

void VideoSurface::setFullScreenView(bool fullScreen)
{
    if (fullScreen == fullScreen_)
        return;
    fullScreen_ = fullScreen;
    // A child made a window of its own fills the screen and goes back into its layout slot.
    setWindowFlag(Qt::Window, fullScreen);
    if (fullScreen) {
        showFullScreen();
        setFocus(Qt::OtherFocusReason);
    } else {
        showNormal();
        show();
    }
    emit fullScreenChanged(fullScreen);
}

void VideoSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (picture_.isNull())
        return;
    QSizeF size = picture_.size();
    size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture_);
}

void VideoSurface::mouseDoubleClickEvent(QMouseEvent* event)
{
    setFullScreenView(!fullScreen_);
    event->accept();
}

void VideoSurface::keyPressEvent(QKeyEvent* event)
{
    if (fullScreen_ && event->key() == Qt::Key_Escape) {
        setFullScreenView(false);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace bastovin
