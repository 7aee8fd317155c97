// What the area selector's view reports for each of its actions, and the hint naming its own
// button.
#include "setup/AreaSelectorView.h"
#include "setup/CropBoxOverlay.h"
#include "setup/SelectorBar.h"

#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace bastovin;
using namespace bastovin::setup;

namespace {

// One view serves all three clicks, since a click only emits done and leaves the crop as it was.
// The spy keeps the emissions in click order, so rows 0, 1 and 2 belong to confirm, full window
// and cancel. An empty optional is what tells a cancel from a chosen box.
TEST(AreaSelectorView, EachButtonReportsItsChoice)
{
    AreaSelectorView view({ 800, 600 }, { 0.1, 0.2, 0.3, 0.4 });
    view.resize(800, 600);
    QSignalSpy done(&view, &AreaSelectorView::done);

    view.bar()->confirmButton()->click();
    view.bar()->fullWindowButton()->click();
    view.bar()->cancelButton()->click();
    ASSERT_EQ(done.size(), 3);
    EXPECT_EQ(done[0][0].value<std::optional<RectD>>(), (RectD { 0.1, 0.2, 0.3, 0.4 }));
    EXPECT_EQ(done[1][0].value<std::optional<RectD>>(), RectD::unit());
    EXPECT_EQ(done[2][0].value<std::optional<RectD>>(), std::nullopt);
}

TEST(AreaSelectorView, TheHintNamesTheBarsConfirmButton)
{
    AreaSelectorView view({ 800, 600 }, RectD::unit());
    EXPECT_TRUE(view.overlay()->showsHint());
    // Compared with the button's own text instead of a literal, so a new label passes as long as
    // the hint follows it.
    EXPECT_EQ(view.overlay()->fullWindowButton(), view.bar()->confirmButton()->text());
}

} // namespace
