#pragma once

#include "model/Choice.h"

namespace bastovin::shell {

// The main window's pages, in sidebar order. Other screens set the model's selection to
// `windows` to send the user back to the window picker.
enum class SidebarItem { windows, recordings, settings };

} // namespace bastovin::shell

namespace bastovin {

template <> struct ChoiceCases<shell::SidebarItem> {
    static constexpr std::array<std::pair<shell::SidebarItem, std::string_view>, 3> cases { {
        { shell::SidebarItem::windows, "windows" },
        { shell::SidebarItem::recordings, "recordings" },
        { shell::SidebarItem::settings, "settings" },
    } };
};

} // namespace bastovin
