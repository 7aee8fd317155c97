#pragma once

#include "ui/Motion.h"

class QWidget;

namespace bastovin::ui::reveal {

// Shows or hides a widget in its layout by growing or shrinking its height together with a
// fade, so what follows it slides along. When hidden it ends hidden (not only zero high); when
// shown it ends with no height limit and no effect left on it. A later call takes over from
// wherever the earlier one had got to, so quick toggles end in the last state asked for. With
// motion off it is shown or hidden at once.
void setShown(QWidget* widget, bool shown, Spring spring = motion::standard);

// The state the widget is in or on its way to.
bool isShown(const QWidget* widget);

} // namespace bastovin::ui::reveal
