#include "library/VideoSurface.h"

#include "library/PlayerAccessibility.h"
#include "library/PlayerTexts.h"
#include "platform/NamedThreadPool.h"
#include "platform/media/Scaler.h"

#include <QKeyEvent>
#include <QPainter>
#include <QThreadPool>
#include <QVideoFrameFormat>
#include <QtConcurrent/QtConcurrentRun>
#include <optional>
#include <tuple>

extern "C" {
#include <libswscale/swscale.h>
}

namespace bastovin {

namespace {

// The one thread that makes pictures of frames: one at a time, so a slow machine skips frames
// instead of piling them up.
QThreadPool* pictureThread()
{
    static NamedThreadPool pool(QStringLiteral("video-pictures"), 1);
    return &pool;
}

struct YuvLayout {
    AVPixelFormat format;
    bool swapChroma = false; // the V plane comes before the U plane
};

std::optional<YuvLayout> yuvLayout(QVideoFrameFormat::PixelFormat format)
{
    switch (format) {
    case QVideoFrameFormat::Format_YUV420P:
        return YuvLayout { AV_PIX_FMT_YUV420P };
    case QVideoFrameFormat::Format_YV12:
        return YuvLayout { AV_PIX_FMT_YUV420P, true };
    case QVideoFrameFormat::Format_YUV422P:
        return YuvLayout { AV_PIX_FMT_YUV422P };
    case QVideoFrameFormat::Format_YUV420P10:
        return YuvLayout { AV_PIX_FMT_YUV420P10LE };
    case QVideoFrameFormat::Format_NV12:
        return YuvLayout { AV_PIX_FMT_NV12 };
    case QVideoFrameFormat::Format_NV21:
        return YuvLayout { AV_PIX_FMT_NV21 };
    case QVideoFrameFormat::Format_UYVY:
        return YuvLayout { AV_PIX_FMT_UYVY422 };
    case QVideoFrameFormat::Format_YUYV:
        return YuvLayout { AV_PIX_FMT_YUYV422 };
    case QVideoFrameFormat::Format_P010:
        return YuvLayout { AV_PIX_FMT_P010LE };
    case QVideoFrameFormat::Format_P016:
        return YuvLayout { AV_PIX_FMT_P016LE };
    case QVideoFrameFormat::Format_Y8:
        return YuvLayout { AV_PIX_FMT_GRAY8 };
    case QVideoFrameFormat::Format_Y16:
        return YuvLayout { AV_PIX_FMT_GRAY16LE };
    default:
        return std::nullopt;
    }
}

media::Colours coloursOf(const QVideoFrameFormat& format, int height)
{
    media::Colours colours;
    colours.fullRange = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
    switch (format.colorSpace()) {
    case QVideoFrameFormat::ColorSpace_BT601:
        colours.matrix = AVCOL_SPC_SMPTE170M;
        break;
    case QVideoFrameFormat::ColorSpace_BT709:
        colours.matrix = AVCOL_SPC_BT709;
        break;
    case QVideoFrameFormat::ColorSpace_BT2020:
        colours.matrix = AVCOL_SPC_BT2020_NCL;
        break;
    default:
        // As players do for a picture that does not say.
        colours.matrix = height >= 720 ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
        break;
    }
    return colours;
}

// The scaler of the last conversion, kept while frames keep their size and format. Only the
// picture thread uses it.
SwsContext* scalerFor(int width, int height, AVPixelFormat from, media::Colours colours, QSize to)
{
    using Key = std::tuple<int, int, int, int, bool, int, int>;
    thread_local Key key;
    thread_local media::SwsPtr scaler;
    const Key wanted { width, height, int(from), int(colours.matrix), colours.fullRange, to.width(), to.height() };
    if (!scaler || key != wanted) {
        scaler = media::makeScaler(width, height, from, colours, to.width(), to.height(), AV_PIX_FMT_BGRA,
            { AVCOL_SPC_BT709, true }, SWS_BILINEAR);
        key = wanted;
    }
    return scaler.get();
}

// Made outside any coroutine or member: lambdas keep their captures safely here.
QFuture<QImage> convertOffThread(QVideoFrame frame, QSize size)
{
    return QtConcurrent::run(pictureThread(), [frame = std::move(frame), size] { return VideoSurface::convert(frame, size); });
}

} // namespace

VideoSurface::VideoSurface(QWidget* parent)
    : QWidget(parent)
    , conversion_(new QFutureWatcher<QImage>(this))
{
    playerAccessibility::install();
    setObjectName(QStringLiteral("player.video"));
    setAccessibleName(QString::fromUtf16(playerTexts::video));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    setMinimumHeight(280);
    connect(conversion_, &QFutureWatcher<QImage>::finished, this, &VideoSurface::converted);
}

QImage VideoSurface::convert(QVideoFrame frame, QSize size)
{
    if (!frame.isValid() || size.isEmpty() || !frame.map(QVideoFrame::ReadOnly))
        return {};
    const QVideoFrameFormat format = frame.surfaceFormat();
    QImage picture;
    const QImage::Format direct = QVideoFrameFormat::imageFormatFromPixelFormat(format.pixelFormat());
    if (direct != QImage::Format_Invalid) {
        // Already RGB: scaled, which makes a copy of its own before the frame is let go.
        const QImage wrapped(frame.bits(0), frame.width(), frame.height(), frame.bytesPerLine(0), direct);
        picture = wrapped.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_RGB32);
    } else if (const auto layout = yuvLayout(format.pixelFormat())) {
        const media::Colours colours = coloursOf(format, frame.height());
        if (SwsContext* scaler = scalerFor(frame.width(), frame.height(), layout->format, colours, size)) {
            const uint8_t* planes[4] = {};
            int strides[4] = {};
            for (int i = 0; i < std::min(frame.planeCount(), 4); ++i) {
                planes[i] = frame.bits(i);
                strides[i] = frame.bytesPerLine(i);
            }
            if (layout->swapChroma) {
                std::swap(planes[1], planes[2]);
                std::swap(strides[1], strides[2]);
            }
            // BGRA with opaque alpha is RGB32's byte order on this machine.
            picture = QImage(size, QImage::Format_RGB32);
            uint8_t* out[4] = { picture.bits(), nullptr, nullptr, nullptr };
            const int outStrides[4] = { int(picture.bytesPerLine()), 0, 0, 0 };
            if (sws_scale(scaler, planes, strides, 0, frame.height(), out, outStrides) <= 0)
                picture = QImage();
        }
    }
    frame.unmap();
    return picture;
}

QSize VideoSurface::drawnSize(QSize frameSize) const
{
    if (frameSize.isEmpty())
        return {};
    QSizeF fitted(frameSize);
    fitted.scale(QSizeF(size()) * devicePixelRatioF(), Qt::KeepAspectRatio);
    return { std::max(1, qRound(fitted.width())), std::max(1, qRound(fitted.height())) };
}

void VideoSurface::showFrame(const QVideoFrame& frame)
{
    // An empty frame (the player stopped) keeps the last picture, as a paused player does.
    if (!frame.isValid())
        return;
    waiting_ = frame;
    convertNext();
}

void VideoSurface::convertNext()
{
    if (conversion_->isRunning() || !waiting_.isValid())
        return;
    const QSize size = drawnSize(waiting_.size());
    if (size.isEmpty())
        return;
    shown_ = std::exchange(waiting_, QVideoFrame());
    const QVideoFrameFormat::PixelFormat format = shown_.pixelFormat();
    if (QVideoFrameFormat::imageFormatFromPixelFormat(format) == QImage::Format_Invalid && !yuvLayout(format)) {
        // A format of the graphics stack alone (a texture, say): only Qt can read it, and only here.
        QImage image = shown_.toImage();
        if (!image.isNull()) {
            picture_ = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            picture_.setDevicePixelRatio(devicePixelRatioF());
        }
        update();
        return;
    }
    conversion_->setFuture(convertOffThread(shown_, size));
}

void VideoSurface::converted()
{
    QImage made = conversion_->result();
    if (!made.isNull()) {
        made.setDevicePixelRatio(devicePixelRatioF());
        picture_ = std::move(made);
        update();
    }
    convertNext();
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
    QSizeF size = picture_.deviceIndependentSize();
    size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    const QPointF corner((width() - size.width()) / 2, (height() - size.height()) / 2);
    // Made at the drawn size, the picture goes on the screen as it is; only a picture from
    // before a resize is scaled, until the next one comes.
    if (drawnSize(picture_.size()) == picture_.size()) {
        painter.drawImage(corner.toPoint(), picture_);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(corner, size), picture_);
}

void VideoSurface::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The last frame again at the new size, unless a newer one is on its way.
    if (!waiting_.isValid() && shown_.isValid() && drawnSize(shown_.size()) != picture_.size())
        waiting_ = shown_;
    convertNext();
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
