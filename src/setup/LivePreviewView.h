#pragma once

#include <QImage>
#include <QWidget>

class QLabel;

namespace bastovin::ui {
class PulsingDot;
}

namespace bastovin::setup {

// The recording's newest composed frame, fitted and rounded, with a "LIVE" or "PAUSED" badge
// at its top-left corner (a pulsing red dot while recording, a still orange one while paused).
class LivePreviewView : public QWidget {
    Q_OBJECT
public:
    explicit LivePreviewView(QWidget* parent = nullptr);
    void setImage(const QImage& image);
    void setPaused(bool paused);
    QString badgeText() const;
    // Where the picture is drawn.
    QRectF pictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeBadge();

    QImage image_;
    bool paused_ = false;
    QWidget* badge_;
    ui::PulsingDot* dot_;
    QLabel* label_;
};

} // namespace bastovin::setup
