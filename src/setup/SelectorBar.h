#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace bastovin::setup {

// The area selector's control bar: the keyboard hint, "Full window", "Cancel" and "Confirm" on
// a floating capsule with a soft shadow. The widget keeps room around the capsule for the
// shadow. Its buttons only report themselves.
class SelectorBar : public QWidget {
    Q_OBJECT
public:
    explicit SelectorBar(QWidget* parent = nullptr);

    QPushButton* fullWindowButton() const { return fullWindow_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }
    // The hint gives way when the bar would be wider than `width`.
    void fitWidth(int width);
    // How far the shadow reaches past the capsule.
    static int shadowRoom();

signals:
    void fullWindowClicked();
    void cancelClicked();
    void confirmClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* hint_;
    QPushButton* fullWindow_;
    QPushButton* cancel_;
    QPushButton* confirm_;
};

} // namespace bastovin::setup
