#pragma once

#include "workflow/RecorderViewModel.h"

#include <functional>

namespace bastovin::setup {

// The recorder's tab operations that the tab step starts: switching the browser window to a
// tab (then on to the record step), and flipping through every tab once to take its preview.
// Each starts the recorder's task and returns at once. Whoever builds the page hands them in
// (RecordingPage::setTabCalls); a call left empty does nothing.
struct TabCalls {
    std::function<void(const RecorderViewModel::Tab& tab)> activateTab;
    std::function<void()> captureTabPreviews;
};

} // namespace bastovin::setup
