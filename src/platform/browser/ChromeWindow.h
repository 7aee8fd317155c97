#pragma once

#include "platform/browser/Tab.h"

#include <QHash>
#include <QRect>
#include <QString>
#include <vector>

namespace bastovin::browser {

// One browser window as the browser reports it.
struct ChromeWindow {
    qint64 chromeID = 0; // the browser's own id of the window, not the X window id
    QString activeTitle; // title of the window's active tab
    std::vector<Tab> tabs; // in listing position order
    // The window's outer bounds in root pixels as the browser knows them; empty when unknown.
    QRect bounds;

    friend bool operator==(const ChromeWindow&, const ChromeWindow&) = default;
};

inline size_t qHash(const ChromeWindow& window, size_t seed = 0)
{
    size_t h = qHashMulti(seed, window.chromeID, window.activeTitle, window.bounds.x(), window.bounds.y(),
        window.bounds.width(), window.bounds.height());
    for (const Tab& tab : window.tabs)
        h = qHash(tab, h);
    return h;
}

} // namespace bastovin::browser
