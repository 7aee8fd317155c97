// Telling which browser window a chosen X window is.
#include "platform/browser/BrowserWindowMatch.h"

#include <gtest/gtest.h>

namespace bastovin::browser {
namespace {

// The default frame is empty and the default application is Chromium, which suits the tests about
// titles. Tests about frames or foreign windows pass their own.
CaptureWindow xWindow(quint32 id, const char* title, RectD frame = {}, const char* app = "chromium")
{
    CaptureWindow w;
    w.id = id;
    w.title = QString::fromUtf8(title);
    w.bundleID = QString::fromUtf8(app);
    w.frame = frame;
    w.isOnScreen = true;
    return w;
}

// Without bounds the QRect is null, which leaves the decision to titles and stacking order.
ChromeWindow browserWindow(qint64 id, const char* activeTitle, QRect bounds = {})
{
    return { id, QString::fromUtf8(activeTitle), {}, bounds };
}

// Reduces a match to the browser's window id, so that "no match" can be compared with nullopt.
std::optional<qint64> matched(const std::vector<ChromeWindow>& browser, const CaptureWindow& captured,
    const std::vector<CaptureWindow>& windows, const QHash<quint32, int>& order)
{
    const auto match = matchChromeWindow(browser, captured, windows, order);
    return match ? std::optional<qint64>(match->chromeID) : std::nullopt;
}

TEST(BrowserWindowMatch, TitlesWithTheBrowsersSuffix)
{
    // The browser's name is taken off the end, together with a profile name after it, and the rest
    // must equal the active title in full. So "Alpha - Beta - Chromium" fits "Alpha - Beta" but
    // not "Alpha". The rule works one way: a suffix on the active title is not removed.
    struct Case {
        const char* windowTitle;
        const char* activeTitle;
        bool matches;
    } cases[] = {
        { "Alpha", "Alpha", true },
        { "Alpha - Chromium", "Alpha", true },
        { "Alpha - Google Chrome", "Alpha", true },
        { "Alpha - Google Chrome Beta", "Alpha", true },
        { "Alpha - Google Chrome - Work", "Alpha", true },
        { "Alpha - Beta - Chromium", "Alpha - Beta", true },
        { "Alpha - Beta - Chromium", "Alpha", false },
        { "Alphabet - Chromium", "Alpha", false },
        { "Alpha - Mozilla Firefox", "Alpha", false },
        { "Alpha - ", "Alpha", false },
        { "Alpha", "Alpha - Chromium", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(titleMatches(QString::fromUtf8(c.windowTitle), QString::fromUtf8(c.activeTitle)), c.matches)
            << c.windowTitle << " / " << c.activeTitle;
}

TEST(BrowserWindowMatch, TheFrameDecidesFirst)
{
    // Same active title in both windows: the title rule alone would take the first.
    const std::vector<ChromeWindow> browser { browserWindow(1, "Docs", QRect(10, 10, 945, 1060)),
        browserWindow(2, "Docs", QRect(300, 200, 800, 600)) };
    const auto first = xWindow(101, "Docs - Chromium", { 10, 10, 945, 1060 });
    // Differs from the second browser window by 3, 4, 5 and 5 pixels, which still counts as the
    // same frame.
    const auto second = xWindow(102, "Docs - Chromium", { 303, 196, 795, 605 });
    const std::vector<CaptureWindow> windows { first, second };
    const QHash<quint32, int> order { { 101, 0 }, { 102, 1 } };
    EXPECT_EQ(matched(browser, second, windows, order), 2);
    EXPECT_EQ(matched(browser, first, windows, order), 1);

    // Just beyond the tolerance: no frame match; the title rule takes over.
    const auto beside = xWindow(102, "Docs - Chromium", { 300 + kFrameTolerance + 1, 200, 800, 600 });
    // The order now has 102 in front, so it pairs with the first "Docs" entry, id 1, although its
    // frame lies closer to that of id 2.
    EXPECT_EQ(matched(browser, beside, { first, beside }, { { 102, 0 }, { 101, 1 } }), 1);

    // Two browser windows with the same bounds (both maximised): titles decide.
    const std::vector<ChromeWindow> stacked { browserWindow(1, "Mail", QRect(0, 0, 1920, 1080)),
        browserWindow(2, "Docs", QRect(0, 0, 1920, 1080)) };
    // The frame fits both entries equally, and only id 2 has this title.
    const auto full = xWindow(103, "Docs - Chromium", { 0, 0, 1920, 1080 });
    EXPECT_EQ(matched(stacked, full, { full }, {}), 2);
}

TEST(BrowserWindowMatch, SameTitlesPairUpByStackingOrder)
{
    const std::vector<ChromeWindow> browser { browserWindow(7, "New Tab"), browserWindow(8, "Other"),
        browserWindow(9, "New Tab") };
    const auto back = xWindow(201, "New Tab - Chromium");
    const auto front = xWindow(202, "New Tab - Chromium");
    const auto other = xWindow(203, "Other - Chromium");
    // Has the same title but belongs to another application, so it must take no place in the
    // pairing.
    const auto foreign = xWindow(204, "New Tab - Chromium", {}, "org.gnome.Terminal");
    const std::vector<CaptureWindow> windows { back, foreign, other, front };
    // A lower number is nearer the front. Among the Chromium windows with this title 202 is first
    // and 201 second, so they pair with 7 and 9 in list order. Counting 204 would push 201 to
    // third place, with no browser window left for it.
    const QHash<quint32, int> order { { 202, 0 }, { 204, 1 }, { 203, 2 }, { 201, 3 } };
    EXPECT_EQ(matched(browser, front, windows, order), 7);
    EXPECT_EQ(matched(browser, back, windows, order), 9);
    EXPECT_EQ(matched(browser, other, windows, order), 8);
}

TEST(BrowserWindowMatch, WithoutATitleMatchByPlaceOnlyWhenTheCountsAgree)
{
    const std::vector<ChromeWindow> browser { browserWindow(1, "A"), browserWindow(2, "B") };
    // Neither title fits "A" or "B". With two windows on each side, the place in the order
    // decides: 302 is first and gets 1, 301 is second and gets 2.
    const auto x1 = xWindow(301, "Loading…");
    const auto x2 = xWindow(302, "Still loading…");
    // 302 is in front; 301 is missing from the order and sorts last.
    EXPECT_EQ(matched(browser, x1, { x1, x2 }, { { 302, 0 } }), 2);
    EXPECT_EQ(matched(browser, x2, { x1, x2 }, { { 302, 0 } }), 1);

    const auto x3 = xWindow(303, "Third");
    // Three X windows cannot be paired by place with two browser windows, so the answer is no
    // match, not a guess.
    EXPECT_EQ(matched(browser, x1, { x1, x2, x3 }, {}), std::nullopt);
    EXPECT_EQ(matched({}, x1, { x1 }, {}), std::nullopt);
}

TEST(BrowserWindowMatch, FallsBackToTheFirstWindowWithTheTitle)
{
    const std::vector<ChromeWindow> browser { browserWindow(1, "A"), browserWindow(2, "Docs"),
        browserWindow(3, "Docs") };
    // Two browser windows have this title and there is no list to rank the chosen window in, so
    // the earlier one, id 2, is taken.
    const auto x = xWindow(401, "Docs - Chromium");
    // The chosen window is not in the list at all (it went away meanwhile).
    EXPECT_EQ(matched(browser, x, {}, {}), 2);
}

} // namespace
} // namespace bastovin::browser
