// The set-up screens' rules without any widget: what the window picker lists and says, which
// face the tab step shows and its texts, where the pager stands.

#include "setup/SetupTexts.h"
#include "setup/StepPosition.h"
#include "setup/TabArea.h"
#include "setup/WindowPickerRules.h"

#include <gtest/gtest.h>

using namespace bastovin;
using namespace bastovin::setup;

namespace {

// Only the four arguments vary from window to window. The frame and the on-screen flag are fixed,
// so no difference in a result below can come from them.
CaptureWindow window(quint32 id, const QString& app, const QString& title, const QString& bundleID)
{
    CaptureWindow w;
    w.id = id;
    w.appName = app;
    w.title = title;
    w.bundleID = bundleID;
    w.frame = { 0, 0, 800, 600 };
    w.isOnScreen = true;
    return w;
}

// Six windows over three categories, in the recorder's list order: two browsers whose names
// differ only in case with their titles in reverse order, an untitled one, a terminal and an
// editor, and one the desktop knows nothing about.
QList<CaptureWindow> fixture()
{
    // The ids run from 1 to 6 in list order, so an expected list such as 1, 2, 6 also shows where
    // the windows stood before sorting or filtering.
    return {
        window(1, QStringLiteral("chrome"), QStringLiteral("Zebra docs"), QStringLiteral("google-chrome")),
        window(2, QStringLiteral("Chrome"), QStringLiteral("Apple news"), QStringLiteral("google-chrome")),
        window(3, QStringLiteral("Terminal"), QStringLiteral("make test"), QStringLiteral("terminal")),
        window(4, QStringLiteral("Mystery"), QString(), QStringLiteral("mystery")),
        window(5, QStringLiteral("Code"), QStringLiteral("main.cpp"), QStringLiteral("code")),
        window(6, QStringLiteral("Chromium"), QString(), QStringLiteral("chromium")),
    };
}

// Decides by bundleID and not by the application's name. That keeps windows 1 and 2 together
// although their names differ in case, and leaves "mystery" to fall through to other.
AppCategory categoryOf(const CaptureWindow& w)
{
    if (w.bundleID == QStringLiteral("google-chrome") || w.bundleID == QStringLiteral("chromium"))
        return AppCategory::browsers;
    if (w.bundleID == QStringLiteral("terminal") || w.bundleID == QStringLiteral("code"))
        return AppCategory::developer;
    return AppCategory::other;
}

// Keeps the order of the windows, so comparing two id lists checks both which windows are there
// and how they are sorted.
QList<quint32> ids(const QList<CaptureWindow>& windows)
{
    QList<quint32> out;
    for (const auto& w : windows)
        out.append(w.id);
    return out;
}

} // namespace

TEST(WindowPickerRules, SectionsFollowTheCategoriesOrderAndSortStably)
{
    // The classifier is passed in as a function, so the grouping is tested apart from how real
    // applications are sorted into categories. Categories without windows, such as media, get no
    // section: six windows give three.
    const auto sections = windowSections(fixture(), categoryOf);
    // A wrong count has to stop the test here, because the indexes below would run past the end.
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].category, AppCategory::browsers) << "declaration order, not list order";
    EXPECT_EQ(sections[1].category, AppCategory::developer);
    EXPECT_EQ(sections[2].category, AppCategory::other);
    // "chrome" and "Chrome" are equal to the comparison: list order, titles not consulted
    // (their titles would put 2 first). "Chromium" comes after both.
    EXPECT_EQ(ids(sections[0].windows), (QList<quint32> { 1, 2, 6 }));
    // Code comes before Terminal although it stands later in the list: inside a section the
    // application name is compared first.
    EXPECT_EQ(ids(sections[1].windows), (QList<quint32> { 5, 3 }));
    EXPECT_EQ(ids(sections[2].windows), (QList<quint32> { 4 }));

    // Windows of one application go by title; an untitled one by its application's name.
    const QList<CaptureWindow> same { window(10, QStringLiteral("Term"), QStringLiteral("zsh"),
                                          QStringLiteral("t")),
        window(11, QStringLiteral("Term"), QString(), QStringLiteral("t")),
        window(12, QStringLiteral("Term"), QStringLiteral("bash"), QStringLiteral("t")) };
    // One category for everything leaves a single section, so only the order inside it is on
    // trial. The keys are "zsh", "Term" and "bash". Ignoring case they sort as bash, Term, zsh; a
    // plain comparison of character codes would put the capital T first and give 11, 12, 10.
    const auto one = windowSections(same, [](const CaptureWindow&) { return AppCategory::developer; });
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(ids(one[0].windows), (QList<quint32> { 12, 11, 10 })) << "bash, Term, zsh";
    // The title shown for an untitled window is the same text it was sorted by, so its place in
    // the list makes sense to the reader.
    EXPECT_EQ(displayTitle(same[1]), QStringLiteral("Term"));

    // An empty list gives no section at all, not one section without windows.
    EXPECT_TRUE(windowSections({}, categoryOf).empty());
}

TEST(WindowPickerRules, SearchTrimsOnlySpacesAndTabsAndIgnoresCase)
{
    // The kept ids are given in list order, since filtering drops windows but does not sort them.
    struct Case {
        const char* search;
        QList<quint32> kept;
    };
    // A window stays if the trimmed search occurs anywhere in its application name or in its
    // title. "chrom" therefore finds chrome, Chrome and Chromium, while "news" finds window 2 by
    // its title alone. "make" with a line break misses "make test", because the break is searched
    // for as well.
    const Case cases[] = {
        { "", { 1, 2, 3, 4, 5, 6 } },
        { "   ", { 1, 2, 3, 4, 5, 6 } }, // blanks only: no filtering
        { "\tTERM ", { 3 } }, // application name, any case, tabs trimmed
        { "news", { 2 } }, // title
        { "chrom", { 1, 2, 6 } },
        { "make\n", {} }, // a line break is part of the text
        { "nothing like it", {} },
    };
    for (const Case& c : cases) {
        const QString search = QString::fromUtf8(c.search);
        EXPECT_EQ(ids(filterWindows(fixture(), search)), c.kept) << c.search;
    }
    // Three blanks go at the front (space, tab, space) and two at the end. The space between a and
    // b is inside the text and stays.
    EXPECT_EQ(trimmedSearch(QStringLiteral(" \t a b \t")), QStringLiteral("a b"));
    EXPECT_EQ(trimmedSearch(QStringLiteral("\nx\n")), QStringLiteral("\nx\n"));
}

TEST(WindowPickerRules, ChipsShowAllTheChosenAndTheNonEmpty)
{
    // Counts are asked for through a callback, one category at a time, and All is asked for like
    // the others: 6 is the sum of 3, 2 and 1. The default branch gives 0 to the categories that
    // should be left out.
    const auto countOf = [](AppCategory c) -> qsizetype {
        switch (c) {
        case AppCategory::all:
            return 6;
        case AppCategory::browsers:
            return 3;
        case AppCategory::developer:
            return 2;
        case AppCategory::other:
            return 1;
        default:
            return 0;
        }
    };
    using C = CategoryChipEntry;
    // An entry is a category, its count and whether it is the chosen one. Comparing whole vectors
    // also proves that no chip with a count of 0 slipped in and that the order is right.
    EXPECT_EQ(visibleChips(AppCategory::all, countOf),
        (std::vector<C> { { AppCategory::all, 6, true }, { AppCategory::browsers, 3, false },
            { AppCategory::developer, 2, false }, { AppCategory::other, 1, false } }));
    // A chosen category with no windows keeps its chip, at 0, in its place.
    EXPECT_EQ(visibleChips(AppCategory::media, countOf),
        (std::vector<C> { { AppCategory::all, 6, false }, { AppCategory::browsers, 3, false },
            { AppCategory::media, 0, true }, { AppCategory::developer, 2, false },
            { AppCategory::other, 1, false } }));
    // Nothing listed: All (at 0) and the chosen one.
    EXPECT_EQ(visibleChips(AppCategory::browsers, [](AppCategory) -> qsizetype { return 0; }),
        (std::vector<C> { { AppCategory::all, 0, false }, { AppCategory::browsers, 0, true } }));
}

TEST(WindowPickerRules, AStoredCategoryThatNamesNoneCountsAsBrowsers)
{
    EXPECT_EQ(chosenCategory(QStringLiteral("developer")), AppCategory::developer);
    EXPECT_EQ(chosenCategory(QStringLiteral("all")), AppCategory::all);
    // This passes through the fallback and not through a match that ignores case. "Developer" on
    // the next line shows the difference: it too ends at browsers, not at developer.
    EXPECT_EQ(chosenCategory(QStringLiteral("Browsers")), AppCategory::browsers);
    EXPECT_EQ(chosenCategory(QStringLiteral("Developer")), AppCategory::browsers) << "raw values are exact";
    EXPECT_EQ(chosenCategory(QString()), AppCategory::browsers);
}

TEST(WindowPickerRules, EmptyStateTexts)
{
    // The searching flag picks the expected explanation and showAll the expected button, so each
    // row checks three results of one call.
    struct Case {
        AppCategory chosen;
        const char* search;
        const char* headline;
        bool searching;
        bool showAll;
    };
    // With All chosen there is no wider list to offer, so showAll is false in those rows, with or
    // without a search. In the others it is true.
    const Case cases[] = {
        { AppCategory::all, "", "No windows found", false, false },
        { AppCategory::browsers, "", "No browser windows found", false, true },
        { AppCategory::media, "", "No video or media windows found", false, true },
        { AppCategory::meetings, "", "No meeting or call windows found", false, true },
        { AppCategory::developer, "", "No developer tool windows found", false, true },
        { AppCategory::productivity, "", "No productivity windows found", false, true },
        { AppCategory::creative, "", "No design or creative windows found", false, true },
        { AppCategory::other, "", "No other windows found", false, true },
        { AppCategory::all, " ", "No matches", true, false }, // the untrimmed text decides
        { AppCategory::browsers, " ", "No matches", true, true },
        { AppCategory::media, "zz", "No matches", true, true },
    };
    for (const Case& c : cases) {
        const EmptyState state = emptyState(c.chosen, QString::fromUtf8(c.search));
        EXPECT_EQ(state.headline.toStdString(), c.headline);
        EXPECT_EQ(state.explanation.toStdString(),
            c.searching ? "Try a different search or category."
                        : "Open a window, then press Refresh. Full-screen windows on other workspaces are "
                          "listed too.");
        EXPECT_EQ(state.offersShowAll, c.showAll) << c.headline;
    }
}

TEST(TabStepRules, TheAreaFollowsTheStateAndTheTabs)
{
    // Whether tabs are known is a separate input from the state, because a state such as loading
    // can occur both before the first listing and during a later one.
    struct Case {
        TabsState state;
        bool hasTabs;
        TabArea area;
    };
    // A missing permission wins even when tabs are known. For loading and idle the tabs decide:
    // with them the tabs face stays, without them the step still counts as loading.
    const Case cases[] = {
        { TabsState::needsPermission(), false, TabArea::permission },
        { TabsState::needsPermission(), true, TabArea::permission },
        { TabsState::unavailable(QStringLiteral("Chrome isn't running.")), false, TabArea::unavailable },
        { TabsState::loading(), false, TabArea::loading },
        { TabsState::idle(), false, TabArea::loading },
        { TabsState::loading(), true, TabArea::tabs }, // a reload keeps the tabs on show
        { TabsState::idle(), true, TabArea::tabs },
    };
    for (const Case& c : cases)
        EXPECT_EQ(tabAreaFor(c.state, c.hasTabs), c.area) << int(c.state.kind) << c.hasTabs;
}

TEST(TabStepRules, CountAndProgressTexts)
{
    // Only exactly one takes the singular; zero is worded as a plural.
    EXPECT_EQ(texts::openTabs(0), QStringLiteral("0 open tabs"));
    EXPECT_EQ(texts::openTabs(1), QStringLiteral("1 open tab"));
    EXPECT_EQ(texts::openTabs(3), QStringLiteral("3 open tabs"));
    // The first argument is how many tabs are done, while the text names the one being worked on,
    // hence done plus one. With 0 of 3 done it says 1; with 3 done it would say 4, so it is held
    // at the total.
    EXPECT_EQ(texts::capturingTabs(0, 3), QStringLiteral("Capturing 1 of 3\u2026"));
    EXPECT_EQ(texts::capturingTabs(2, 3), QStringLiteral("Capturing 3 of 3\u2026"));
    EXPECT_EQ(texts::capturingTabs(3, 3), QStringLiteral("Capturing 3 of 3\u2026")) << "never past the last";
}

TEST(StepPosition, AStepThatIsNotShownCountsAsTheFirst)
{
    using S = RecorderStep;
    const QList<S> plain { S::window, S::options };
    const QList<S> browser { S::window, S::tab, S::options };
    // A position is the step's index in the list given, so options is 1 without the tab step and 2
    // with it. A step missing from the list gives 0 and not a negative number, so the result can
    // still be used as an index into these lists.
    EXPECT_EQ(stepPosition(plain, S::window), 0);
    EXPECT_EQ(stepPosition(plain, S::options), 1);
    EXPECT_EQ(stepPosition(plain, S::tab), 0);
    EXPECT_EQ(stepPosition(browser, S::tab), 1);
    EXPECT_EQ(stepPosition(browser, S::options), 2);
}
