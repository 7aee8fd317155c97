#pragma once

#include "ui/AnimatedValue.h"

#include <QAbstractButton>
#include <QMargins>

namespace bastovin::ui::focus {
class RingTracker;
}

namespace bastovin::ui {

// The base of the painted cards that are buttons (a window, a tab): the card look with the
// hover look over it. The widget keeps room around the card for the hover shadow (see
// shadowMargins; AdaptiveGridLayout::setItemBleed lets the card overhang its cell by as much);
// only the card itself takes the pointer. A subclass paints its content inside cardRect().
class CardButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(qreal hoverProgress READ hoverProgress)
    Q_PROPERTY(bool selected READ isSelected WRITE setSelected)
    Q_PROPERTY(bool dimmed READ isDimmed WRITE setDimmed)
public:
    explicit CardButton(qreal radius = 14, QWidget* parent = nullptr);

    // The border of a chosen card.
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

    // Drawn at 55 % (unless selected) and without the hover look, while the recorder is busy;
    // still a working button, whose action decides what a click does then.
    bool isDimmed() const { return dimmed_; }
    void setDimmed(bool dimmed);

    // Whether the pointer is over the card, and how far the hover look has come (0…1).
    bool isHovering() const { return hovering_; }
    qreal hoverProgress() const { return hover_->value(); }

    QRectF cardRect() const;
    qreal radius() const { return radius_; }
    static QMargins shadowMargins();

protected:
    virtual void paintContent(QPainter& painter, const QRectF& card) = 0;
    // The widget's size for a card this wide, with the room for its shadow (heightForWidth).
    QSize sizeForCardWidth(int cardWidth) const;
    // The hover look as this card shows it: hovering, and not dimmed.
    bool showsHover() const { return hovering_ && !dimmed_; }

    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);
    void updateHoverTarget();

    qreal radius_;
    bool selected_ = false;
    bool dimmed_ = false;
    bool hovering_ = false;
    AnimatedValue* hover_;
    focus::RingTracker* ring_;
};

} // namespace bastovin::ui
