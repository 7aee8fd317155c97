/*
 * Builds the header row and card grid of one category and refills the grid when the list of cards
 * changes. The cards are borrowed: cards_ remembers the last list by pointer, both to skip equal
 * lists and to find the cards that have left.
 */
#include "setup/WindowSectionView.h"

#include "setup/CountBadge.h"
#include "ui/AdaptiveGridLayout.h"
#include "ui/AppCategoryLook.h"
#include "ui/Fonts.h"
#include "ui/SymbolView.h"
#include "ui/WindowCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace bastovin::setup {

WindowSectionView::WindowSectionView(AppCategory category, QWidget* parent)
    : QWidget(parent)
    , category_(category)
    , count_(new CountBadge(this))
    , grid_(new ui::AdaptiveGridLayout(260, 380, 16, 16))
{
    setObjectName(QStringLiteral("section.") + rawValue(category));
    const ui::AppCategoryLook look = ui::lookOf(category);

    // The page's margin is the section's own, so the cards' shadows have room inside it.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 0, 24, 0);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    const QFont titleFont = ui::fonts::headline();
    header->addWidget(
        new ui::SymbolView(look.icon, ui::fonts::symbolSize(titleFont), ui::Tone::accent, this));
    auto* title = new QLabel(look.title, this);
    title->setFont(titleFont);
    header->addWidget(title);
    header->addWidget(count_);
    header->addStretch(1);
    column->addLayout(header);

    // The cards' shadows reach past their cells into the spacing.
    grid_->setItemBleed(ui::WindowCard::shadowMargins());
    column->addLayout(grid_);
}

void WindowSectionView::setCards(const QList<ui::WindowCard*>& cards)
{
    count_->setCount(cards.size());
    // The same pointers in the same order leave the layout untouched; a mere change of order
    // refills it.
    if (cards == cards_)
        return;
    // Deleting a layout item does not delete its widget, so the cards live on.
    while (QLayoutItem* item = grid_->takeAt(0))
        delete item;
    // A card that left may already be the child of another section, and hiding it here would hide
    // it there. The old pointers are read here, so a dropped card must still exist during this
    // call.
    for (ui::WindowCard* card : std::as_const(cards_))
        if (!cards.contains(card) && card->parentWidget() == this)
            card->hide();
    cards_ = cards;
    for (ui::WindowCard* card : cards) {
        grid_->addWidget(card);
        card->show();
    }
}

QString WindowSectionView::countText() const
{
    return count_->text();
}

} // namespace bastovin::setup
