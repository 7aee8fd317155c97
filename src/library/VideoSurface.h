#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QVideoFrame>
#include <QWidget>

namespace bastovin {

// Shows the player's latest picture on black, as large as fits with its shape kept. The
// pictures arrive through a QVideoSink, so the view is an ordinary widget: it is part of the
// window's own drawing (and of its screenshots) on every platform plugin, offscreen included.
// Double-click or Escape leaves full screen.
//
// A frame becomes a picture of the size it is drawn at on a thread of its own, one frame at a
// time: the main thread only draws it. Frames that come while one is being made are skipped
// but for the latest, never queued up.
class VideoSurface : public QWidget {
    Q_OBJECT
public:
    explicit VideoSurface(QWidget* parent = nullptr);

    void showFrame(const QVideoFrame& frame);
    // The picture on show, from the latest frame made into one.
    const QImage& picture() const { return picture_; }

    bool isFullScreenView() const { return fullScreen_; }
    // Fills the screen with the picture alone, or puts it back where it was.
    void setFullScreenView(bool fullScreen);

    QSize sizeHint() const override { return { 640, 360 }; }

    // A frame as a picture of `size` device pixels (its shape stretched to it), RGB32, on any
    // thread; null when the frame cannot be read.
    static QImage convert(QVideoFrame frame, QSize size);

signals:
    void fullScreenChanged(bool fullScreen);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The size in device pixels a frame of `frameSize` is drawn at in the view now.
    QSize drawnSize(QSize frameSize) const;
    // Makes the waiting frame into a picture unless one is being made.
    void convertNext();
    void converted();

    // The newest frame not yet being made into a picture, and the last one that was.
    QVideoFrame waiting_;
    QVideoFrame shown_;
    QFutureWatcher<QImage>* conversion_;
    QImage picture_;
    bool fullScreen_ = false;
};

} // namespace bastovin
