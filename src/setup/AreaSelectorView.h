#pragma once

#include "model/Geometry.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <optional>

namespace bastovin::setup {

class CropBoxOverlay;
class SelectorBar;

// What the area selector shows over the window: the crop box over all of it, in the window's
// points, and the control bar floating near its bottom. On a desktop without a compositing
// manager it paints the window's picture under the box itself. It reports the user's choice
// through `done` and keeps nothing.
class AreaSelectorView : public QWidget {
    Q_OBJECT
public:
    AreaSelectorView(QSizeF windowSize, const RectD& start, QWidget* parent = nullptr);

    // The window's picture, drawn under the box (none: the view is clear).
    void setBackground(const QImage& picture);

    CropBoxOverlay* overlay() const { return overlay_; }
    SelectorBar* bar() const { return bar_; }

    // The bar's actions, also reached by the keyboard.
    void confirm();
    void cancel();
    void chooseFullWindow();

signals:
    // The chosen rectangle (exactly the unit square for "Full window"), or nothing.
    void done(std::optional<bastovin::RectD> chosen);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rescaleBackground();

    CropBoxOverlay* overlay_;
    SelectorBar* bar_;
    QImage background_;
    QPixmap scaled_;
};

} // namespace bastovin::setup
