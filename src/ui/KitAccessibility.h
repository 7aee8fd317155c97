#pragma once

#include <QAccessible>

namespace bastovin::ui::accessibility {

// Registers how assistive technology sees the painted controls (roles, the level meter's value,
// the spinner's busy state). Every painted control calls it; it acts once.
void install();

// Registers a screen's own factory with assistive technology the first time it is asked for;
// later calls do nothing.
void installFactoryOnce(QAccessible::InterfaceFactory factory);

} // namespace bastovin::ui::accessibility
