#pragma once

#include <QString>

namespace bastovin::trim {

// The shortest selection the editor allows, in seconds; it wins over the recording's bounds.
inline constexpr double kMinimumSelection = 0.3;
// What a recording of no known length counts as, so positions stay finite.
inline constexpr double kDurationFloor = 0.001;
inline constexpr int kHandleWidth = 14;
inline constexpr int kTimelineHeight = 56;
// The handles and the playhead stand out this far above and below the strip.
inline constexpr int kOverhang = 4;

// "m:ss.s" with minutes unbounded: 7 → "0:07.0", 65.4 → "1:05.4", 3725.5 → "62:05.5". Negative
// or not a number counts as 0.
QString formatTime(double seconds);

// "Set at playhead" for each end: never closer than the minimum to the other end.
double startAtPlayhead(double playhead, double end);
double endAtPlayhead(double playhead, double start);

// A handle dragged `dx` pixels from where it was (`base`) on a timeline `width` wide.
double draggedStart(double base, double dx, double width, double duration, double end);
double draggedEnd(double base, double dx, double width, double duration, double start);

// Where time `t` sits on a timeline `width` wide, and the time under `x` (scrubbing).
double xForTime(double t, double duration, double width);
double scrubTime(double x, double width, double duration);

// The timeline's layers across a strip `width` wide.
struct TimelineGeometry {
    double startX = 0;
    double endX = 0;
    double leftDimWidth = 0;
    double rightDimWidth = 0;
    double frameWidth = 0; // the selection's frame: never narrower than a handle
    double playheadX = 0; // the playhead's left edge (it is 2 px wide)
};
TimelineGeometry timelineGeometry(double start, double end, double playhead, double duration, double width);

} // namespace bastovin::trim
