/*
 * Sleeps on a QCoro timer in whole milliseconds; the cast drops any remaining fraction.
 */
#include "workflow/Clock.h"

#include <qcoro/qcorotimer.h>

namespace bastovin {

QCoro::Task<> SteadyClock::sleep(Duration duration)
{
    co_await QCoro::sleepFor(std::chrono::duration_cast<std::chrono::milliseconds>(duration));
}

} // namespace bastovin
