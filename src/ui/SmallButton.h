#pragma once

#include <QPushButton>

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
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool hovering_ = false;
    bool focusVisible_ = false;
};

} // namespace bastovin::ui
