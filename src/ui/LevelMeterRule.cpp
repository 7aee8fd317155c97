/*
 * Stateless arithmetic for a row of bars: colour, lit or dark, and percentage come from the
 * arguments alone, and the count of lit bars repeats the single-bar test.
 */
#include "ui/LevelMeterRule.h"

#include <cmath>
#include <limits>

namespace bastovin::ui::levelmeter {

BarColor barColor(int index, int count)
{
    if (count <= 0)
        return BarColor::green;
    const double place = double(index) / double(count);
    if (place < 0.65)
        return BarColor::green;
    if (place < 0.85)
        return BarColor::yellow;
    return BarColor::red;
}

bool isLit(double level, int index, int count)
{
    if (count <= 0 || index < 0 || index >= count)
        return false;
    return level >= (double(index) + 0.5) / double(count);
}

int litCount(double level, int count)
{
    int lit = 0;
    // Midpoints rise with the index, so counting stops at the first dark bar: at 0.5 with 24 bars,
    // bar 11 (11.5 / 24) is lit and bar 12 is not, giving 12.
    while (lit < count && isLit(level, lit, count))
        ++lit;
    return lit;
}

int percentOf(double level)
{
    if (!std::isfinite(level))
        return 0;
    const double percent = std::trunc(level * 100.0);
    // Limited before the cast, because converting a double outside int's range is undefined.
    if (percent >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (percent <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(percent);
}

} // namespace bastovin::ui::levelmeter
