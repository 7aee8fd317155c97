#pragma once

#include "model/AppCategory.h"

#include <QList>
#include <QWidget>

namespace bastovin::ui {
class AdaptiveGridLayout;
class WindowCard;
} // namespace bastovin::ui

namespace bastovin::setup {

class CountBadge;

// One category of the window picker: its symbol, title and number of windows over a grid of
// the windows' cards. The cards belong to the picker, which hands them in.
class WindowSectionView : public QWidget {
    Q_OBJECT
public:
    explicit WindowSectionView(AppCategory category, QWidget* parent = nullptr);

    AppCategory category() const { return category_; }
    // The cards of the section, in order (they move here from wherever they were).
    void setCards(const QList<ui::WindowCard*>& cards);
    QList<ui::WindowCard*> cards() const { return cards_; }
    QString countText() const;

private:
    AppCategory category_;
    CountBadge* count_;
    ui::AdaptiveGridLayout* grid_;
    QList<ui::WindowCard*> cards_;
};

} // namespace bastovin::setup
