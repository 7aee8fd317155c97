#pragma once

#include "ui/Icon.h"

#include <QWidget>

namespace bastovin {

// The picture of an empty page: a symbol in the accent gradient on a soft disc of the same
// gradient.
class EmptyStatePicture : public QWidget {
    Q_OBJECT
public:
    EmptyStatePicture(ui::Icon icon, QWidget* parent = nullptr);

    ui::Icon icon() const { return icon_; }
    void setIcon(ui::Icon icon);

    QSize sizeHint() const override { return { 96, 96 }; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ui::Icon icon_;
};

} // namespace bastovin
