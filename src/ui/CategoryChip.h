#pragma once

#include "model/AppCategory.h"
#include "ui/AnimatedValue.h"
#include "ui/Icon.h"

#include <QAbstractButton>

namespace bastovin::ui::focus {
class RingTracker;
}

namespace bastovin::ui {

// A category chip of the window picker: symbol, title and count on a capsule; the accent
// capsule with white text when selected. A click only reports itself (clicked); the page writes
// the choice and the chip shows it through setSelected.
class CategoryChip : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(qreal hoverProgress READ hoverProgress)
public:
    CategoryChip(Icon icon, const QString& title, QWidget* parent = nullptr);
    // A chip with the category's own title and symbol.
    explicit CategoryChip(AppCategory category, QWidget* parent = nullptr);

    void setCount(int count);
    int count() const { return count_; }
    void setSelected(bool selected);
    bool isSelected() const { return isChecked(); }
    qreal hoverProgress() const { return hover_->value(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override; // a click does not change the selection
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Metrics {
        qreal symbol, titleWidth, countWidth, countHeight, height;
    };
    Metrics metrics() const;
    void refreshAccessibleText();

    Icon icon_;
    int count_ = 0;
    AnimatedValue* hover_;
    focus::RingTracker* ring_;
};

} // namespace bastovin::ui
