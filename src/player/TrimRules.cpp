/*
 * Does the arithmetic of the trim timeline: seconds to text, seconds to pixels and back, and the
 * limits on the selection's ends. The functions keep no state and work from their arguments alone.
 * Where an end is moved, the minimum distance to the other end is applied last, so it beats the
 * bounds 0 and duration.
 */
#include "player/TrimRules.h"

#include <algorithm>
#include <cmath>

namespace bastovin::trim {

QString formatTime(double seconds)
{
    // The negated comparison also catches not-a-number. Infinity becomes 1e9, which keeps the
    // conversion to an integer below in range.
    if (!(seconds >= 0) || !std::isfinite(seconds))
        seconds = std::isinf(seconds) && seconds > 0 ? 1e9 : 0;
    // Rounded to the tenth shown before splitting, so 59.96 s carries into the minute
    // ("1:00.0") instead of showing "0:60.0".
    const double tenths = std::round(std::min(seconds, 1e9) * 10);
    const long long minutes = (long long)(tenths / 600);
    const double rest = (tenths - double(minutes) * 600) / 10;
    return QString::asprintf("%lld:%04.1f", minutes, rest);
}

double startAtPlayhead(double playhead, double end)
{
    // With the end at 5, a playhead at 4.9 gives 4.7.
    return std::min(playhead, end - kMinimumSelection);
}

double endAtPlayhead(double playhead, double start)
{
    return std::max(playhead, start + kMinimumSelection);
}

namespace {

double dragged(double base, double dx, double width, double duration)
{
    // A strip without width has no scale, so the handle stays put.
    return width > 0 ? base + dx / width * duration : base;
}

} // namespace

double draggedStart(double base, double dx, double width, double duration, double end)
{
    // Base 2 dragged 50 px on a 200 px strip of 10 s gives 4.5; an end at 4 holds it to 3.7.
    return std::min(std::max(dragged(base, dx, width, duration), 0.0), end - kMinimumSelection);
}

double draggedEnd(double base, double dx, double width, double duration, double start)
{
    return std::max(std::min(dragged(base, dx, width, duration), duration), start + kMinimumSelection);
}

double xForTime(double t, double duration, double width)
{
    return t / std::max(duration, kDurationFloor) * width;
}

double scrubTime(double x, double width, double duration)
{
    if (width <= 0)
        return 0;
    return std::clamp(x / width, 0.0, 1.0) * duration;
}

TimelineGeometry timelineGeometry(double start, double end, double playhead, double duration, double width)
{
    TimelineGeometry g;
    g.startX = xForTime(start, duration, width);
    g.endX = xForTime(end, duration, width);
    g.leftDimWidth = std::max(g.startX, 0.0);
    g.rightDimWidth = std::max(width - g.endX, 0.0);
    g.frameWidth = std::max(g.endX - g.startX, double(kHandleWidth));
    // One pixel back centres the 2 px line on its time.
    g.playheadX = xForTime(std::clamp(playhead, 0.0, std::max(duration, 0.0)), duration, width) - 1;
    return g;
}

} // namespace bastovin::trim
