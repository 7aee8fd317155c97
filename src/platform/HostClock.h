#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace bastovin {

// The one time line of a recording: CLOCK_MONOTONIC in nanoseconds. Frame, sound, click and
// key times are all on it; X server and sound server times are converted, never used raw.
namespace hostclock {

inline std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline double seconds(std::int64_t ns)
{
    return static_cast<double>(ns) / 1e9;
}
inline std::int64_t fromSeconds(double s)
{
    return static_cast<std::int64_t>(s * 1e9);
}

} // namespace hostclock

// A clock that tests can replace.
using ClockNs = std::function<std::int64_t()>;

} // namespace bastovin
