#pragma once

#include <QImage>
#include <QWidget>

class QVideoFrame;

namespace bastovin {

// Shows the player's latest picture on black, as large as fits with its shape kept. The
// pictures arrive through a QVideoSink, so the view is an ordinary widget: it is part of the
// window's own drawing (and of its screenshots) on every platform plugin, offscreen included.
// Double-click or Escape leaves full screen.
class VideoSurface : public QWidget {
    Q_OBJECT
public:
    explicit VideoSurface(QWidget* parent = nullptr);

    void showFrame(const QVideoFrame& frame);
    const QImage& picture() const { return picture_; }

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
    QImage picture_;
    bool fullScreen_ = false;
};

} // namespace bastovin
