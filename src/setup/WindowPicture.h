#pragma once

#include "ui/FittedPicture.h"

#include <QImage>
#include <QWidget>

namespace bastovin::ui {
class SpinnerTicks;
}

namespace bastovin::setup {

// A window's picture on a quiet rounded ground, fitted into a fixed size; a spinner while the
// picture is coming.
class WindowPicture : public QWidget {
    Q_OBJECT
public:
    WindowPicture(QSize size, QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    bool showsSpinner() const { return picture_.isNull(); }

    QSize sizeHint() const override { return size_; }
    QSize minimumSizeHint() const override { return size_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize size_;
    ui::FittedPicture picture_;
    ui::SpinnerTicks* ticks_;
};

} // namespace bastovin::setup
