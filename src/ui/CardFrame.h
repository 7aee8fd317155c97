#pragma once

#include <QWidget>

namespace bastovin::ui {

// A container that wears the card look behind its children (the options cards, the preview
// card): the card fill and a 1 px border inside the edge, with the given corner radius. Give it
// a layout with the padding the screen asks for.
class CardFrame : public QWidget {
    Q_OBJECT
public:
    explicit CardFrame(qreal radius = 14, QWidget* parent = nullptr);

    qreal radius() const { return radius_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal radius_;
};

} // namespace bastovin::ui
