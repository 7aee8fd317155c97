#pragma once

#include "platform/browser/BrowserLocator.h"

namespace bastovin::browser {

// The Linux meaning of the permission to control the browser: a Chromium-family browser runs
// and offers a debugging endpoint (the same finding the tab listing makes). Reads process
// files only; never talks to a browser.
bool automationAllowed(const BrowserLocator& locator = BrowserLocator());

} // namespace bastovin::browser
