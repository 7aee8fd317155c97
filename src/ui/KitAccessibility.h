#pragma once

#include <QAccessible>

class QAbstractButton;

namespace bastovin::ui::accessibility {

// Registers how assistive technology sees the painted controls (roles, the level meter's value,
// the spinner's busy state). Every painted control calls it; it acts once.
void install();

// A push or tool button given a menu after it was made: assistive technology sees the menu's
// choices as the button's children from now on (by default they are out of its reach).
void menuGiven(QAbstractButton* button);

// Registers a screen's own factory with assistive technology the first time it is asked for;
// later calls do nothing.
void installFactoryOnce(QAccessible::InterfaceFactory factory);

} // namespace bastovin::ui::accessibility
