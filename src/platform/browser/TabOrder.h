#pragma once

#include "platform/browser/TabRecords.h"

#include <QHash>
#include <QRect>
#include <QString>
#include <vector>

namespace bastovin::browser {

// One page of the browser's listing and the window it is in.
struct PageInWindow {
    QString targetId;
    QString title;
    QString url;
    qint64 windowId = 0;
    QRect bounds;
};

// Places the tabs of one browser run. The debugging endpoint tells no tab-strip position: it
// lists pages most recently used first, so its order changes with every switch. A tab therefore
// keeps the place at which this program first saw it for as long as it lives; positions are
// listing positions, stable across switches, not the browser's own strip positions.
class TabOrder {
public:
    // Groups a listing (in the browser's order) into windows: windows in order of first
    // appearance (most recently used first), each window's active tab the first of its pages
    // in the listing, its tabs in first-seen order.
    std::vector<ListedWindow> arrange(const std::vector<PageInWindow>& pages);

    // The target at a window's position (from 1) in the last arrangement; empty when none.
    QString targetAt(qint64 windowId, qint64 position) const;

private:
    QHash<QString, quint64> firstSeen_;
    quint64 next_ = 0;
    std::vector<ListedWindow> last_;
};

} // namespace bastovin::browser
