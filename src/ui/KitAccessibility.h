#pragma once

namespace bastovin::ui::accessibility {

// Registers how assistive technology sees the painted controls (roles, the level meter's value,
// the spinner's busy state). Every painted control calls it; it acts once.
void install();

} // namespace bastovin::ui::accessibility
