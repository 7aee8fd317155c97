/*
 * Turns a listing whose order shifts with use into windows whose tabs keep their places. Each
 * target id gets a rising number when first seen, and arrange() sorts a window's tabs by it while
 * taking the active tab from the listing order. The result is also kept, so that targetAt() can
 * resolve a position against the arrangement the caller last received.
 */
#include "platform/browser/TabOrder.h"

#include <QSet>
#include <algorithm>

namespace bastovin::browser {

std::vector<ListedWindow> TabOrder::arrange(const std::vector<PageInWindow>& pages)
{
    // Tabs that closed are forgotten, so the table stays as big as the browser.
    QSet<QString> present;
    for (const PageInWindow& page : pages)
        present.insert(page.targetId);
    // erase() already returns the next entry, hence no increment in the loop head. A target that
    // vanishes and returns gets a new number and moves to the end.
    for (auto it = firstSeen_.begin(); it != firstSeen_.end();)
        it = present.contains(it.key()) ? std::next(it) : firstSeen_.erase(it);

    struct Placed {
        quint64 seen;
        ListedTab tab;
    };
    struct Window {
        ListedWindow listed;
        QString activeTarget;
        std::vector<Placed> tabs;
    };
    std::vector<Window> windows;
    for (const PageInWindow& page : pages) {
        if (!firstSeen_.contains(page.targetId))
            firstSeen_.insert(page.targetId, next_++);
        auto window = std::find_if(windows.begin(), windows.end(),
            [&](const Window& w) { return w.listed.windowId == page.windowId; });
        if (window == windows.end()) {
            // The first page met for a window is recorded as its active one; later pages only add
            // tabs. The iterator is taken anew because push_back may have moved the vector.
            windows.push_back({ { page.windowId, page.bounds, 0, {} }, page.targetId, {} });
            window = std::prev(windows.end());
        }
        window->tabs.push_back({ firstSeen_.value(page.targetId), { page.targetId, page.title, page.url } });
    }

    std::vector<ListedWindow> arranged;
    arranged.reserve(windows.size());
    for (Window& w : windows) {
        std::stable_sort(
            w.tabs.begin(), w.tabs.end(), [](const Placed& a, const Placed& b) { return a.seen < b.seen; });
        for (Placed& placed : w.tabs) {
            // The size before the push is the index this tab is about to get. If A and B were seen
            // in that order and the listing is now B, A, the tabs stay A, B and activeTab becomes
            // 1.
            if (placed.tab.targetId == w.activeTarget)
                w.listed.activeTab = qsizetype(w.listed.tabs.size());
            w.listed.tabs.push_back(std::move(placed.tab));
        }
        arranged.push_back(std::move(w.listed));
    }
    last_ = arranged;
    return arranged;
}

QString TabOrder::targetAt(qint64 windowId, qint64 position) const
{
    for (const ListedWindow& window : last_)
        if (window.windowId == windowId && position >= 1 && position <= qint64(window.tabs.size()))
            return window.tabs[size_t(position - 1)].targetId;
    return {};
}

} // namespace bastovin::browser
