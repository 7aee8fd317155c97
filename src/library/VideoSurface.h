#pragma once

#include <QImage>
#include <QVideoFrame>
#include <QWidget>

namespace bastovin {

// Shows the player's latest picture on black, as large as fits with its shape kept. The
// pictures arrive through a QVideoSink, so the view is an ordinary widget: it is part of the
// window's own drawing (and of its screenshots) on every platform plugin, offscreen included.
// Double-click or Escape leaves full screen. A frame is turned into a picture only when it is
// drawn (or asked for): frames that come faster than that are skipped, never queued up.
class VideoSurface : public QWidget {
    Q_OBJECT
public:
    explicit VideoSurface(QWidget* parent = nullptr);

    void showFrame(const QVideoFrame& frame);
    // The picture on show, from the latest frame.
    const QImage& picture() const;

    bool isFullScreenView() const { return fullScreen_; }
    // Fills the screen with the picture alone, or puts it back where it was.
    void setFullScreenView(bool fullScreen);

    QSize sizeHint() const override { return { 640, 360 }; }

signals:
    void fullScreenChanged(bool fullScreen);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The latest frame, until it is made into the picture.
    mutable QVideoFrame pending_;
    mutable QImage picture_;
    bool fullScreen_ = false;
};

} // namespace bastovin
