#pragma once

#include "workflow/RecorderState.h"

namespace bastovin::setup {

// Which of its four faces the tab step's middle shows.
enum class TabArea {
    permission, // the browser does not let us in: how to allow it
    unavailable, // the reason the tabs can't be shown
    loading, // the first listing is under way
    tabs, // the tab bar, the cards and the note
};

// Tabs shown stay shown while a reload runs; a refusal or a failure replaces them.
inline TabArea tabAreaFor(const TabsState& state, bool hasTabs)
{
    switch (state.kind) {
    case TabsState::Kind::needsPermission:
        return TabArea::permission;
    case TabsState::Kind::unavailable:
        return TabArea::unavailable;
    case TabsState::Kind::idle:
    case TabsState::Kind::loading:
        break;
    }
    return hasTabs ? TabArea::tabs : TabArea::loading;
}

} // namespace bastovin::setup
