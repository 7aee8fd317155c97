#include "library/VideoSurface.h"

#include "library/PlayerAccessibility.h"
#include "library/PlayerTexts.h"

#include <QKeyEvent>
#include <QPainter>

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
    // Making the picture is the costly part (a full-size colour conversion, on the graphics
    // stack where there is one): done here for every frame, a slow machine falls behind the
    // frames queued for this thread and the whole window stops answering. Only the latest
    // frame is kept, and it is converted when the window draws.
    pending_ = frame;
    update();
}

const QImage& VideoSurface::picture() const
{
    if (pending_.isValid()) {
        QImage image = pending_.toImage();
        pending_ = QVideoFrame();
        if (!image.isNull())
            picture_ = std::move(image);
    }
    return picture_;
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
    const QImage& shown = picture();
    if (shown.isNull())
        return;
    QSizeF size = shown.size();
    size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, shown);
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
