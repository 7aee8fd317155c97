/*
 * Provides the wording for the recording page as inline constants and small functions without
 * state. A function picks its text by step, category or browser naming, or builds it around a
 * count. The switches over steps and categories have no default branch, so a compiler can warn
 * about an enumerator left out, and the return after each still answers for a value that matches
 * no case.
 */
#pragma once

#include "model/AppCategory.h"
#include "platform/browser/BrowserTexts.h"
#include "workflow/RecorderState.h"

#include <QString>
#include <algorithm>

// Every text of the recording page and its steps, in one place. Texts that take values are
// functions.
namespace bastovin::setup::texts {

// ---- The page: titles, step bar, toolbar ----
inline QString pageTitle(RecorderStep step)
{
    // The titles name what the page lists, so the first two are plural where stepLabel() is
    // singular.
    switch (step) {
    case RecorderStep::window:
        return QStringLiteral("Windows");
    case RecorderStep::tab:
        return QStringLiteral("Tabs");
    case RecorderStep::options:
        return QStringLiteral("Record");
    }
    return {};
}
inline QString stepLabel(RecorderStep step)
{
    // StepBarItem takes this as its button text and measures its width from it, so a longer word
    // widens the step bar.
    switch (step) {
    case RecorderStep::window:
        return QStringLiteral("Window");
    case RecorderStep::tab:
        return QStringLiteral("Tab");
    case RecorderStep::options:
        return QStringLiteral("Record");
    }
    return {};
}
// The number on a step's disc.
inline QString stepNumber(qsizetype position)
{
    // Positions count from zero among the steps on show: the first reads "1", and Record reads "2"
    // or "3" depending on whether the tab step is there.
    return QString::number(position + 1);
}
inline const QString back = QStringLiteral("Back");
inline const QString refresh = QStringLiteral("Refresh");
inline const QString refreshTip = QStringLiteral("Refresh the window list");

// ---- Window picker ----
inline const QString chooseWindow = QStringLiteral("Choose a window to record");
inline const QString chooseWindowHint = QStringLiteral(
    "Pick any window. Chromium-family browser windows let you choose a tab next; everything else goes "
    "straight to recording.");
inline const QString searchWindows = QStringLiteral("Search windows");
inline const QString noMatches = QStringLiteral("No matches");
// The empty list's headline for a category, said as a person would: "No browser windows found".
inline QString noWindowsFound(AppCategory category)
{
    switch (category) {
    // With no filter there is no kind of window to name, so this case leaves the switch for the
    // general headline below.
    case AppCategory::all:
        break;
    case AppCategory::browsers:
        return QStringLiteral("No browser windows found");
    case AppCategory::media:
        return QStringLiteral("No video or media windows found");
    case AppCategory::meetings:
        return QStringLiteral("No meeting or call windows found");
    case AppCategory::developer:
        return QStringLiteral("No developer tool windows found");
    case AppCategory::productivity:
        return QStringLiteral("No productivity windows found");
    case AppCategory::creative:
        return QStringLiteral("No design or creative windows found");
    case AppCategory::other:
        return QStringLiteral("No other windows found");
    }
    return QStringLiteral("No windows found");
}
inline const QString tryAnotherSearch = QStringLiteral("Try a different search or category.");
inline const QString openAWindow = QStringLiteral(
    "Open a window, then press Refresh. Full-screen windows on other workspaces are listed too.");
inline const QString showAllWindows = QStringLiteral("Show All Windows");
inline QString count(qsizetype n)
{
    // QString::number() ignores the locale and does not group digits: 1200 reads "1200".
    return QString::number(n);
}

// ---- Tab picker ----
inline const QString whichTab = QStringLiteral("Which tab do you want to record?");
inline const QString whichTabHint = QStringLiteral(
    "Pick a tab and Bastovin switches this window to it, then takes you to the recording options.");
inline QString allowControl(browser::BrowserNaming naming)
{
    // Only Chrome is named; any other value gets the general wording, so a naming added later
    // still reads correctly here.
    return naming == browser::BrowserNaming::Chrome ? QStringLiteral("Allow Bastovin to control Chrome")
                                                    : QStringLiteral("Allow Bastovin to control the browser");
}
// The browser answers on its debugging port only when started for it: the card explains how,
// and its first button looks again.
inline const QString lookAgain = QStringLiteral("Refresh");
inline const QString showHelp = QStringLiteral("Show Help");
inline const QString loadingTabs = QStringLiteral("Loading tabs\u2026");
inline QString openTabs(qsizetype n)
{
    // Only 1 takes the singular: 0 gives "0 open tabs", 1 gives "1 open tab".
    return QString::number(n) + QStringLiteral(" open ")
        + (n == 1 ? QStringLiteral("tab") : QStringLiteral("tabs"));
}
// The tab being taken is the one after those done, never past the last.
inline QString capturingTabs(qsizetype done, qsizetype total)
{
    // With 2 of 5 done the third is being taken, and the text reads "Capturing 3 of 5…". Once all
    // 5 are done, done + 1 would be 6, and the minimum keeps it at "5 of 5".
    return QStringLiteral("Capturing ") + QString::number(std::min(done + 1, total)) + QStringLiteral(" of ")
        + QString::number(total) + QStringLiteral("\u2026");
}
inline const QString previewAllTabs = QStringLiteral("Preview all tabs");
inline const QString previewAllTabsTip = QStringLiteral(
    "Briefly flips through your tabs to take a preview of each, then returns to the current one");
inline const QString reloadTabs = QStringLiteral("Reload the tab list");
inline QString previewNote(browser::BrowserNaming naming)
{
    // The parentheses matter: + binds tighter than ?:, so without them the rest of the sentence
    // would join only the second name, and Chrome's note would be the single word "Chrome".
    return (naming == browser::BrowserNaming::Chrome ? QStringLiteral("Chrome")
                                                     : QStringLiteral("The browser"))
        + QStringLiteral(
            " only draws the tab you're looking at, so \u201CPreview all tabs\u201D briefly flips "
            "through them in your window and returns to the current one.");
}
inline const QString useCurrentTab = QStringLiteral("Use current tab");
inline const QString showingNow = QStringLiteral("Showing now");

} // namespace bastovin::setup::texts
