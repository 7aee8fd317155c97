/*
 * Pairs a captured X window with one of the browser's own windows through a chain of ever weaker
 * comparisons, each tried only when those before it gave no answer. It works purely on the lists
 * passed in, and the positional steps count on the browser's list being in front-to-back order.
 * The result is a copy, so it does not depend on those lists afterwards.
 */
#include "platform/browser/BrowserWindowMatch.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace bastovin::browser {
namespace {

bool frameMatches(const QRect& bounds, const RectD& frame)
{
    if (bounds.isEmpty() || frame.isEmpty())
        return false;
    const RectD f = frame.standardized();
    auto near = [](double a, double b) { return std::abs(a - b) <= kFrameTolerance; };
    // The far edges are computed from position plus size, because QRect's right() and bottom() lie
    // one pixel short of that. With a tolerance of 8, left edges at 100 and 108 match, but 100 and
    // 109 do not.
    return near(bounds.x(), f.x) && near(bounds.y(), f.y) && near(bounds.x() + bounds.width(), f.x + f.w)
        && near(bounds.y() + bounds.height(), f.y + f.h);
}

template <typename List, typename Item> std::optional<size_t> positionOf(const List& list, const Item& item)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].id == item.id)
            return i;
    return std::nullopt;
}

} // namespace

bool titleMatches(const QString& windowTitle, const QString& activeTitle)
{
    if (windowTitle == activeTitle)
        return true;
    const QString separator = QStringLiteral(" - ");
    if (!windowTitle.startsWith(activeTitle + separator))
        return false;
    // The browser's name comes right after the tab's title; a profile name may follow it.
    const QString rest = windowTitle.mid(activeTitle.size() + separator.size());
    // Only the part directly after the tab's title counts. For the tab "Docs", the title "Docs -
    // Notes - Chromium" yields "Notes" and is rejected, as it belongs to a tab named "Docs -
    // Notes".
    const QString browser = rest.section(separator, 0, 0);
    return browser.startsWith(QLatin1String("Chromium"))
        || browser.startsWith(QLatin1String("Google Chrome"));
}

std::optional<ChromeWindow> matchChromeWindow(const std::vector<ChromeWindow>& browserWindows,
    const CaptureWindow& captured, const std::vector<CaptureWindow>& windows,
    const QHash<quint32, int>& order)
{
    std::vector<const ChromeWindow*> byFrame;
    for (const ChromeWindow& w : browserWindows)
        if (frameMatches(w.bounds, captured.frame))
            byFrame.push_back(&w);
    // Several windows can share one frame, for example when maximized, so more than one hit
    // decides nothing.
    if (byFrame.size() == 1)
        return *byFrame.front();

    std::vector<CaptureWindow> sameApplication;
    std::copy_if(windows.begin(), windows.end(), std::back_inserter(sameApplication),
        [&](const CaptureWindow& w) { return w.bundleID == captured.bundleID; });
    std::stable_sort(sameApplication.begin(), sameApplication.end(), [&](const auto& a, const auto& b) {
        return order.value(a.id, INT_MAX) < order.value(b.id, INT_MAX);
    });
    // Filtering after the sort keeps the front-to-back order, which the position below relies on.
    std::vector<CaptureWindow> sameTitle;
    std::copy_if(sameApplication.begin(), sameApplication.end(), std::back_inserter(sameTitle),
        [&](const CaptureWindow& w) { return w.title == captured.title; });
    std::vector<ChromeWindow> titled;
    std::copy_if(browserWindows.begin(), browserWindows.end(), std::back_inserter(titled),
        [&](const ChromeWindow& w) { return titleMatches(captured.title, w.activeTitle); });

    // If the captured window is second among those with its title, k is 1 and at least two browser
    // windows must match. A window absent from the list has no position, so this step and the next
    // are both passed over.
    if (const auto k = positionOf(sameTitle, captured); k && titled.size() > *k)
        return titled[*k];
    if (const auto i = positionOf(sameApplication, captured);
        i && sameApplication.size() == browserWindows.size())
        return browserWindows[*i];
    if (!titled.empty())
        return titled.front();
    return std::nullopt;
}

} // namespace bastovin::browser
