#pragma once

namespace bastovin::setup {

// Registers how assistive technology sees the crop screens' painted parts: the crop box as a
// canvas (its description is the box's size), the editor's picture, the selector's bar as a
// tool bar. Each of them calls it; it acts once.
void installCropAccessibility();

} // namespace bastovin::setup
