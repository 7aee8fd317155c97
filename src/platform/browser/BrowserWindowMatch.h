#pragma once

#include "model/CaptureWindow.h"
#include "platform/browser/ChromeWindow.h"

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

namespace bastovin::browser {

// Whether a title the window manager shows belongs to a window whose active tab has this
// title: the same text, or the tab's title, " - ", and the browser's name ("Chromium ...",
// "Google Chrome ..."), perhaps followed by " - " and a profile name.
bool titleMatches(const QString& windowTitle, const QString& activeTitle);

// Which of the browser's windows the chosen X window is. The X server and the browser share no
// identifier, so:
//  1. by frame: the one browser window whose bounds lie within a few pixels of the window's
//     frame on every edge;
//  2. else by title and stacking order (`order`: window id -> position, front first):
//     among the application's windows in `windows` sorted front to back (unknown positions
//     last, ties in list order), the k-th window with the chosen window's exact title is the
//     k-th browser window whose active tab title matches (titleMatches);
//  3. else, when the application has exactly as many windows as the browser, the browser
//     window at the chosen window's place in that order;
//  4. else the first browser window whose active tab title matches; else none.
std::optional<ChromeWindow> matchChromeWindow(const std::vector<ChromeWindow>& browserWindows,
    const CaptureWindow& captured, const std::vector<CaptureWindow>& windows,
    const QHash<quint32, int>& order);

// How far a browser's idea of its window's edges may be from the X frame's.
inline constexpr int kFrameTolerance = 8;

} // namespace bastovin::browser
