#pragma once

#include <chrono>
#include <memory>
#include <qcoro/qcorotask.h>

namespace bastovin {

// The recorder's time: elapsed recording time, pauses, the age of the last window listing and
// the waits inside step sequences. Monotonic, so a change of the wall clock moves none of it.
// Tests hand in a clock they advance by hand.
class IClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;

    virtual ~IClock() = default;

    virtual TimePoint now() const = 0;
    // Resumes the awaiting coroutine on the main thread after `duration`. Always resumes, also
    // when the caller's object has gone meanwhile: callers re-check their object afterwards.
    virtual QCoro::Task<> sleep(Duration duration) = 0;
};

// std::chrono::steady_clock, with sleeps on a timer of the main thread.
class SteadyClock final : public IClock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    QCoro::Task<> sleep(Duration duration) override;
};

// Seconds between two instants, as the model's Double fields hold them.
inline double secondsBetween(IClock::TimePoint from, IClock::TimePoint to)
{
    return std::chrono::duration<double>(to - from).count();
}

} // namespace bastovin
