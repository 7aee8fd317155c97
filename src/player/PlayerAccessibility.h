#pragma once

namespace bastovin::playerAccessibility {

// How assistive technology sees the sheet's painted parts: the picture as an animation, the
// timeline as a slider whose value reads the selection. Every painted part calls it; it acts
// once.
void install();

} // namespace bastovin::playerAccessibility
