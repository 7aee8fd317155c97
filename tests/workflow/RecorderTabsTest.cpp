// The recorder's browser tabs and toolbar cut over a fake browser.
#include "common/WorkflowFakes.h"

#include "workflow/Detach.h"
#include "workflow/WorkflowTexts.h"
#include "workflow/RecorderWindows.h"
#include "workflow/RecorderTabs.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace bastovin::test {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using Step = RecorderStep;
using browser::BrowserNaming;
using browser::TabError;
namespace texts = workflow::texts;

// Where fakeWindow puts a window; a browser window with these bounds is that window.
const QRect kChosenFrame(10, 20, 640, 480);

// A recorder with one chromium window listed (id 1) and a browser that lists `browserWindows`,
// the window picked and its tabs loaded.
struct TabsHarness : RecorderHarness {
    // Window id 1 is also the key its picture is kept under in the catalogue's thumbnails, and the
    // first argument of the catalogue's picture signal.
    CaptureWindow chosen = fakeWindow(1, u"chromium"_s);

    // The fakes are filled before the window is picked, because picking it starts the tab listing
    // and that listing reads `error` and `result`. Draining the events at the end lets the listing
    // finish, so a test begins with its tabs in place unless it holds the listing itself.
    explicit TabsHarness(std::vector<browser::ChromeWindow> browserWindows)
    {
        categories = { { u"chromium"_s, AppCategory::browsers } };
        tabs->error.reset();
        tabs->result = std::move(browserWindows);
        source->windows = { chosen };
        refresh();
        model->catalogue().pickWindow(chosen);
        drainEvents();
    }

    // Lets timed waits pass until `done` holds (or a generous number of steps went by).
    template <typename Done> void runUntil(Done done)
    {
        // At most 1000 steps of 100 ms, so 100 s of fake time. Running out of steps isn't reported
        // here, so a caller has to assert its condition afterwards. `done` is checked before each
        // step, so the clock stops at the first step that satisfies it.
        for (int i = 0; i < 1000 && !done(); ++i)
            clock->advance(100ms);
    }
};

// Sorted, so that two sets of pictures compare equal whatever order the container hands its keys
// out in.
QStringList keysOf(const RecorderTabs::TabThumbnails& pictures)
{
    QStringList keys = pictures.keys();
    keys.sort();
    return keys;
}

TEST(RecorderTabs, ListingMatchesTheChosenWindowAndGivesItsPictureToTheActiveTab)
{
    // The arguments are the browser's window id, the number of tabs, the active tab counted from
    // 1, and the bounds. The window that doesn't match comes first and differs from the chosen one
    // in its left edge, 700 instead of 10, so taking the first entry would fail the test.
    TabsHarness h(
        { fakeBrowserWindow(12, 2, 1, QRect(700, 20, 640, 480)), fakeBrowserWindow(11, 3, 2, kChosenFrame) });
    ASSERT_EQ(h.model->tabs().tabsState(), TabsState::idle());
    ASSERT_TRUE(h.model->tabs().chromeTabs());
    EXPECT_EQ(*h.model->tabs().chromeTabs(), h.tabs->result[1]);
    // Tab 2 counted from 1 is index 1 here.
    const browser::Tab active = h.tabs->result[1].tabs[1];
    // Asserted first, since the picture comparison below would also hold for two null images if
    // the catalogue had none for this window.
    ASSERT_TRUE(h.model->catalogue().thumbnails().contains(1));
    // The other two tabs have no picture yet: the listing has just the window's own picture to
    // give, and that shows the active tab.
    EXPECT_EQ(keysOf(h.model->tabs().tabThumbnails()), QStringList { active.previewKey() });
    EXPECT_EQ(h.model->tabs().tabThumbnails().value(active.previewKey()), h.model->catalogue().thumbnails().value(1));

    // A reload while tabs are shown keeps showing them, then puts the new listing in place.
    QSignalSpy states(&h.model->tabs(), &RecorderTabs::tabsStateChanged);
    // Four tabs instead of three, so the count tells the old listing from the new one while the
    // reload is held.
    h.tabs->result[1] = fakeBrowserWindow(11, 4, 4, kChosenFrame);
    h.tabs->holdListing = true;
    // Detached rather than awaited, because the load can't finish until the gate opens further
    // down.
    detach(h.model->tabs().loadTabs());
    drainEvents();
    EXPECT_EQ(h.model->tabs().tabsState(), TabsState::idle());
    EXPECT_EQ(h.model->tabs().chromeTabs()->tabs.size(), 3u);
    h.tabs->listingGate.open();
    drainEvents();
    EXPECT_EQ(states.count(), 0) << "no loading state on a reload";
    EXPECT_EQ(*h.model->tabs().chromeTabs(), h.tabs->result[1]);
}

TEST(RecorderTabs, MatchingUsesTheListedWindowsAndTheirStackingOrder)
{
    // Two browser windows that look the same from outside: the front one of the two X windows
    // is the browser's first.
    CaptureWindow back = fakeWindow(1, u"chromium"_s, true, u"Docs - Chromium"_s);
    // Same title as the other window, and no frame of its own, so neither sets the two apart.
    CaptureWindow front = fakeWindow(2, u"chromium"_s, true, u"Docs - Chromium"_s);
    // One tab here and two in the other, so the results can be told apart although the titles
    // agree.
    browser::ChromeWindow first = fakeBrowserWindow(11, 1, 1);
    browser::ChromeWindow second = fakeBrowserWindow(12, 2, 1);
    first.activeTitle = second.activeTitle = u"Docs"_s;

    RecorderHarness h;
    h.source->windows = { back, front };
    // Pairs of X window id and place in the stack, 0 being the front. Window 2 is at 0 and so goes
    // with the browser's window at place 0, `first`; window 1 is at 1 and goes with `second`. The
    // source lists them the other way round, so going by listing order would swap the two answers.
    h.tabs->order = { { 2, 0 }, { 1, 1 } };
    h.refresh();
    EXPECT_EQ(test::await(h.model->tabs().matchChromeWindow({ first, second }, front)), first);
    EXPECT_EQ(test::await(h.model->tabs().matchChromeWindow({ first, second }, back)), second);
}

TEST(RecorderTabs, WhatTheTabStepShowsWhenTheListingFails)
{
    // Each row is the chosen window's application, the listing's error if it has one, and the
    // state the tab step must end in. A missing authorization asks for permission; the other
    // failures become a reason to show. When the listing works but nothing matches, the wording
    // follows the window's application: "Chrome" for google-chrome, "browser" for chromium.
    const struct {
        QString bundleID;
        std::optional<TabError> error;
        TabsState expected;
    } rows[] = {
        { u"chromium"_s, TabError::notAuthorized(BrowserNaming::Generic), TabsState::needsPermission() },
        { u"chromium"_s, TabError::notRunning(BrowserNaming::Generic),
            TabsState::unavailable(u"The browser isn't running."_s) },
        { u"google-chrome"_s, TabError::notRunning(BrowserNaming::Chrome),
            TabsState::unavailable(u"Chrome isn't running."_s) },
        { u"chromium"_s, TabError::failed(u"The browser didn't answer in time."_s),
            TabsState::unavailable(u"The browser didn't answer in time."_s) },
        // Listed, but none of the browser's windows is the chosen one.
        { u"chromium"_s, std::nullopt,
            TabsState::unavailable(u"Couldn't tell which browser window this is. Press refresh."_s) },
        { u"google-chrome"_s, std::nullopt,
            TabsState::unavailable(u"Couldn't tell which Chrome window this is. Press refresh."_s) },
    };
    for (const auto& row : rows) {
        RecorderHarness h;
        h.tabs->error = row.error;
        // Filled in for the failing rows too, so the missing tabs checked below come from the
        // error and not from an empty listing.
        h.tabs->result = { fakeBrowserWindow(11, 2, 1), fakeBrowserWindow(12, 2, 1) };
        h.source->windows = { fakeWindow(1, row.bundleID) };
        h.refresh();
        h.model->catalogue().pickWindow(h.source->windows[0]);
        drainEvents();
        EXPECT_EQ(h.model->tabs().tabsState(), row.expected) << h.model->tabs().tabsState().reason.toStdString();
        EXPECT_FALSE(h.model->tabs().chromeTabs());
    }
}

// A listing that comes back after the user chose another window changes nothing, whether it
// worked or failed.
TEST(RecorderTabs, ALateListingAboutAnotherWindowIsDropped)
{
    for (const bool fails : { false, true }) {
        RecorderHarness h;
        h.tabs->error = fails ? std::optional(TabError::notAuthorized(BrowserNaming::Generic)) : std::nullopt;
        h.tabs->result = { fakeBrowserWindow(11, 2, 1, kChosenFrame) };
        h.source->windows = { fakeWindow(1, u"chromium"_s), fakeWindow(2, u"org.example.Editor"_s) };
        h.refresh();
        // Held after the refresh and before the pick, so it is the listing for the first window
        // that waits at the gate.
        h.tabs->holdListing = true;
        h.model->catalogue().pickWindow(h.source->windows[0]);
        drainEvents();
        // Makes sure a listing is under way; otherwise nothing would come back late and the checks
        // below would pass without testing it.
        ASSERT_EQ(h.tabs->windowsCalls, 1);

        h.model->catalogue().goBack();
        // The editor isn't a browser, so the recorder skips the tab step and is idle at the
        // options straight away.
        h.model->catalogue().pickWindow(h.source->windows[1]);
        ASSERT_EQ(h.model->tabs().tabsState(), TabsState::idle());
        // The spies start after the second pick, so they count what the late listing does and not
        // the changes that choosing the windows made.
        QSignalSpy states(&h.model->tabs(), &RecorderTabs::tabsStateChanged);
        QSignalSpy tabs(&h.model->tabs(), &RecorderTabs::chromeTabsChanged);
        h.tabs->listingGate.open();
        drainEvents();
        EXPECT_EQ(states.count(), 0) << (fails ? "failure" : "success");
        EXPECT_EQ(tabs.count(), 0) << (fails ? "failure" : "success");
        EXPECT_EQ(h.model->tabs().tabsState(), TabsState::idle());
        EXPECT_EQ(h.model->catalogue().step(), Step::options);
    }
}

TEST(RecorderTabs, ActivatingTheShownTabGoesStraightToTheOptions)
{
    TabsHarness h({ fakeBrowserWindow(11, 3, 2, kChosenFrame) });
    QSignalSpy activating(&h.model->tabs(), &RecorderTabs::activatingTabIDChanged);
    // Index 1 is the second of three tabs, the one the browser already shows, so no switch is
    // asked of it.
    test::await(h.model->tabs().activateTab(h.model->tabs().chromeTabs()->tabs[1]));
    EXPECT_TRUE(h.tabs->switches.empty());
    EXPECT_EQ(h.model->catalogue().step(), Step::options);
    EXPECT_EQ(activating.count(), 2) << "set, then cleared";
    EXPECT_FALSE(h.model->tabs().activatingTabID());
}

TEST(RecorderTabs, ActivatingAnotherTabSwitchesOnceAndTakesItsPicture)
{
    TabsHarness h({ fakeBrowserWindow(11, 3, 2, kChosenFrame) });
    const browser::Tab wanted = h.model->tabs().chromeTabs()->tabs[2];
    // Holding the switch keeps the activation unfinished, which leaves time to look at the id in
    // progress and to try a second choice.
    h.tabs->holdSwitches = true;
    bool finished = false;
    QCoro::connect(h.model->tabs().activateTab(wanted), h.model.get(), [&] { finished = true; });
    drainEvents();
    EXPECT_EQ(h.model->tabs().activatingTabID(), wanted.id);

    // A second choice while the browser switches is ignored.
    detach(h.model->tabs().activateTab(h.model->tabs().chromeTabs()->tabs[0]));
    drainEvents();
    ASSERT_EQ(h.tabs->switches.size(), 1u);
    // The browser's window id, the tab's place counted from 1 and its target: index 2 in the list
    // is tab 3 for the browser.
    EXPECT_EQ(h.tabs->switches[0], (FakeTabService::Switch { 11, 3, wanted.targetId }));

    // The browser switches; the window and the tab get a new picture, the lists are read again.
    const int listings = h.source->listCalls;
    // Both counts are taken while the switch is still held, so they leave out the listings from
    // the setup.
    const int tabListings = h.tabs->windowsCalls;
    // Replaced before the gate opens, so the listings that follow the switch report the third tab
    // as active.
    h.tabs->result = { fakeBrowserWindow(11, 3, 3, kChosenFrame) };
    QSignalSpy windowPicture(&h.model->catalogue(), &RecorderWindows::thumbnailChanged);
    QSignalSpy tabPicture(&h.model->tabs(), &RecorderTabs::tabThumbnailChanged);
    h.tabs->switchGate.open();
    // The activation waits on the fake clock after the switch, so it needs the clock moved on and
    // not just the events drained.
    h.runUntil([&] { return finished; });
    ASSERT_TRUE(finished);
    EXPECT_EQ(h.model->catalogue().step(), Step::options);
    EXPECT_FALSE(h.model->tabs().activatingTabID());
    ASSERT_GE(windowPicture.count(), 1);
    EXPECT_EQ(windowPicture.first().at(0).toUInt(), 1u);
    ASSERT_GE(tabPicture.count(), 1);
    EXPECT_EQ(tabPicture.first().at(0).toString(), wanted.previewKey());
    EXPECT_EQ(h.source->listCalls, listings + 1);
    EXPECT_EQ(h.tabs->windowsCalls, tabListings + 2) << "the refresh's listing and the explicit one";
    EXPECT_TRUE(h.model->tabs().chromeTabs()->tabs[2].isActive);
}

TEST(RecorderTabs, AFailedSwitchKeepsTheTabStep)
{
    {
        TabsHarness h({ fakeBrowserWindow(11, 3, 2, kChosenFrame) });
        h.tabs->switchError = TabError::notAuthorized(BrowserNaming::Generic);
        // A copy from before the attempt, to compare with what is shown after it.
        const auto shown = h.model->tabs().chromeTabs();
        test::await(h.model->tabs().activateTab(shown->tabs[0]));
        EXPECT_EQ(h.model->tabs().tabsState(), TabsState::needsPermission());
        EXPECT_EQ(h.model->tabs().chromeTabs(), shown) << "the tabs stay";
        EXPECT_EQ(h.model->catalogue().step(), Step::tab);
        EXPECT_FALSE(h.model->notice());
        EXPECT_FALSE(h.model->tabs().activatingTabID());
    }
    {
        // A failure other than a missing authorization leaves the state idle and is told in a
        // notice that carries the browser's message unchanged.
        TabsHarness h({ fakeBrowserWindow(11, 3, 2, kChosenFrame) });
        const QString gone = u"No such target id: TARGET11X1"_s;
        h.tabs->switchError = TabError::failed(gone);
        test::await(h.model->tabs().activateTab(h.model->tabs().chromeTabs()->tabs[0]));
        ASSERT_TRUE(h.model->notice());
        EXPECT_EQ(h.model->notice()->kind, Notice::Kind::warning);
        EXPECT_EQ(h.model->notice()->title, texts::switchTabFailedTitle);
        EXPECT_EQ(h.model->notice()->message, gone);
        EXPECT_FALSE(h.model->notice()->fileURL);
        EXPECT_EQ(h.model->tabs().tabsState(), TabsState::idle());
        EXPECT_EQ(h.model->catalogue().step(), Step::tab);
        EXPECT_FALSE(h.model->tabs().activatingTabID());
    }
}

// 45 tabs with the 40th in front: pictures of the first 30, then the browser is put back on
// the 40th, not left on the 30th.
TEST(RecorderTabs, PreviewsTakeThirtyTabsAndReturnToTheUsersTab)
{
    TabsHarness h({ fakeBrowserWindow(11, 45, 40, kChosenFrame) });
    // Copied before the run, because the lists are read again at its end and the keys and targets
    // below must be those the run began with.
    const browser::ChromeWindow browserWindow = *h.model->tabs().chromeTabs();
    QList<TabPreviewProgress> progress;
    // The signal also fires when the progress is cleared; skipping the empty value leaves one
    // entry for each preview.
    QObject::connect(&h.model->tabs(), &RecorderTabs::tabPreviewProgressChanged, h.model.get(), [&] {
        if (h.model->tabs().tabPreviewProgress())
            progress << *h.model->tabs().tabPreviewProgress();
    });
    const int listings = h.source->listCalls;

    bool finished = false;
    QCoro::connect(h.model->tabs().captureTabPreviews(), h.model.get(), [&] { finished = true; });
    // The flag is up as soon as the call returns, before an event or clock step has run. That is
    // what lets the second call below be turned away.
    EXPECT_TRUE(h.model->tabs().isCapturingTabPreviews());
    detach(h.model->tabs().captureTabPreviews()); // one run at a time
    h.runUntil([&] { return finished; });
    ASSERT_TRUE(finished);

    // Thirty previews and one switch back. A second run at the same time would have added more.
    ASSERT_EQ(h.tabs->switches.size(), 31u);
    for (size_t i = 0; i < 30; ++i)
        EXPECT_EQ(h.tabs->switches[i].tabIndex, qint64(i + 1));
    EXPECT_EQ(h.tabs->switches.back(), (FakeTabService::Switch { 11, 40, browserWindow.tabs[39].targetId }));
    EXPECT_EQ(h.tabs->shownTab.value(11), 40) << "the browser shows the user's tab again";

    ASSERT_EQ(progress.size(), 30);
    // The first number counts the previews already done when one begins, so it goes from 0 to 29
    // and doesn't reach 30.
    EXPECT_EQ(progress.first(), (TabPreviewProgress { 0, 30 }));
    EXPECT_EQ(progress.last(), (TabPreviewProgress { 29, 30 }));
    EXPECT_FALSE(h.model->tabs().tabPreviewProgress());
    EXPECT_FALSE(h.model->tabs().isCapturingTabPreviews());
    QStringList expected;
    for (size_t i = 0; i < 30; ++i)
        expected << browserWindow.tabs[i].previewKey();
    expected << browserWindow.tabs[39].previewKey(); // the window's own picture, from the listing
    expected.sort();
    EXPECT_EQ(keysOf(h.model->tabs().tabThumbnails()), expected);
    EXPECT_EQ(h.source->listCalls, listings + 1) << "the lists are read again at the end";
}

TEST(RecorderTabs, PreviewsWhoseFirstSwitchFailsOnlyReturnToTheShownTab)
{
    TabsHarness h({ fakeBrowserWindow(11, 3, 2, kChosenFrame) });
    h.tabs->switchError = TabError::failed(u"No such target id: TARGET11X1"_s);
    // The error is for the switch at index 0, the one to the first tab.
    h.tabs->failingSwitch = 0;
    const int listings = h.source->listCalls;
    const int tabListings = h.tabs->windowsCalls;
    const auto picturesBefore = keysOf(h.model->tabs().tabThumbnails());

    bool finished = false;
    QCoro::connect(h.model->tabs().captureTabPreviews(), h.model.get(), [&] { finished = true; });
    h.runUntil([&] { return finished; });
    ASSERT_TRUE(finished);
    // The failed switch to tab 1 ends the previews, and the other one goes back to tab 2. Had the
    // run gone on through all three tabs there would be four.
    ASSERT_EQ(h.tabs->switches.size(), 2u);
    EXPECT_EQ(h.tabs->switches[0].tabIndex, 1);
    EXPECT_EQ(h.tabs->switches[1].tabIndex, 2);
    EXPECT_EQ(keysOf(h.model->tabs().tabThumbnails()), picturesBefore) << "no previews";
    EXPECT_FALSE(h.model->tabs().tabPreviewProgress());
    EXPECT_FALSE(h.model->tabs().isCapturingTabPreviews());
    // Unlike a failed choice of a tab, a failed preview run is silent.
    EXPECT_FALSE(h.model->notice());
    EXPECT_EQ(h.source->listCalls, listings + 1);
    EXPECT_EQ(h.tabs->windowsCalls, tabListings + 2);
}

// A recording started while the previews flip through the tabs (the hot key, the tray, the
// quick bar) records the tab in front: the run switches no further and does not switch back.
TEST(RecorderTabs, PreviewsStopSwitchingOnceARecordingStarts)
{
    TabsHarness h({ fakeBrowserWindow(11, 6, 2, kChosenFrame) });
    // Without a countdown the start doesn't wait on the fake clock before it records.
    h.set(keys::countdownEnabled, false);
    bool finished = false;
    QCoro::connect(h.model->tabs().captureTabPreviews(), h.model.get(), [&] { finished = true; });
    // Stops in the middle of the run, with four of the six tabs still to come.
    h.runUntil([&] { return h.tabs->switches.size() >= 2; });
    ASSERT_EQ(h.tabs->switches.size(), 2u);
    ASSERT_FALSE(finished);

    detach(h.model->start());
    drainEvents();
    const auto inFront = h.tabs->shownTab.value(11);
    h.runUntil([&] { return finished; });
    ASSERT_TRUE(finished);

    // The count is the telling check: the second preview is of tab 2, which is also the user's
    // own, so a switch back would leave the same tab in front and show up just as a third entry.
    EXPECT_EQ(h.tabs->switches.size(), 2u) << "no switch after the start";
    EXPECT_EQ(h.tabs->shownTab.value(11), inFront) << "the browser is left on the tab being recorded";
    EXPECT_FALSE(h.model->tabs().isCapturingTabPreviews());
    EXPECT_FALSE(h.model->tabs().tabPreviewProgress());
    // The start goes on once the save folder has answered.
    EXPECT_TRUE(waitUntil([&] { return h.model->state() == RecorderState::recording(); }));
    EXPECT_EQ(h.sessions.size(), 1u);
}

TEST(RecorderTabs, PreviewsOnlyWhileIdle)
{
    TabsHarness h({ fakeBrowserWindow(11, 3, 2, kChosenFrame) });
    // Puts the recorder into a recording directly, without going through `start()` and its waits.
    RecorderTestAccess::recordingBegan(*h.model, std::make_shared<FakeRecordingSession>());
    // Can be awaited without moving the clock, because the run ends before its first switch.
    test::await(h.model->tabs().captureTabPreviews());
    EXPECT_TRUE(h.tabs->switches.empty());
    EXPECT_FALSE(h.model->tabs().isCapturingTabPreviews());
}

TEST(RecorderTabs, AWindowThatCannotBeCapturedKeepsItsCrop)
{
    TabsHarness h({ fakeBrowserWindow(11, 3, 2, kChosenFrame) });
    // A height other than zero, so that a crop wrongly reset by the failed detection would be
    // noticed.
    h.set(keys::cropTopPoints, 42.0);
    // 480 is the height of the fake window's frame.
    const auto crop = h.crops.currentCrop(480);
    // With no screenshot to give, the source makes the snapshot that the detection measures fail.
    h.source->screenshot.reset();
    test::await(h.model->tabs().detectToolbar());
    EXPECT_EQ(h.model->tabs().toolbarNote(), texts::toolbarSnapshotFailed);
    EXPECT_FALSE(h.model->tabs().isDetectingToolbar());
    // Both the stored height and the crop worked out for this window must be as they were.
    EXPECT_DOUBLE_EQ(h.settings.doubleValue(QLatin1String(keys::cropTopPoints)), 42.0);
    EXPECT_EQ(h.crops.currentCrop(480), crop);
}

TEST(RecorderTabs, TheAllowCardsHelpIsTheBrowserLayersText)
{
    RecorderHarness h;
    // Works with no window picked and no tabs listed; the help doesn't depend on which browser was
    // chosen.
    h.model->tabs().openAutomationSettings();
    EXPECT_EQ(h.opener->calls, QStringList { u"help "_s + texts::browserHelpTitle });
    EXPECT_EQ(
        h.opener->helpTexts, QStringList { browser::browserText(browser::BrowserText::NotAuthorizedHelp) });
}

} // namespace
} // namespace bastovin::test
