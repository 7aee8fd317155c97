#pragma once

#include "platform/browser/ChromeWindow.h"

#include <QRect>
#include <QString>
#include <vector>

namespace bastovin::browser {

// One tab of a grouped listing.
struct ListedTab {
    QString targetId;
    QString title;
    QString url;
};

// One window of a grouped listing, its tabs in position order (position = index + 1).
struct ListedWindow {
    qint64 windowId = 0;
    QRect bounds;
    qsizetype activeTab = 0; // index into `tabs` of the active tab
    std::vector<ListedTab> tabs;
};

// Every control character (C0, DEL, C1) replaced by a space: a page chooses its own title, and
// what we show of it is one line of text.
QString withoutControlCharacters(const QString& text);

// A target id the browser may be asked about: 1 to 128 of A-Z a-z 0-9 _ -.
bool isValidTargetId(const QString& targetId);

// The windows of a grouped listing as the recorder sees them: tab ids "<window>-<position>",
// positions from 1, the active tab's title as the window's; titles and URLs lose their control
// characters, a target id that is not valid is left out, and bounds off any screen (beyond
// 2^20 pixels) count as unknown.
std::vector<ChromeWindow> chromeWindows(const std::vector<ListedWindow>& windows);

} // namespace bastovin::browser
