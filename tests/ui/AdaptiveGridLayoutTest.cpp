#include "ui/AdaptiveGridLayout.h"

#include <QWidget>
#include <gtest/gtest.h>

using bastovin::ui::AdaptiveGridLayout;

TEST(AdaptiveGridLayout, ColumnsFollowTheWidth)
{
    struct Case {
        int width, columns;
    };
    for (const Case c : { Case { 259, 1 }, Case { 260, 1 }, Case { 535, 1 }, Case { 536, 2 },
             Case { 1100, 4 }, Case { 0, 1 } })
        EXPECT_EQ(AdaptiveGridLayout::columnCount(c.width, 260, 16), c.columns) << c.width;
    // Columns grow with the room up to their maximum.
    EXPECT_EQ(AdaptiveGridLayout::columnWidth(535, 1, 380, 16), 380);
    EXPECT_EQ(AdaptiveGridLayout::columnWidth(1100, 4, 380, 16), 263);
}

TEST(AdaptiveGridLayout, PlacesCellsCentredWithTheirBleed)
{
    QWidget page;
    auto* grid = new AdaptiveGridLayout(260, 380, 16, 10, &page);
    grid->setContentsMargins(24, 18, 24, 18);
    grid->setItemBleed(QMargins(8, 4, 8, 12));
    QList<QWidget*> items;
    for (int i = 0; i < 3; ++i) {
        auto* item = new QWidget;
        item->setFixedHeight(100 + 4 + 12);
        grid->addWidget(item);
        items.append(item);
    }
    page.resize(1000, 500);
    page.show();
    grid->setGeometry(QRect(0, 0, 1000, 500));
    // 952 px inside the margins: 3 columns of (952 − 32) / 3 = 306, the block of 950 centred.
    EXPECT_EQ(items[0]->geometry(), QRect(25 - 8, 18 - 4, 306 + 16, 100 + 16));
    EXPECT_EQ(items[2]->geometry().left(), 25 + 2 * (306 + 16) - 8);
    EXPECT_EQ(grid->heightForWidth(1000), 18 + 100 + 18);
    // 600 px: 2 columns, the third item on a second row.
    grid->setGeometry(QRect(0, 0, 600, 500));
    EXPECT_EQ(items[2]->geometry().top(), 18 + 100 + 10 - 4);
    EXPECT_EQ(grid->heightForWidth(600), 18 + 210 + 18);
    // Without margins the first column's bleed reaches past the page's edge, whole.
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setGeometry(QRect(0, 0, 612, 500));
    EXPECT_EQ(items[0]->geometry(), QRect(-8, -4, 298 + 16, 100 + 16));
}
