// The tab step of a browser window: its four faces, its cards and what its buttons start.

#include "PageHarness.h"
#include "platform/browser/BrowserTexts.h"
#include "setup/StepPager.h"
#include "setup/TabCard.h"
#include "setup/TabStepView.h"
#include "ui/PlainText.h"
#include "workflow/RecorderWindows.h"
#include "workflow/RecorderTabs.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace bastovin;
using namespace bastovin::setup;
using namespace bastovin::test;
using S = RecorderStep;
using Tab = browser::Tab;

namespace {

// The id joins 7, the chromeID that browserWindow sets, to the tab's index. Tests below rely on
// that form when they name a tab as "7-2" or "7-3".
Tab tab(qint64 index, const QString& title, const QString& url, bool active = false)
{
    Tab t;
    t.id = QStringLiteral("7-%1").arg(index);
    t.index = index;
    t.title = title;
    t.url = url;
    t.isActive = active;
    return t;
}

// The active title is taken from the first tab, whichever tab carries the active flag. The check
// for an empty list is needed because first() may not be called on one.
browser::ChromeWindow browserWindow(QList<Tab> tabs)
{
    browser::ChromeWindow window;
    window.chromeID = 7;
    window.activeTitle = tabs.isEmpty() ? QString() : tabs.first().title;
    for (const Tab& t : tabs)
        window.tabs.push_back(t);
    return window;
}

// Tabs 2 and 3 have the same title and address and differ only in index and id. The preview test
// needs such a pair, and the first tab is the only active one.
QList<Tab> threeTabs()
{
    return { tab(1, QStringLiteral("Docs"), QStringLiteral("https://www.example.org/docs"), true),
        tab(2, QStringLiteral("News"), QStringLiteral("https://news.example.com/")),
        tab(3, QStringLiteral("News"), QStringLiteral("https://news.example.com/")) };
}

// The page on the tab step of the listed Chromium window.
struct TabHarness : PageHarness {
    // Window 1 is the browser window, and picking it is what leads the page to the tab step. The
    // events are drained after showing and again after picking, so a test starts from a settled
    // page.
    TabHarness()
    {
        list(desktopWindows());
        page->show();
        drainEvents();
        model().catalogue().pickWindow(listed(1));
        drainEvents();
    }
    TabStepView& step() { return *page->tabStep(); }
    // Puts the tabs and the state straight into the model, without going through a listing. The
    // tests read the view right afterwards without draining events, so the view has to follow such
    // a change at once.
    void show(const QList<Tab>& tabs, TabsState state = TabsState::idle())
    {
        RecorderTestAccess::setChromeTabs(model(), browserWindow(tabs));
        RecorderTestAccess::setTabsState(model(), state);
    }
};

} // namespace

TEST(TabStep, ShowsTheFaceOfTheTabsState)
{
    TabHarness h;
    // The faces below belong to the tab step, so nothing after this would mean much if picking the
    // window had not led there.
    ASSERT_EQ(h.model().catalogue().step(), S::tab);
    EXPECT_TRUE(h.step().showsHeader());

    // No value means that no listing has arrived, which differs from a listing with no tabs in it.
    // The first shows the loading face; the second, in the loop below, shows the tabs face with "0
    // open tabs".
    RecorderTestAccess::setChromeTabs(h.model(), std::nullopt);
    RecorderTestAccess::setTabsState(h.model(), TabsState::loading());
    EXPECT_EQ(h.step().shownArea(), TabArea::loading);

    RecorderTestAccess::setTabsState(h.model(), TabsState::needsPermission());
    EXPECT_EQ(h.step().shownArea(), TabArea::permission);
    EXPECT_EQ(h.step().permissionText(), browser::browserText(browser::BrowserText::NotAuthorizedHelp));
    // The label is found by its object name, so renaming it breaks this lookup. isVisible() also
    // needs the page itself to be on screen, which the harness has seen to.
    auto* command = h.step().findChild<QLabel*>(QStringLiteral("tabStep.commandLine"));
    ASSERT_TRUE(command);
    EXPECT_TRUE(command->isVisible());
    // A port the browser picks itself, in a profile of its own; the help says who can use it.
    EXPECT_TRUE(command->text().contains(QStringLiteral("--remote-debugging-port=0 --user-data-dir=")))
        << qPrintable(command->text());
    // The command line and the help are separate texts, so both are checked for the same port
    // option: changing only one would leave the user with instructions that disagree.
    EXPECT_TRUE(h.step().permissionText().contains(QStringLiteral("--remote-debugging-port=0")));
    EXPECT_TRUE(h.step().permissionText().contains(
        QStringLiteral("Programs on this computer can control a browser started this way")));

    RecorderTestAccess::setTabsState(
        h.model(), TabsState::unavailable(QStringLiteral("Chrome isn't running.")));
    EXPECT_EQ(h.step().shownArea(), TabArea::unavailable);
    EXPECT_EQ(h.step().unavailableText(), QStringLiteral("Chrome isn't running."));

    RecorderTestAccess::setTabsState(h.model(), TabsState::idle());
    EXPECT_EQ(h.step().shownArea(), TabArea::loading) << "idle without tabs is still waiting for them";

    // An empty list is passed first on purpose: it must give the tabs face and no cards, not fall
    // back to waiting.
    for (const auto& [tabs, text] : { std::pair { QList<Tab> {}, "0 open tabs" },
             std::pair { QList<Tab> { threeTabs().first() }, "1 open tab" },
             std::pair { threeTabs(), "3 open tabs" } }) {
        h.show(tabs);
        EXPECT_EQ(h.step().shownArea(), TabArea::tabs);
        EXPECT_EQ(h.step().countText().toStdString(), text);
        EXPECT_EQ(h.step().cards().size(), tabs.size());
    }
    // Three tabs are still set from the last round of the loop, so only the state changes here.
    RecorderTestAccess::setTabsState(h.model(), TabsState::loading());
    EXPECT_EQ(h.step().shownArea(), TabArea::tabs) << "a reload keeps the tabs on show";
}

TEST(TabStep, CardsShowTheirTabsPreviewsAndTheActiveOne)
{
    TabHarness h;
    h.show(threeTabs());
    // The same card pointers are used before and after the picture is stored, so the checks show
    // that a preview reaches the cards already there, without a new listing.
    const QList<TabCard*> cards = h.step().cards();
    ASSERT_EQ(cards.size(), 3);
    EXPECT_TRUE(cards[0]->showsBadge());
    EXPECT_TRUE(cards[0]->isSelected());
    EXPECT_FALSE(cards[1]->showsBadge());
    EXPECT_EQ(cards[1]->toolTip(), ui::plainToolTip(QStringLiteral("https://news.example.com/")));

    // Two tabs with the same address and title share their preview.
    EXPECT_FALSE(cards[1]->hasThumbnail());
    // The picture is stored under a key and not under a tab's id. Tabs 2 and 3 give the same key,
    // so one picture fills both cards, while tab 1 has another key and stays without.
    RecorderTestAccess::storeTabThumbnail(h.model(), threeTabs()[1].previewKey(), picture(Qt::green));
    EXPECT_TRUE(cards[1]->hasThumbnail());
    EXPECT_TRUE(cards[2]->hasThumbnail());
    EXPECT_FALSE(cards[0]->hasThumbnail());

    // A tab with neither title nor address.
    h.show({ tab(1, QString(), QString(), true) });
    ASSERT_EQ(h.step().cards().size(), 1);
    // With no title and no address to show, the name falls back to a fixed word. The picture
    // stored above does not turn up here, since it belongs to another key.
    EXPECT_EQ(h.step().cards()[0]->tab().displayTitle(), QStringLiteral("Untitled"));
    EXPECT_FALSE(h.step().cards()[0]->hasThumbnail());
}

TEST(TabStep, ActivatingAndPreviewingDisableWhatTheyMust)
{
    TabHarness h;
    h.show(threeTabs());
    // Asks the step for its cards on each call, so the count is right even if a change has
    // replaced them.
    const auto enabledCards = [&h] {
        int n = 0;
        for (const TabCard* card : h.step().cards())
            n += card->isEnabled();
        return n;
    };
    EXPECT_EQ(enabledCards(), 3);

    // "7-2" is the second tab, so the card at position 1 is the busy one. The others are disabled
    // too but not marked busy, which tells the user which tab is being opened.
    RecorderTestAccess::setActivatingTabID(h.model(), QStringLiteral("7-2"));
    EXPECT_EQ(enabledCards(), 0);
    EXPECT_TRUE(h.step().cards()[1]->isBusy());
    EXPECT_FALSE(h.step().cards()[0]->isBusy());
    EXPECT_FALSE(h.step().useCurrentButton()->isEnabled());
    // Back stays enabled in both kinds of waiting, so the user can leave the step while work is
    // going on.
    EXPECT_TRUE(h.step().backButton()->isEnabled());
    RecorderTestAccess::setActivatingTabID(h.model(), std::nullopt);
    EXPECT_FALSE(h.step().cards()[1]->isBusy());

    // The flag and the progress are set separately and both are cleared again further down, so the
    // view must cope with each changing on its own.
    RecorderTestAccess::setIsCapturingTabPreviews(h.model(), true);
    RecorderTestAccess::setTabPreviewProgress(h.model(), TabPreviewProgress { 0, 3 });
    EXPECT_EQ(enabledCards(), 0);
    EXPECT_TRUE(h.step().useCurrentButton()->isEnabled()) << "keeping the current tab still works";
    EXPECT_TRUE(h.step().backButton()->isEnabled());
    EXPECT_EQ(h.step().progressText(), QStringLiteral("Capturing 1 of 3\u2026"));
    EXPECT_TRUE(h.step().previewButton()->isHidden());
    EXPECT_TRUE(h.step().reloadButton()->isHidden());
    RecorderTestAccess::setTabPreviewProgress(h.model(), TabPreviewProgress { 3, 3 });
    EXPECT_EQ(h.step().progressText(), QStringLiteral("Capturing 3 of 3\u2026"));

    // Once the previews end, the cards can be used again and the progress text is empty, not left
    // at its last value.
    RecorderTestAccess::setIsCapturingTabPreviews(h.model(), false);
    RecorderTestAccess::setTabPreviewProgress(h.model(), std::nullopt);
    EXPECT_EQ(enabledCards(), 3);
    EXPECT_TRUE(h.step().progressText().isEmpty());
    EXPECT_FALSE(h.step().previewButton()->isHidden());
}

TEST(TabStep, ButtonsStartTheRecordersWork)
{
    TabHarness h;
    auto& tabs = *h.recorder.tabs;
    // Cards kept through a new listing ask for the tab they show now.
    h.show(threeTabs());
    // Reversing the list puts tab 3 at position 0. A card that remembered the tab it was first
    // made for would ask for tab 1 there.
    h.show({ threeTabs()[2], threeTabs()[1], threeTabs()[0] });
    // The card is looked up by position at each click because a listing may have changed what
    // stands there. The click aims at the middle of cardRect() and not of the widget, so it lands
    // on the card proper.
    const auto click = [&h](int position) {
        TabCard* card = h.step().cards()[position];
        QTest::mouseClick(card, Qt::LeftButton, {}, card->cardRect().center().toPoint());
    };
    click(0);
    ASSERT_EQ(tabs.switches.size(), 1u);
    // The request names the browser window's own number, 7, and the tab's own index, 3. The card's
    // position, 0, must not be sent in its place.
    EXPECT_EQ(tabs.switches[0].windowId, 7);
    EXPECT_EQ(tabs.switches[0].tabIndex, 3);
    EXPECT_EQ(h.model().tabs().activatingTabID(), QStringLiteral("7-3"));
    EXPECT_TRUE(h.step().cards()[0]->isBusy());
    // Time passes only when the test moves the clock, which is why the busy card could be seen
    // above. The step changes after the switch has had its time.
    h.recorder.clock->advance(std::chrono::seconds(2));
    EXPECT_EQ(h.model().catalogue().step(), S::options) << "switched, then on to the options";

    // The tab the window shows already: no switch, straight on.
    h.model().catalogue().setStep(S::tab);
    // Back in the first order, position 0 holds the active tab. The count of switches therefore
    // stays at the 1 made before.
    h.show(threeTabs());
    click(0);
    EXPECT_EQ(tabs.switches.size(), 1u);
    EXPECT_EQ(h.model().catalogue().step(), S::options);

    // Previews: the bar shows how far they are, then the buttons come back.
    h.model().catalogue().setStep(S::tab);
    h.show(threeTabs());
    tabs.error.reset();
    h.step().previewButton()->click();
    drainEvents();
    EXPECT_TRUE(h.model().tabs().isCapturingTabPreviews());
    EXPECT_EQ(h.step().progressText(), QStringLiteral("Capturing 1 of 3\u2026"));
    h.recorder.clock->advance(std::chrono::seconds(5));
    EXPECT_FALSE(h.model().tabs().isCapturingTabPreviews());
    EXPECT_TRUE(h.step().progressText().isEmpty());
    // One switch came from the first click and three tabs need at least one each, so 4 is the
    // least. More are allowed, for example to return to the tab that was in front.
    EXPECT_GE(tabs.switches.size(), 4u) << "each tab in turn";

    // Reload and the permission card's Refresh list the tabs again; Help explains.
    const int listings = tabs.windowsCalls;
    h.show(threeTabs());
    h.step().reloadButton()->click();
    drainEvents();
    EXPECT_EQ(tabs.windowsCalls, listings + 1);
    // The button belongs to the permission face, so that state is set before the click. It adds a
    // second listing to the one from Reload.
    RecorderTestAccess::setTabsState(h.model(), TabsState::needsPermission());
    h.step().allowButton()->click();
    drainEvents();
    EXPECT_EQ(tabs.windowsCalls, listings + 2);
    h.step().helpButton()->click();
    EXPECT_TRUE(h.recorder.opener->calls.contains(QStringLiteral("help Browser tabs")));

    h.step().useCurrentButton()->click();
    EXPECT_EQ(h.model().catalogue().step(), S::options);
    // The model's step and the page on show are checked separately, since the step could change
    // without the pager following.
    EXPECT_EQ(h.page->pager()->currentPage()->objectName(), QStringLiteral("page.options"));
}
