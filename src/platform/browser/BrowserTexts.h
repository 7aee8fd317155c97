#pragma once

#include <QString>

namespace bastovin::browser {

// How a text names the browser: Chrome's own name only for Google Chrome, "the browser" for
// every other member of the family.
enum class BrowserNaming { Generic, Chrome };

// The texts of the browser-tab features.
enum class BrowserText {
    NotAuthorized,
    NotRunning,
    UnmatchedWindow, // the recorder could not tell which browser window the chosen window is
    TimedOut,
    UnknownError,
    TabNotFound, // a switch named a tab the last listing did not have
    Untitled,
    NotAuthorizedHelp, // how to let the program talk to the browser
};

QString browserText(BrowserText text, BrowserNaming naming = BrowserNaming::Generic);

} // namespace bastovin::browser
