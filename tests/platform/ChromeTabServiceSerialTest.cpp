// The tab service against Debian's Chromium on the test desktop. Serial: switching tabs brings
// the browser's window to the front, and the stacking test raises windows.
#include "TabFailure.h"
#include "common/ChromiumFixture.h"
#include "common/Fixtures.h"
#include "platform/browser/AutomationProbe.h"
#include "platform/browser/BrowserWindowMatch.h"
#include "platform/browser/ChromeTabService.h"
#include "platform/browser/TabRecords.h"
#include "platform/x11/Connection.h"

#include <array>
#include <gtest/gtest.h>

namespace bastovin::browser {
namespace {

using test::ChromiumFixture;
using test::FixtureWindow;
using test::tabFailure;
using test::TestPages;
using test::waitUntil;

const QString kChromium = QStringLiteral("chromium");

CaptureWindow captureWindow(const x11::ClientWindow& w)
{
    CaptureWindow c;
    c.id = w.id;
    c.title = w.title;
    c.bundleID = kChromium;
    c.frame = { double(w.geometry.x()), double(w.geometry.y()), double(w.geometry.width()),
        double(w.geometry.height()) };
    c.isOnScreen = w.onScreen;
    return c;
}

// Returns a pointer into the list passed in, so that list must outlive it and stay unchanged; the
// result is null when no tab has the title. Windows are found by title because the listing's order
// follows use, not creation.
const ChromeWindow* windowWithTab(const std::vector<ChromeWindow>& windows, const QString& title)
{
    for (const ChromeWindow& w : windows)
        for (const Tab& t : w.tabs)
            if (t.title == title)
                return &w;
    return nullptr;
}

QString xTitleOf(const ChromiumFixture& chromium, quint32 window)
{
    for (const x11::ClientWindow& w : chromium.windows())
        if (w.id == window)
            return w.title;
    return {};
}

TEST(ChromeTabServiceChromium, ListsMatchesSwitchesAndNoticesTheBrowserGoing)
{
    // The browser is declared after the pages and so is torn down before them.
    TestPages pages;
    // A page picks its own title; this one tries to end its record and forge a window.
    const QString hostile = QStringLiteral("Delta") + QChar(0x1E) + QStringLiteral("W") + QChar(0x1F)
        + QStringLiteral("666") + QChar(0x1F) + QStringLiteral("1") + QChar(0x1F) + QStringLiteral("Evil");
    ChromiumFixture chromium(
        { pages.page(QStringLiteral("Alpha"), Qt::red), pages.page(QStringLiteral("Beta"), Qt::blue) });
    chromium.openWindow({ pages.page(QStringLiteral("Gamma"), Qt::green), pages.page(hostile, Qt::yellow) });
    ASSERT_TRUE(chromium.waitForWindows(2));
    ChromeTabService service(chromium.locator());
    EXPECT_TRUE(automationAllowed(chromium.locator()));

    // Two windows of two tabs each, one of them active in each; the forged title stays a title.
    const std::vector<ChromeWindow> listed = test::await(service.windows(kChromium));
    ASSERT_EQ(listed.size(), 2u);
    const ChromeWindow* first = windowWithTab(listed, QStringLiteral("Alpha"));
    const ChromeWindow* second = windowWithTab(listed, QStringLiteral("Gamma"));
    ASSERT_TRUE(first && second && first != second);
    for (const ChromeWindow* w : { first, second }) {
        ASSERT_EQ(w->tabs.size(), 2u);
        EXPECT_EQ(std::count_if(w->tabs.begin(), w->tabs.end(), [](const Tab& t) { return t.isActive; }), 1);
        // Places run from one without gaps, and a tab's id is its window's id joined to that
        // place, for example 12-2.
        for (size_t i = 0; i < w->tabs.size(); ++i) {
            EXPECT_EQ(w->tabs[i].index, qint64(i + 1));
            EXPECT_EQ(w->tabs[i].id, QStringLiteral("%1-%2").arg(w->chromeID).arg(i + 1));
            EXPECT_TRUE(isValidTargetId(w->tabs[i].targetId));
        }
    }
    // Sorted so that the check does not depend on the order of the tabs in a new window. The four
    // separators in the title have each turned into a space, and no window 666 was added to the
    // two counted above.
    QStringList secondTitles { second->tabs[0].title, second->tabs[1].title };
    secondTitles.sort();
    EXPECT_EQ(secondTitles, QStringList({ QStringLiteral("Delta W 666 1 Evil"), QStringLiteral("Gamma") }));

    // Each X window is told apart by its frame, and its title shows its active tab.
    const QHash<quint32, int> order = test::await(service.windowOrder());
    std::vector<CaptureWindow> xWindows;
    for (const x11::ClientWindow& w : chromium.windows())
        xWindows.push_back(captureWindow(w));
    ASSERT_EQ(xWindows.size(), 2u);
    quint32 firstX = 0;
    // For each X window the matcher must find the browser's own entry. Left edge and width are
    // compared with a tolerance, as the two sides may measure a frame a little differently. The
    // pass also notes which X window belongs to `first`, the link between the browser's window id
    // and the X id that the title checks need.
    for (const CaptureWindow& x : xWindows) {
        EXPECT_TRUE(order.contains(x.id));
        const auto match = matchChromeWindow(listed, x, xWindows, order);
        ASSERT_TRUE(match);
        EXPECT_TRUE(titleMatches(x.title, match->activeTitle)) << x.title.toStdString();
        EXPECT_LE(std::abs(match->bounds.x() - x.frame.x), kFrameTolerance);
        EXPECT_LE(std::abs(match->bounds.width() - x.frame.w), kFrameTolerance);
        if (match->chromeID == first->chromeID)
            firstX = x.id;
    }
    // Zero means that no X window matched `first`, and the waits for a title below would have no
    // window to look at.
    ASSERT_NE(firstX, 0u);

    // Switching to the other tab changes the X window's title; the next listing flags it,
    // and every tab keeps its place.
    const Tab shown
        = *std::find_if(first->tabs.begin(), first->tabs.end(), [](const Tab& t) { return t.isActive; });
    const Tab other
        = *std::find_if(first->tabs.begin(), first->tabs.end(), [](const Tab& t) { return !t.isActive; });
    // An empty error text means success. The X window's title may change only some time after the
    // call has finished, so it is polled for and not read once.
    EXPECT_EQ(
        test::awaitError(service.switchTab(kChromium, first->chromeID, other.index, other.targetId)), "");
    EXPECT_TRUE(waitUntil(
        [&] { return xTitleOf(chromium, firstX) == other.title + QStringLiteral(" - Chromium"); }, 15000))
        << xTitleOf(chromium, firstX).toStdString();
    // `first` still points into the earlier listing, so the two can be compared: the same window
    // id, the same targets in the same places, and only the active flag moved to `other`.
    const std::vector<ChromeWindow> after = test::await(service.windows(kChromium));
    const ChromeWindow* firstAfter = windowWithTab(after, QStringLiteral("Alpha"));
    ASSERT_TRUE(firstAfter);
    EXPECT_EQ(firstAfter->chromeID, first->chromeID);
    EXPECT_EQ(firstAfter->activeTitle, other.title);
    ASSERT_EQ(firstAfter->tabs.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(firstAfter->tabs[i].targetId, first->tabs[i].targetId);
        EXPECT_EQ(firstAfter->tabs[i].isActive, first->tabs[i].targetId == other.targetId);
    }

    // Back by position alone: the last listing names the tab.
    EXPECT_EQ(test::awaitError(service.switchTab(kChromium, first->chromeID, shown.index, QString())), "");
    EXPECT_TRUE(waitUntil(
        [&] { return xTitleOf(chromium, firstX) == shown.title + QStringLiteral(" - Chromium"); }, 15000));

    // A tab the browser does not have: its own answer.
    const QString unknown = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    // The id is well formed, so it passes the service's own check and reaches the browser, whose
    // answer becomes the error text. An id with unfit characters fails earlier, with "Couldn't
    // find that tab. Press refresh."
    EXPECT_EQ(tabFailure(service.switchTab(kChromium, first->chromeID, 1, unknown)).description(),
        QStringLiteral("No such target id: ") + unknown);

    // From here the same service and locator must report the browser as gone, so neither may rely
    // on what it found earlier. The switch below uses a target id that was valid a moment ago.
    chromium.kill();
    const TabError gone = tabFailure(service.windows(kChromium));
    EXPECT_EQ(gone.kind(), TabError::Kind::notRunning);
    EXPECT_EQ(gone.description(), QStringLiteral("The browser isn't running."));
    EXPECT_EQ(tabFailure(service.switchTab(kChromium, first->chromeID, 1, other.targetId)).kind(),
        TabError::Kind::notRunning);
    EXPECT_FALSE(automationAllowed(chromium.locator()));
}

TEST(ChromeTabServiceChromium, WithoutTheDebuggingPortTheBrowserIsNotAllowed)
{
    TestPages pages;
    // The browser does run, only without the port. That must read as not authorized and not as not
    // running, since the two need different things from the user.
    ChromiumFixture chromium({ pages.page(QStringLiteral("Closed"), Qt::gray) }, false);
    ChromeTabService service(chromium.locator());
    const TabError error = tabFailure(service.windows(kChromium));
    EXPECT_EQ(error.kind(), TabError::Kind::notAuthorized);
    EXPECT_EQ(error.description(), QStringLiteral("Bastovin isn't allowed to control the browser yet."));
    // "AAAA" has the form of a target id, so the call gets past that check and fails for the
    // missing port.
    EXPECT_EQ(tabFailure(service.switchTab(kChromium, 1, 1, QStringLiteral("AAAA"))).kind(),
        TabError::Kind::notAuthorized);
    EXPECT_FALSE(automationAllowed(chromium.locator()));
}

TEST(ChromeTabServiceChromium, WindowOrderPutsTheRaisedWindowInFront)
{
    FixtureWindow a({ QStringLiteral("--title"), test::uniqueTitle(QStringLiteral("Order A")) });
    FixtureWindow b({ QStringLiteral("--title"), test::uniqueTitle(QStringLiteral("Order B")) });
    FixtureWindow c({ QStringLiteral("--title"), test::uniqueTitle(QStringLiteral("Order C")) });
    ChromeTabService service;
    const std::array<const FixtureWindow*, 3> all { &a, &b, &c };
    for (const FixtureWindow* raised : { &a, &c, &b }) {
        // The activation is repeated on each try, since the window manager acts in its own time
        // and the stacking may lag behind a single request.
        const bool inFront = waitUntil(
            [&] {
                test::run(QStringLiteral("xdotool"),
                    { QStringLiteral("windowactivate"), QStringLiteral("--sync"), raised->hexId() });
                const QHash<quint32, int> order = test::await(service.windowOrder());
                // A smaller number is nearer the front, as in 0 for the raised window against 1
                // and 2 for the others. The contains() test is needed because value() gives 0 for
                // a missing window, which would pass for the front.
                return std::all_of(all.begin(), all.end(), [&](const FixtureWindow* w) {
                    return order.contains(w->id())
                        && (w == raised || order.value(raised->id()) < order.value(w->id()));
                });
            },
            15000);
        EXPECT_TRUE(inFront) << raised->hexId().toStdString();
    }
}

} // namespace
} // namespace bastovin::browser
