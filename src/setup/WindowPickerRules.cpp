#include "setup/WindowPickerRules.h"

#include "setup/SetupTexts.h"
#include "ui/AppCategoryLook.h"

#include <QCollator>

namespace bastovin::setup {

AppCategory chosenCategory(const QString& raw)
{
    return fromRawValue<AppCategory>(raw).value_or(AppCategory::browsers);
}

QString trimmedSearch(const QString& search)
{
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype first = 0;
    qsizetype last = search.size();
    while (first < last && blank(search.at(first)))
        ++first;
    while (last > first && blank(search.at(last - 1)))
        --last;
    return search.mid(first, last - first);
}

QList<CaptureWindow> filterWindows(const QList<CaptureWindow>& windows, const QString& search)
{
    const QString needle = trimmedSearch(search);
    if (needle.isEmpty())
        return windows;
    QList<CaptureWindow> kept;
    for (const CaptureWindow& window : windows)
        if (window.title.contains(needle, Qt::CaseInsensitive)
            || window.appName.contains(needle, Qt::CaseInsensitive))
            kept.append(window);
    return kept;
}

QString displayTitle(const CaptureWindow& window)
{
    return window.title.isEmpty() ? window.appName : window.title;
}

namespace {

// Insertion sort: each window goes after every one that does not come after it. The order
// treats names that differ only in case as equal but lets the very same name go on to the
// titles, so it is not a strict weak order and the library's sorts may not be given it.
template <typename Before>
QList<CaptureWindow> stableSorted(const QList<CaptureWindow>& windows, const Before& before)
{
    QList<CaptureWindow> sorted;
    sorted.reserve(windows.size());
    for (const CaptureWindow& window : windows) {
        qsizetype at = sorted.size();
        while (at > 0 && before(window, sorted.at(at - 1)))
            --at;
        sorted.insert(at, window);
    }
    return sorted;
}

} // namespace

std::vector<WindowSection> windowSections(
    const QList<CaptureWindow>& windows, const std::function<AppCategory(const CaptureWindow&)>& categoryOf)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto before = [&collator](const CaptureWindow& a, const CaptureWindow& b) {
        // Different names decide alone, even when the collator finds them equal; only the very
        // same name goes on to the titles.
        if (a.appName != b.appName)
            return collator.compare(a.appName, b.appName) < 0;
        return collator.compare(displayTitle(a), displayTitle(b)) < 0;
    };

    std::vector<WindowSection> sections;
    for (const AppCategory category : allCases<AppCategory>()) {
        if (category == AppCategory::all)
            continue; // a filter, never a window's category
        WindowSection section { category, {} };
        for (const CaptureWindow& window : windows)
            if (categoryOf(window) == category)
                section.windows.append(window);
        if (section.windows.isEmpty())
            continue;
        sections.push_back({ category, stableSorted(section.windows, before) });
    }
    return sections;
}

std::vector<CategoryChipEntry> visibleChips(
    AppCategory chosen, const std::function<qsizetype(AppCategory)>& countOf)
{
    std::vector<CategoryChipEntry> chips;
    for (const AppCategory category : allCases<AppCategory>()) {
        const qsizetype count = countOf(category);
        if (category == AppCategory::all || category == chosen || count > 0)
            chips.push_back({ category, count, category == chosen });
    }
    return chips;
}

EmptyState emptyState(AppCategory chosen, const QString& search)
{
    const bool searching = !search.isEmpty();
    EmptyState state;
    if (searching)
        state.headline = texts::noMatches;
    else
        state.headline = texts::noWindowsFound(chosen);
    state.explanation = searching ? texts::tryAnotherSearch : texts::openAWindow;
    state.offersShowAll = chosen != AppCategory::all;
    return state;
}

} // namespace bastovin::setup
