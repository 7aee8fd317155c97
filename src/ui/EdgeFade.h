#pragma once

#include <QWidget>

namespace bastovin::ui {

// Where a strip runs on past its visible part, it fades out into the page: laid over the
// strip's edge, it lets the clicks through.
class EdgeFade : public QWidget {
public:
    EdgeFade(Qt::Edge edge, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Edge edge_;
};

} // namespace bastovin::ui
