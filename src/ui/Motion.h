#pragma once

#include <QEasingCurve>

namespace bastovin::ui {

// A critically or under-damped spring, as the screens describe their motion: `response` is
// the period of the undamped oscillation in seconds, `damping` the damping fraction (1: no
// overshoot). It starts at rest.
struct Spring {
    double response = 0.5;
    double damping = 1.0;
};

// An ease-out of a fixed duration (the common curve that starts fast and settles softly).
struct EaseOut {
    int milliseconds = 250;
};

namespace motion {

// The motions the screens use.
inline constexpr Spring standard { 0.5, 1.0 }; // notices, the record bar, anything unnamed
inline constexpr Spring pager { 0.42, 1.0 }; // the step pager's slide
inline constexpr Spring stepBar { 0.3, 1.0 };
inline constexpr Spring chipHover { 0.15, 1.0 };
inline constexpr Spring bouncy { 0.5, 0.85 }; // chips' choice, options that come and go
inline constexpr Spring quickTab { 0.2, 0.85 }; // switching option tabs
inline constexpr EaseOut hover { 140 }; // cards
inline constexpr EaseOut press { 100 }; // the record button
inline constexpr EaseOut rowHover { 100 }; // small row buttons
inline constexpr EaseOut pulse { 1200 }; // the status dot's halo, repeated
inline constexpr EaseOut toggle { 150 }; // a switch's knob

// The single switch for all motion. Off, every animated value takes its end value at once
// (in the same call), so tests and screenshots are exact. On by default; the environment
// variable BASTOVIN_NO_MOTION=1 starts with it off.
void setEnabled(bool enabled);
bool enabled();

// The spring's progress from 0 towards 1 after `seconds`.
double springProgress(Spring spring, double seconds);
// How long the spring takes to stay within 0.1 % of its end.
int settleMilliseconds(Spring spring);

// The ease-out curve: a cubic Bézier through (0, 0), (0.58, 1).
QEasingCurve easeOutCurve();

} // namespace motion

} // namespace bastovin::ui
