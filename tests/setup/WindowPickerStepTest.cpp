// The window step on the recording page: the recorder's windows as cards.

#include "setup/WindowPickerStep.h"

#include "PageHarness.h"
#include "common/Fixtures.h"
#include "setup/StepPager.h"
#include "setup/TabStepView.h"
#include "ui/CategoryChip.h"
#include "ui/WindowCard.h"
#include "workflow/Detach.h"
#include "workflow/RecorderWindows.h"

#include <QPushButton>
#include <QSignalSpy>
#include <algorithm>
#include <gtest/gtest.h>

using namespace bastovin;
using namespace bastovin::setup;
using namespace bastovin::test;
using S = RecorderStep;

namespace {

// Keeps the order in which the cards are shown, so a comparison covers sorting and section order
// as well as which cards are there.
QList<quint32> idsOf(const QList<ui::WindowCard*>& cards)
{
    QList<quint32> ids;
    for (const ui::WindowCard* card : cards)
        ids.append(card->windowId());
    return ids;
}

// A click in the middle of the card's preview.
void click(ui::WindowCard* card)
{
    // cardRect() has fractional coordinates, so its centre is rounded to a point before the click.
    QTest::mouseClick(card, Qt::LeftButton, {}, card->cardRect().center().toPoint());
}

} // namespace

TEST(WindowPickerStep, ListsTheWindowsAsCardsBySectionWithTheirPictures)
{
    PageHarness h;
    // Set before the page is shown, so that no picture can arrive on its own. Each then waits
    // until finishThumbnail names its window, which makes the spinner states below certain.
    h.recorder.source->holdThumbnails = true;
    h.page->show();
    drainEvents();
    h.recorder.source->windows = desktopWindows();
    // The refresh is started without waiting for its result; draining the events is what lets it
    // finish before the cards are read.
    detach(h.model().catalogue().refreshWindows());
    drainEvents();

    WindowPickerStep* picker = h.page->windowStep();
    EXPECT_EQ(picker->shownSections(),
        (QList<AppCategory> { AppCategory::browsers, AppCategory::developer, AppCategory::other }));
    // Sections come first, then application names inside them. That is why window 5, a browser,
    // stands second and window 2 comes after window 3.
    EXPECT_EQ(idsOf(picker->shownCards()), (QList<quint32> { 1, 5, 3, 2, 4 }))
        << "browsers (Chromium, Firefox), developer (Code, Terminal), other";
    EXPECT_EQ(picker->chip(AppCategory::all)->count(), 5);
    EXPECT_EQ(picker->chip(AppCategory::browsers)->count(), 2);
    EXPECT_TRUE(picker->chip(AppCategory::all)->isSelected());
    // Media has no windows and is not the chosen category, so its chip is hidden, not shown with
    // 0.
    EXPECT_TRUE(picker->chip(AppCategory::media)->isHidden());

    // On-screen windows wait for their pictures; off-screen ones show their icon instead.
    EXPECT_TRUE(picker->card(2)->showsSpinner());
    EXPECT_FALSE(picker->card(4)->showsSpinner());
    EXPECT_EQ(picker->card(1)->displayTitle(), QStringLiteral("Release notes - Chromium"));

    // Each application's icon is looked up on a later pass and reaches all its cards (a card made
    // later for the same application too, below).
    const auto allHaveIcons = [picker] {
        const QList<ui::WindowCard*> cards = picker->shownCards();
        // all_of is also true for an empty list. The five ids checked above make sure that there
        // are cards to look at here.
        return std::all_of(cards.begin(), cards.end(), [](ui::WindowCard* card) { return !card->appIcon().isNull(); });
    };
    EXPECT_TRUE(waitUntil(allHaveIcons));

    // A picture that arrives goes to its card, which stays the same card.
    ui::WindowCard* terminal = picker->card(2);
    // Only window 2's picture is released. Window 3 still spins, which shows that a picture ends
    // the wait of its own card and not of the others.
    h.recorder.source->finishThumbnail(2);
    drainEvents();
    EXPECT_FALSE(terminal->showsSpinner());
    EXPECT_TRUE(picker->card(3)->showsSpinner());
    EXPECT_EQ(picker->card(2), terminal);

    // A new listing updates the cards in place.
    h.recorder.source->finishThumbnail(1);
    h.recorder.source->finishThumbnail(3);
    drainEvents();
    auto windows = desktopWindows();
    // The id stays 2 and only the title changes. Cards are matched by window id, so the same card
    // must take the new title; a new one would fail the pointer comparison.
    windows[1].title = QStringLiteral("make check");
    h.recorder.source->holdThumbnails = false;
    h.list(windows);
    EXPECT_EQ(picker->card(2), terminal);
    EXPECT_EQ(terminal->displayTitle(), QStringLiteral("make check"));

    // A copy of the terminal window under a new id is a second window of an application whose icon
    // is already known. Its card must have the icon straight away, so this check does not wait as
    // the first one did.
    CaptureWindow second = windows[1];
    second.id = 9;
    windows.push_back(second);
    h.list(windows);
    ASSERT_NE(picker->card(9), nullptr);
    EXPECT_FALSE(picker->card(9)->appIcon().isNull());
}

TEST(WindowPickerStep, SearchAndChipsNarrowTheCards)
{
    PageHarness h;
    h.list(desktopWindows());
    h.page->show();
    drainEvents();
    WindowPickerStep* picker = h.page->windowStep();

    // The blanks around the text and the capitals must not matter. Only the terminal window
    // matches.
    picker->setSearchText(QStringLiteral("  MAKE "));
    EXPECT_EQ(idsOf(picker->shownCards()), (QList<quint32> { 2 }));
    EXPECT_EQ(picker->chip(AppCategory::all)->count(), 5) << "chip counts ignore the search";

    picker->setSearchText(QStringLiteral("mail"));
    EXPECT_EQ(idsOf(picker->shownCards()), (QList<quint32> { 5 }));

    // A chip writes the setting, which narrows the list.
    picker->setSearchText(QString());
    QTest::mouseClick(picker->chip(AppCategory::developer), Qt::LeftButton);
    // The click is checked in the stored setting as well as on screen, because the list follows
    // the setting. "developer" is the raw value that is read back as the category.
    EXPECT_EQ(h.recorder.settings.stringValue(keys::windowCategory), QStringLiteral("developer"));
    EXPECT_TRUE(picker->chip(AppCategory::developer)->isSelected());
    EXPECT_EQ(idsOf(picker->shownCards()), (QList<quint32> { 3, 2 }));

    // Nothing matches: the empty state, and "Show All Windows" keeps the search.
    picker->setSearchText(QStringLiteral("mail"));
    EXPECT_TRUE(picker->showsEmptyState());
    EXPECT_EQ(picker->emptyHeadline(), QStringLiteral("No matches"));
    EXPECT_EQ(picker->emptyExplanation(), QStringLiteral("Try a different search or category."));
    ASSERT_FALSE(picker->showAllButton()->isHidden());
    // Only the category is widened. With the search kept and All chosen, window 5 is the one
    // result.
    picker->showAllButton()->click();
    EXPECT_EQ(h.recorder.settings.stringValue(keys::windowCategory), QStringLiteral("all"));
    EXPECT_EQ(picker->searchText(), QStringLiteral("mail"));
    EXPECT_EQ(idsOf(picker->shownCards()), (QList<quint32> { 5 }));
    EXPECT_FALSE(picker->showsEmptyState());
}

TEST(WindowPickerStep, AVisitWithoutWindowsOfTheStoredCategoryShowsAllAndKeepsTheChoice)
{
    // Only a terminal is open; the stored choice is Browsers.
    PageHarness h;
    // The stored category and the window list must be in place before the page is shown, because
    // the start of a visit is when the step decides whether the choice has anything to show.
    h.recorder.set(keys::windowCategory, QStringLiteral("browsers"));
    h.recorder.source->windows = { desktopWindows()[1] };
    h.page->show();
    drainEvents();
    WindowPickerStep* picker = h.page->windowStep();
    // The category shown and the category stored are two things. Here the first is All and the
    // second stays Browsers, so falling back must not write the setting.
    EXPECT_EQ(picker->shownCategory(), AppCategory::all);
    EXPECT_TRUE(picker->chip(AppCategory::all)->isSelected());
    EXPECT_FALSE(picker->chip(AppCategory::browsers)->isSelected()) << "a hidden chip is not the chosen one";
    EXPECT_FALSE(picker->showsEmptyState());
    EXPECT_EQ(idsOf(picker->shownCards()), (QList<quint32> { 2 }));
    EXPECT_TRUE(waitUntil([&] { return !picker->card(2)->showsSpinner(); }))
        << "the shown window gets its picture";
    EXPECT_EQ(h.recorder.settings.stringValue(keys::windowCategory), QStringLiteral("browsers"))
        << "the stored choice stays";

    // Within the visit a browser that opens does not take the list away from All.
    h.list(desktopWindows());
    EXPECT_EQ(picker->shownCategory(), AppCategory::all);

    // The next visit lists browsers first: the stored choice is shown again.
    h.page->hide();
    h.page->show();
    drainEvents();
    EXPECT_EQ(picker->shownCategory(), AppCategory::browsers);
    EXPECT_EQ(idsOf(picker->shownCards()), (QList<quint32> { 1, 5 }));

    // A category the user chooses is shown even when it is empty, named as a person would.
    h.list({ desktopWindows()[1] });
    EXPECT_TRUE(picker->showsEmptyState());
    EXPECT_EQ(picker->emptyHeadline(), QStringLiteral("No browser windows found"));
    EXPECT_FALSE(picker->showAllButton()->isHidden());
}

TEST(WindowPickerStep, TheEmptyStateRefreshesAndNamesTheCategory)
{
    PageHarness h;
    h.recorder.set(keys::windowCategory, QStringLiteral("no such category"));
    h.page->show();
    drainEvents();
    WindowPickerStep* picker = h.page->windowStep();
    ASSERT_TRUE(picker->showsEmptyState());
    // The general headline shows that the visit fell back to All, as no window was open. The next
    // check looks at the choice itself, which still counts as browsers.
    EXPECT_EQ(picker->emptyHeadline(), QStringLiteral("No windows found"));
    EXPECT_EQ(picker->chosenCategory(), AppCategory::browsers) << "an unknown category counts as browsers";
    EXPECT_EQ(h.recorder.settings.stringValue(keys::windowCategory), QStringLiteral("no such category"))
        << "and is not rewritten";

    // The windows appear only after the page has shown its empty state, so the cards can come from
    // the button's refresh alone. All five are listed and not just the two browsers, because this
    // visit stays on All.
    h.recorder.source->windows = desktopWindows();
    picker->emptyRefreshButton()->click();
    drainEvents();
    EXPECT_FALSE(picker->showsEmptyState());
    EXPECT_EQ(idsOf(picker->shownCards()), (QList<quint32> { 1, 5, 3, 2, 4 }));
}

TEST(WindowPickerStep, AClickChoosesTheWindowAndABrowserLeadsToItsTabs)
{
    PageHarness h;
    h.list(desktopWindows());
    h.page->show();
    drainEvents();
    WindowPickerStep* picker = h.page->windowStep();

    // The terminal has no tabs to choose from, so the click leads straight to the options.
    click(picker->card(2));
    EXPECT_EQ(h.model().catalogue().selectedWindowID(), 2u);
    EXPECT_EQ(h.model().catalogue().step(), S::options);
    EXPECT_TRUE(picker->card(2)->isSelected());
    EXPECT_FALSE(picker->card(1)->isSelected());

    // Goes back to the window step so that its cards are on show for the second click.
    h.model().catalogue().setStep(S::window);
    click(picker->card(1));
    drainEvents();
    EXPECT_EQ(h.model().catalogue().selectedWindowID(), 1u);
    EXPECT_EQ(h.model().catalogue().step(), S::tab);
    // Choosing a browser puts the tab step into the pager's own list. Step, list and visible page
    // are all checked, since they have to agree for the user to see the tabs.
    EXPECT_EQ(h.page->pager()->steps(), (QList<S> { S::window, S::tab, S::options }));
    EXPECT_EQ(h.page->pager()->currentPage(), h.page->tabStep());
    EXPECT_TRUE(h.page->tabStep()->isVisible());
}

TEST(WindowPickerStep, WhileRecordingCardsAreDimmedYetStillTakeClicks)
{
    PageHarness h;
    h.list(desktopWindows());
    h.page->show();
    drainEvents();
    WindowPickerStep* picker = h.page->windowStep();
    // Window 3 is chosen before the recording starts, so there is a selection that a click on
    // another card could wrongly replace.
    h.model().catalogue().selectWindow(h.listed(3));
    RecorderTestAccess::setState(h.model(), RecorderState::recording());

    ui::WindowCard* other = picker->card(2);
    EXPECT_TRUE(other->isDimmed());
    EXPECT_TRUE(other->isEnabled()) << "never disabled as a control";
    // The spy shows that the click does reach the card and is sent on. The choice is turned down
    // by the recorder and not by the card, so the selection stays at 3.
    QSignalSpy clicked(other, &QAbstractButton::clicked);
    QTest::mouseMove(other, other->cardRect().center().toPoint());
    EXPECT_EQ(other->hoverProgress(), 0.0) << "no hover look while recording";
    click(other);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(h.model().catalogue().selectedWindowID(), 3u) << "the recorder ignores the choice";

    // The same card gets its normal look back as soon as the state is idle, without a new listing.
    RecorderTestAccess::setState(h.model(), RecorderState::idle());
    EXPECT_FALSE(other->isDimmed());
}
