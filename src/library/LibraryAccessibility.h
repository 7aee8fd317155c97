#pragma once

namespace bastovin::library::accessibility {

// Registers how assistive technology sees the library's painted controls: the storage card as
// text, each recording's row as a list item with its Play and selection actions and its three
// small buttons as buttons. Every painted control of the library calls it; it acts once.
void install();

} // namespace bastovin::library::accessibility
