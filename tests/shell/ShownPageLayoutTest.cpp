// The pages' area is measured by the page shown: a page kept behind is never laid out again
// for the shown page's sake.

#include "shell/ShownPageLayout.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

using namespace bastovin;
using namespace Qt::StringLiterals;

namespace {

// A page whose height depends on its width, as a page of wrapped text does; counts the asks.
class MeasuredPage : public QWidget {
public:
    using QWidget::QWidget;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        ++asked;
        return 200000 / std::max(width, 1);
    }
    QSize minimumSizeHint() const override { return { 400, 300 }; }
    QSize sizeHint() const override { return { 600, 400 }; }
    mutable int asked = 0;
};

} // namespace

TEST(ShownPageLayout, OnlyTheShownPageIsMeasured)
{
    QWidget window;
    auto* outer = new QVBoxLayout(&window);
    auto* area = new QWidget(&window);
    outer->addWidget(area);
    auto* pages = new shell::ShownPageLayout(area);
    pages->setContentsMargins(0, 0, 0, 0);
    auto* behind = new MeasuredPage(area);
    auto* shown = new QWidget(area);
    auto* shownLayout = new QVBoxLayout(shown);
    pages->addWidget(behind);
    pages->addWidget(shown);
    pages->showPage(shown);
    window.resize(700, 500);
    window.show();
    QCoreApplication::sendPostedEvents();

    // The area takes the shown page's sizes, not the larger ones of the page behind.
    EXPECT_EQ(area->minimumSizeHint(), shown->minimumSizeHint());
    EXPECT_FALSE(area->hasHeightForWidth());

    // The shown page grows a line at a time, each laid out at once.
    behind->asked = 0;
    for (int i = 0; i < 5; ++i) {
        auto* line = new QLabel(u"A line of the shown page"_s, shown);
        line->setWordWrap(true);
        shownLayout->addWidget(line);
        QCoreApplication::sendPostedEvents();
    }
    EXPECT_EQ(behind->asked, 0) << "the page behind was laid out for the shown page's lines";

    // Brought forward, it is measured, and the area takes its sizes.
    pages->showPage(behind);
    QCoreApplication::sendPostedEvents();
    EXPECT_GT(behind->asked, 0);
    EXPECT_EQ(area->minimumSizeHint(), QSize(400, 300));
    EXPECT_EQ(pages->currentWidget(), behind);
    EXPECT_TRUE(shown->isHidden());
}
