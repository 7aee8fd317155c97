#pragma once

#include <QWidget>
#include <functional>

namespace bastovin::ui {

// Runs `work` on a later event-loop pass of its own (see postAfterTimers) once `widget` has
// first been painted: work that can wait, kept out of the passes around a window's first
// paint. Dropped when the widget goes first.
void afterFirstPaint(QWidget* widget, std::function<void()> work);

} // namespace bastovin::ui
