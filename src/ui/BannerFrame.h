#pragma once

#include "ui/Theme.h"

#include <QWidget>

class QBoxLayout;

namespace bastovin::ui {

// The frame of the recording page's banners: a rounded rectangle of radius 12 in a tone at
// 12 % with a 1 px border at 35 %, 16 px in from the sides and 12 px below the top, and 14 px of
// padding inside. Content goes into contentLayout() (a row, top-aligned, spacing 12).
class BannerFrame : public QWidget {
    Q_OBJECT
public:
    explicit BannerFrame(Tone tone, QWidget* parent = nullptr);

    Tone tone() const { return tone_; }
    void setTone(Tone tone);
    QBoxLayout* contentLayout() const { return row_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Tone tone_;
    QBoxLayout* row_;
};

} // namespace bastovin::ui
