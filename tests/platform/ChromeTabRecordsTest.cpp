// The browser listing's record text, its reader, and the texts a tab shows.
#include "platform/browser/BrowserFamily.h"
#include "platform/browser/TabError.h"
#include "platform/browser/TabOrder.h"
#include "platform/browser/TabRecords.h"

#include <gtest/gtest.h>

namespace bastovin::browser {
namespace {

// Record text written readably: '|' separates fields, '\n' ends a record.
QString records(const char* text)
{
    QString out = QString::fromUtf8(text);
    // Every bar and line feed in the text becomes a separator, so a case cannot carry either one
    // inside a field. The check for a line feed after the digits builds its text by hand for that
    // reason.
    out.replace(QLatin1Char('|'), kFieldSeparator);
    out.replace(QLatin1Char('\n'), kRecordSeparator);
    return out;
}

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
        // The window id goes in first, then both texts with one arg() call. A title holding
        // something like %3 is therefore printed as it stands and not taken for the place of the
        // tab list.
        parts << QStringLiteral("%1[%2]:%3").arg(w.chromeID).arg(w.activeTitle, tabs.join(QLatin1Char(',')));
    }
    return parts.join(QLatin1Char(';')).toStdString();
}

// A record that cannot be read is dropped and the reading goes on: in "tab with four fields" the
// short record for tab 1 disappears while tab 2 is kept as 12-2. It carries no star, as the window
// names tab 1 as active. A dropped window takes its tabs along, since no window is left for them
// to join.
TEST(TabRecords, ReadsWhatIsWellFormedAndSkipsTheRest)
{
    // Numbers may carry a sign and leading zeros, so +12 and 12 are one window and +07 names the
    // tab written +7. The two limit rows sit one apart: 9223372036854775807 is the largest signed
    // 64-bit value and is read, while the next number is refused and not wrapped to a negative id.
    // When a window id comes twice, the tabs that follow join the later window. A target id that
    // does not fit is left empty, but its tab stays.
    struct Case {
        const char* name;
        const char* input;
        const char* expected;
    } cases[] = {
        { "the sample", "W|12|2|Two\nT|12|1|One|https://one/\nT|12|2|Two|https://two/\n",
            "12[Two]:12-1,12-2*" },
        { "empty", "", "" },
        { "only separators", "\n\n\n", "" },
        { "orphan tab", "T|5|1|One|u\nW|12|1|One\nT|12|1|One|u\n", "12[One]:12-1*" },
        { "tab with four fields", "W|12|1|One\nT|12|1|One\nT|12|2|Two|u\n", "12[One]:12-2" },
        { "window id not a number", "W|x12|1|One\nT|x12|1|One|u\nW|7|1|A\nT|7|1|A|u\n", "7[A]:7-1*" },
        { "window with three fields", "W|12|1\nT|12|1|One|u\n", "" },
        { "signed numbers", "W|+12|+07|Seven\nT|12|+7|Seven|u\nT|+12|3|Three|u\n", "12[Seven]:12-7*,12-3" },
        { "negative ids", "W|-3|1|Neg\nT|-3|1|Neg|u\n", "-3[Neg]:-3-1*" },
        { "beyond 64 bits", "W|9223372036854775808|1|Big\nT|9223372036854775808|1|Big|u\n", "" },
        { "at the 64-bit limit", "W|9223372036854775807|1|Max\nT|9223372036854775807|1|Max|u\n",
            "9223372036854775807[Max]:9223372036854775807-1*" },
        { "spaces around a number", "W| 12|1|One\nW|12 |1|One\nT|12|1|One|u\n", "" },
        { "non-ASCII digits", "W|\xd9\xa1\xd9\xa2|1|One\nT|\xd9\xa1\xd9\xa2|1|One|u\n", "" },
        { "duplicate window ids", "W|4|1|First\nT|4|1|First|u\nW|4|2|Second\nT|4|1|A|u\nT|4|2|B|u\n",
            "4[First]:4-1*;4[Second]:4-1,4-2*" },
        { "empty fields kept", "W|3|1|\nT|3|1||\n", "3[]:3-1*" },
        { "extra fields", "W|3|1|A|x|y\nT|3|1|A|u|tid9|more\n", "3[A]:3-1*=tid9" },
        { "target id", "W|3|2|B\nT|3|1|A|u|AB12_cd-EF\nT|3|2|B|u|0F\n", "3[B]:3-1=AB12_cd-EF,3-2*=0F" },
        { "unfit target id", "W|3|1|A\nT|3|1|A|u|../json/new?x\nT|3|2|B|u|\n", "3[A]:3-1*,3-2" },
        { "other records", "X|1|2|3|4\nw|1|1|a\nW|1|1|a\n", "1[a]:" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(summary(parseTabRecords(records(c.input))), c.expected) << c.name;
    // A line feed after the digits is not a number either.
    EXPECT_TRUE(parseTabRecords(QStringLiteral("W") + kFieldSeparator + QStringLiteral("12\n")
        + kFieldSeparator + QStringLiteral("1") + kFieldSeparator + QStringLiteral("A") + kRecordSeparator)
                    .empty());
}

TEST(TabRecords, TheSampleInFull)
{
    const auto windows
        = parseTabRecords(records("W|12|2|Two\nT|12|1|One|https://one/\nT|12|2|Two|https://two/\n"));
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].chromeID, 12);
    EXPECT_EQ(windows[0].activeTitle, QStringLiteral("Two"));
    ASSERT_EQ(windows[0].tabs.size(), 2u);
    const Tab& first = windows[0].tabs[0];
    EXPECT_EQ(first.id, QStringLiteral("12-1"));
    EXPECT_EQ(first.index, 1);
    EXPECT_EQ(first.title, QStringLiteral("One"));
    EXPECT_EQ(first.url, QStringLiteral("https://one/"));
    EXPECT_FALSE(first.isActive);
    EXPECT_TRUE(windows[0].tabs[1].isActive);
    // The sample's window record ends after the title. The rectangle then stays empty and the
    // window is still listed.
    EXPECT_TRUE(windows[0].bounds.isEmpty());
}

TEST(TabRecords, HostileTitlesAndAddressesRoundTripAsOneTabEach)
{
    // Written raw, this title would end its own record after "Inbox", add a window 666 titled
    // "Evil" and start a tab record that takes up whatever follows the title. The summary must
    // show no 666.
    const QString forged = QStringLiteral("Inbox") + kRecordSeparator + QStringLiteral("W") + kFieldSeparator
        + QStringLiteral("666") + kFieldSeparator + QStringLiteral("1") + kFieldSeparator
        + QStringLiteral("Evil") + kRecordSeparator + QStringLiteral("T") + kFieldSeparator
        + QStringLiteral("666");
    // Control characters from below 0x20 and from 0x7F up, with tab and line feed among them. Each
    // one turns into a single space, while ü and ✓ lie outside those ranges and come through
    // unchanged.
    const QString controls = QStringLiteral("a") + QChar(0) + QStringLiteral("b\tc\nd") + QChar(0x7F)
        + QStringLiteral("e") + QChar(0x85) + QStringLiteral("f ü ✓");
    // A separator inside the address would push the text after it into the next field, where the
    // target id is read. It becomes a space too, so the tab keeps T1 as its target.
    const QString url = QStringLiteral("https://example.com/?q=") + kFieldSeparator + QStringLiteral("x");

    ListedWindow window;
    window.windowId = 1742;
    window.bounds = QRect(10, 20, 1050, 780);
    // Counts from zero, while the ids made by the reader count from one: 1 here comes back as the
    // star on 1742-2, and the window takes that tab's title as its own.
    window.activeTab = 1;
    window.tabs = { { QStringLiteral("T1"), forged, url },
        { QStringLiteral("T2"), controls, QStringLiteral("about:blank") },
        { QStringLiteral("bad id"), QStringLiteral("Plain"), QString() } };
    // Only the id and one untitled tab are set, so the result shows what the defaults give: the
    // first tab active and an empty rectangle.
    ListedWindow second;
    second.windowId = 7;
    second.tabs = { { QStringLiteral("T3"), QString(), QString() } };

    const auto windows = parseTabRecords(buildTabRecords({ window, second }));
    EXPECT_EQ(summary(windows), std::string("1742[a b c d e f ü ✓]:1742-1=T1,1742-2*=T2,1742-3;7[]:7-1*=T3"));
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].bounds, QRect(10, 20, 1050, 780));
    EXPECT_TRUE(windows[1].bounds.isEmpty());
    EXPECT_EQ(windows[0].tabs[0].title, withoutControlCharacters(forged));
    EXPECT_EQ(windows[0].tabs[0].url, QStringLiteral("https://example.com/?q= x"));
    EXPECT_EQ(windows[0].tabs[1].title, QStringLiteral("a b c d e f ü ✓"));
}

TEST(TabRecords, TargetIds)
{
    EXPECT_TRUE(isValidTargetId(QStringLiteral("445ED9C52817A765752DB3C31267DCAF")));
    EXPECT_TRUE(isValidTargetId(QStringLiteral("a_b-C9")));
    // The length limit lies between these two lines: 128 characters pass and 129 do not.
    EXPECT_TRUE(isValidTargetId(QString(128, QLatin1Char('A'))));
    EXPECT_FALSE(isValidTargetId(QString(129, QLatin1Char('A'))));
    EXPECT_FALSE(isValidTargetId(QString()));
    // Several of these would change the meaning of a request path: a slash or dots lead elsewhere,
    // ? starts a query, # a fragment and % an encoded character. "ab\n" tests the end of the
    // check, since a pattern ending in $ also matches before a final line feed.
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

    // One object serves the whole test, and each step builds on the ranks left by the steps
    // before. The first listing ranks A, C, B, D, and E joins after them. That is why A stands
    // before C once it has moved to window 2, though the two never shared a window before.
    TabOrder order;
    // The listing comes most recently used first; each window's first page is its active tab.
    EXPECT_EQ(
        layout(order.arrange({ page("A", 1), page("C", 2), page("B", 1), page("D", 2) })), "1:A*,B 2:C*,D");
    // B was switched to: it comes first now, and keeps its place.
    EXPECT_EQ(
        layout(order.arrange({ page("B", 1), page("A", 1), page("C", 2), page("D", 2) })), "1:A,B* 2:C*,D");
    // Places count from one and refer to the last arrange() call: B is second in window 1 although
    // it was listed first. A place or window that does not exist gives an empty string.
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
    // The profile folder is the config folder plus the id and "-debugging", so these two browsers
    // do not share one. Port 0 lets the browser choose a free port.
    EXPECT_EQ(debuggingCommandLine(QStringLiteral("google-chrome-beta"), home, QStringLiteral("/cfg")),
        QStringLiteral("google-chrome-beta --remote-debugging-port=0 "
                       "--user-data-dir=/cfg/google-chrome-beta-debugging"));
    // A Flatpak id is run through flatpak, and its profile lies in the app's own folder under
    // home. The config argument plays no part here.
    EXPECT_EQ(debuggingCommandLine(QStringLiteral("org.chromium.Chromium"), home, config),
        QStringLiteral("flatpak run org.chromium.Chromium --remote-debugging-port=0 "
                       "--user-data-dir=/home/ann/.var/app/org.chromium.Chromium/config/chromium-debugging"));
    // The space and the apostrophe need shell quoting. The whole argument is put in single quotes,
    // and the apostrophe closes them, is written escaped and opens them again, so a shell reads
    // one argument with "Ann's files" in it.
    EXPECT_EQ(
        debuggingCommandLine(QStringLiteral("chromium"), home, QStringLiteral("/home/Ann's files/.config")),
        QStringLiteral("chromium --remote-debugging-port=0 "
                       "'--user-data-dir=/home/Ann'\\''s files/.config/chromium-debugging'"));
    // The id becomes part of a command for a shell, so one that isn't known gives no command at
    // all, even when it begins with a known name.
    EXPECT_EQ(debuggingCommandLine(QStringLiteral("chromium; rm -rf ~"), home, config), QString());
    EXPECT_EQ(debuggingCommandLine(QStringLiteral("com.google.Chrome.canary"), home, config), QString());
}

} // namespace
} // namespace bastovin::browser
