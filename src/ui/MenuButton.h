#pragma once

#include <QToolButton>

namespace bastovin::ui::focus {
class RingTracker;
}

namespace bastovin::ui {

// A menu button without a frame of its own (the quick bar's window and audio menus): its
// symbol, its text when it has one and a small chevron, on a quiet face under the pointer and
// while its menu is open.
class MenuButton : public QToolButton {
public:
    MenuButton(QMenu* menu, const QString& name, QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int kInset = 6;
    static constexpr int kGap = 6;
    static constexpr int kChevron = 9;
    focus::RingTracker* ring_;
};

} // namespace bastovin::ui
