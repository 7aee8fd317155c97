#pragma once

#include "model/AppCategory.h"
#include "model/CaptureWindow.h"

#include <QList>
#include <QString>
#include <functional>
#include <vector>

// What the window picker shows, worked out from the recorder's list, the chosen category and the
// search text. No widgets here, so every rule can be checked on its own.
namespace bastovin::setup {

// The category a stored "windowCategory" names; anything that names none counts as browsers.
AppCategory chosenCategory(const QString& raw);

// The search text without spaces and tabs at either end (line breaks stay: they are typed
// text, not padding).
QString trimmedSearch(const QString& search);

// The windows whose title or application name contains the trimmed search, ignoring case; all
// of them when the trimmed search is empty. The order is kept.
QList<CaptureWindow> filterWindows(const QList<CaptureWindow>& windows, const QString& search);

// One section of the picker: the windows of one category.
struct WindowSection {
    AppCategory category = AppCategory::other;
    QList<CaptureWindow> windows;
};

// The windows grouped by category, the sections in the categories' own order and only those
// with windows. Within a section: by application name ignoring case, then by title; windows
// the order cannot tell apart (names that differ only in case) keep their list order.
std::vector<WindowSection> windowSections(
    const QList<CaptureWindow>& windows, const std::function<AppCategory(const CaptureWindow&)>& categoryOf);

// One chip of the strip.
struct CategoryChipEntry {
    AppCategory category = AppCategory::all;
    qsizetype count = 0;
    bool selected = false;

    friend bool operator==(const CategoryChipEntry&, const CategoryChipEntry&) = default;
};

// The chips in the categories' order: All and the chosen one always, any other only when it
// has windows. Counts come from `countOf` (the whole list, whatever the search).
std::vector<CategoryChipEntry> visibleChips(
    AppCategory chosen, const std::function<qsizetype(AppCategory)>& countOf);

// What the picker says when it has nothing to show.
struct EmptyState {
    QString headline;
    QString explanation;
    bool offersShowAll = false; // the "Show All Windows" button
};

// `search` as typed: any text at all, blanks included, means the search found nothing.
EmptyState emptyState(AppCategory chosen, const QString& search);

} // namespace bastovin::setup
