#pragma once

#include <QPushButton>

namespace bastovin::ui::focus {
class RingTracker;
}

namespace bastovin::ui {

// A push button of the small control size (the banners' actions): small text on a raised
// rounded face that sits well on the tinted banners in both schemes.
class SmallButton : public QPushButton {
    Q_OBJECT
public:
    explicit SmallButton(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    focus::RingTracker* ring_;
};

} // namespace bastovin::ui
