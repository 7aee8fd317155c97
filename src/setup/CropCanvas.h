#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace bastovin::ui {
class Spinner;
}

namespace bastovin::setup {

class CropBoxOverlay;

// The crop editor's canvas: the window's picture as large as fits, centred on a quiet rounded
// ground, with the crop box over it; a spinner in its place until a picture arrives.
class CropCanvas : public QWidget {
    Q_OBJECT
public:
    explicit CropCanvas(QWidget* parent = nullptr);

    // The window's size in points: the picture's shape and the size label's units.
    void setWindowSize(QSizeF windowSize);
    QSizeF windowSize() const { return windowSize_; }
    void setPicture(const QImage& picture);
    bool hasPicture() const { return !picture_.isNull(); }

    CropBoxOverlay* overlay() const { return overlay_; }
    // Where the picture (and the unit square of the crop box) is shown.
    QRect pictureRect() const { return shown_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    void rescalePicture();

    QSizeF windowSize_;
    QImage picture_;
    QPixmap scaled_;
    QRect shown_;
    CropBoxOverlay* overlay_;
    ui::Spinner* spinner_;
};

} // namespace bastovin::setup
