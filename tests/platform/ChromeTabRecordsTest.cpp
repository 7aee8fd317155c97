// The browser listing as windows of tabs, and the texts a tab shows.
#include "platform/browser/BrowserFamily.h"
#include "platform/browser/TabError.h"
#include "platform/browser/TabOrder.h"
#include "platform/browser/TabRecords.h"

#include <gtest/gtest.h>

namespace bastovin::browser {
namespace {

// "12[Two]:12-1,12-2*" per window, ';' between windows; '*' flags the active tab and
// "=target" follows a tab's target id.
std::string summary(const std::vector<ChromeWindow>& windows)
{
    QStringList parts;
    for (const ChromeWindow& w : windows) {
        QStringList tabs;
        for (const Tab& t : w.tabs)
            tabs << t.id + (t.isActive ? QStringLiteral("*") : QString())
                    + (t.targetId.isEmpty() ? QString() : QLatin1Char('=') + t.targetId);
        parts << QStringLiteral("%1[%2]:%3").arg(w.chromeID).arg(w.activeTitle, tabs.join(QLatin1Char(',')));
    }
    return parts.join(QLatin1Char(';')).toStdString();
}

TEST(TabRecords, TheListingBecomesWindowsOfTabs)
{
    const QString controls = QStringLiteral("a") + QChar(0) + QStringLiteral("b\tc\nd") + QChar(0x7F)
        + QStringLiteral("e") + QChar(0x85) + QStringLiteral("f ü ✓");

    ListedWindow window;
    window.windowId = 1742;
    window.bounds = QRect(10, 20, 1050, 780);
    window.activeTab = 1;
    window.tabs = { { QStringLiteral("T1"), QStringLiteral("Inbox"), QStringLiteral("https://one/") },
        { QStringLiteral("T2"), controls, QStringLiteral("about:blank\n") },
        { QStringLiteral("bad id"), QStringLiteral("Plain"), QString() } };
    ListedWindow second;
    second.windowId = 7;
    second.bounds = QRect(0, 0, 1 << 21, 600); // wider than any screen
    second.tabs = { { QStringLiteral("T3"), QString(), QString() } };
    ListedWindow noActive;
    noActive.windowId = -3;
    noActive.activeTab = 5;
    noActive.tabs = { { QStringLiteral("T4"), QStringLiteral("Four"), QString() } };

    const auto windows = chromeWindows({ window, second, noActive });
    EXPECT_EQ(summary(windows),
        std::string("1742[a b c d e f ü ✓]:1742-1=T1,1742-2*=T2,1742-3;7[]:7-1*=T3;-3[]:-3-1=T4"));
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_EQ(windows[0].bounds, QRect(10, 20, 1050, 780));
    EXPECT_TRUE(windows[1].bounds.isEmpty());
    const Tab& first = windows[0].tabs[0];
    EXPECT_EQ(first.index, 1);
    EXPECT_EQ(first.title, QStringLiteral("Inbox"));
    EXPECT_EQ(first.url, QStringLiteral("https://one/"));
    EXPECT_EQ(windows[0].tabs[1].title, QStringLiteral("a b c d e f ü ✓"));
    EXPECT_EQ(windows[0].tabs[1].url, QStringLiteral("about:blank "));
    EXPECT_EQ(windows[0].tabs[2].index, 3);
    EXPECT_TRUE(chromeWindows({}).empty());
}

TEST(TabRecords, TargetIds)
{
    EXPECT_TRUE(isValidTargetId(QStringLiteral("445ED9C52817A765752DB3C31267DCAF")));
    EXPECT_TRUE(isValidTargetId(QStringLiteral("a_b-C9")));
    EXPECT_TRUE(isValidTargetId(QString(128, QLatin1Char('A'))));
    EXPECT_FALSE(isValidTargetId(QString(129, QLatin1Char('A'))));
    EXPECT_FALSE(isValidTargetId(QString()));
    for (const char* bad : { "../version", "a b", "a?b", "a#b", "a%2F", "a/b", "ab\n", "é" })
        EXPECT_FALSE(isValidTargetId(QString::fromUtf8(bad))) << bad;
}

TEST(Tab, HostDisplayTitleAndPreviewKey)
{
    struct Case {
        const char* url;
        const char* title;
        const char* host;
        const char* displayTitle;
    } cases[] = {
        { "https://www.example.com/a", "", "example.com", "example.com" },
        { "https://WWW.Example.com/a", "", "WWW.Example.com", "WWW.Example.com" },
        { "https://user:pw@www.example.org:8080/p?q#f", "Page", "example.org", "Page" },
        { "https://wwwexample.com/", "", "wwwexample.com", "wwwexample.com" },
        { "http://[::1]:9222/json", "", "::1", "::1" },
        { "about:blank", "", "about:blank", "about:blank" },
        { "file:///tmp/page.html", "", "file:///tmp/page.html", "file:///tmp/page.html" },
        { "", "", "", "Untitled" },
        { "", "Only a title", "", "Only a title" },
    };
    for (const Case& c : cases) {
        Tab tab;
        tab.url = QString::fromUtf8(c.url);
        tab.title = QString::fromUtf8(c.title);
        EXPECT_EQ(tab.host().toStdString(), c.host) << c.url;
        EXPECT_EQ(tab.displayTitle().toStdString(), c.displayTitle) << c.url;
        EXPECT_EQ(tab.previewKey(), tab.url + QLatin1Char('|') + tab.title);
    }
}

TEST(TabOrder, PlacesKeepTheirOrderWhileTheListingReorders)
{
    auto page = [](const char* id, qint64 window) {
        return PageInWindow { QString::fromUtf8(id), QString::fromUtf8(id), QString(), window, QRect() };
    };
    auto layout = [](const std::vector<ListedWindow>& windows) {
        QStringList parts;
        for (const ListedWindow& w : windows) {
            QStringList tabs;
            for (qsizetype i = 0; i < qsizetype(w.tabs.size()); ++i)
                tabs << w.tabs[size_t(i)].targetId + (i == w.activeTab ? QStringLiteral("*") : QString());
            parts << QString::number(w.windowId) + QLatin1Char(':') + tabs.join(QLatin1Char(','));
        }
        return parts.join(QLatin1Char(' ')).toStdString();
    };

    TabOrder order;
    // The listing comes most recently used first; each window's first page is its active tab.
    EXPECT_EQ(
        layout(order.arrange({ page("A", 1), page("C", 2), page("B", 1), page("D", 2) })), "1:A*,B 2:C*,D");
    // B was switched to: it comes first now, and keeps its place.
    EXPECT_EQ(
        layout(order.arrange({ page("B", 1), page("A", 1), page("C", 2), page("D", 2) })), "1:A,B* 2:C*,D");
    EXPECT_EQ(order.targetAt(1, 2), QStringLiteral("B"));
    EXPECT_EQ(order.targetAt(2, 1), QStringLiteral("C"));
    EXPECT_EQ(order.targetAt(2, 3), QString());
    EXPECT_EQ(order.targetAt(9, 1), QString());
    // A new tab goes last; the window in front comes first.
    EXPECT_EQ(layout(order.arrange({ page("D", 2), page("E", 1), page("C", 2), page("B", 1), page("A", 1) })),
        "2:C,D* 1:A,B,E*");
    // A closed tab frees its place; one that moved to another window keeps its old rank there.
    EXPECT_EQ(
        layout(order.arrange({ page("A", 2), page("E", 1), page("C", 2), page("D", 2) })), "2:A*,C,D 1:E*");
}

TEST(BrowserTexts, NameChromeOnlyForChrome)
{
    EXPECT_EQ(browserNaming(QStringLiteral("google-chrome")), BrowserNaming::Chrome);
    EXPECT_EQ(browserNaming(QStringLiteral("com.google.Chrome")), BrowserNaming::Chrome);
    EXPECT_EQ(browserNaming(QStringLiteral("chromium")), BrowserNaming::Generic);
    EXPECT_EQ(browserNaming(QStringLiteral("firefox")), BrowserNaming::Generic);

    EXPECT_EQ(
        TabError::notRunning(BrowserNaming::Chrome).description(), QStringLiteral("Chrome isn't running."));
    EXPECT_EQ(TabError::notRunning(BrowserNaming::Generic).description(),
        QStringLiteral("The browser isn't running."));
    EXPECT_EQ(TabError::notAuthorized(BrowserNaming::Chrome).description(),
        QStringLiteral("Bastovin isn't allowed to control Chrome yet."));
    EXPECT_EQ(TabError::notAuthorized(BrowserNaming::Generic).description(),
        QStringLiteral("Bastovin isn't allowed to control the browser yet."));
    EXPECT_EQ(browserText(BrowserText::UnmatchedWindow, BrowserNaming::Chrome),
        QStringLiteral("Couldn't tell which Chrome window this is. Press refresh."));
    EXPECT_EQ(browserText(BrowserText::UnmatchedWindow),
        QStringLiteral("Couldn't tell which browser window this is. Press refresh."));
    EXPECT_EQ(browserText(BrowserText::TimedOut, BrowserNaming::Chrome),
        QStringLiteral("The browser didn't answer in time."));
    EXPECT_EQ(TabError::failed(QStringLiteral("No such target id: X")).kind(), TabError::Kind::failed);
    EXPECT_STREQ(TabError::failed(QStringLiteral("Übel")).what(), "Übel");
}

TEST(BrowserFamily, CommandLineToAllowTheDebuggingPort)
{
    const QString home = QStringLiteral("/home/ann");
    const QString config = QStringLiteral("/home/ann/.config");
    EXPECT_EQ(debuggingCommandLine(QStringLiteral("chromium"), home, config),
        QStringLiteral(
            "chromium --remote-debugging-port=0 --user-data-dir=/home/ann/.config/chromium-debugging"));
    EXPECT_EQ(debuggingCommandLine(QStringLiteral("google-chrome-beta"), home, QStringLiteral("/cfg")),
        QStringLiteral("google-chrome-beta --remote-debugging-port=0 "
                       "--user-data-dir=/cfg/google-chrome-beta-debugging"));
    EXPECT_EQ(debuggingCommandLine(QStringLiteral("org.chromium.Chromium"), home, config),
        QStringLiteral("flatpak run org.chromium.Chromium --remote-debugging-port=0 "
                       "--user-data-dir=/home/ann/.var/app/org.chromium.Chromium/config/chromium-debugging"));
    EXPECT_EQ(
        debuggingCommandLine(QStringLiteral("chromium"), home, QStringLiteral("/home/Ann's files/.config")),
        QStringLiteral("chromium --remote-debugging-port=0 "
                       "'--user-data-dir=/home/Ann'\\''s files/.config/chromium-debugging'"));
    EXPECT_EQ(debuggingCommandLine(QStringLiteral("chromium; rm -rf ~"), home, config), QString());
    EXPECT_EQ(debuggingCommandLine(QStringLiteral("com.google.Chrome.canary"), home, config), QString());
}

} // namespace
} // namespace bastovin::browser
