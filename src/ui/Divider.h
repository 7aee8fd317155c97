#pragma once

#include <QWidget>

namespace bastovin::ui {

// A thin upright line between groups of controls in a row.
class Divider : public QWidget {
public:
    explicit Divider(int height, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace bastovin::ui
