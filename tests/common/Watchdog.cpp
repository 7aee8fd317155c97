/*
 * Runs a thread that sleeps until something is awaited, then until its deadline. The main thread
 * changes the shared state under the mutex and notifies, so the thread looks at it afresh.
 */
#include "common/Watchdog.h"

#include <cstdio>
#include <cstdlib>

namespace bastovin::test {

Watchdog::Watchdog(std::chrono::seconds limit)
    : limit_(limit)
    , thread_([this] { watch(); })
{
}

Watchdog::~Watchdog()
{
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void Watchdog::expect(std::string what)
{
    {
        std::lock_guard lock(mutex_);
        awaited_ = std::move(what);
        deadline_ = std::chrono::steady_clock::now() + limit_;
    }
    changed_.notify_all();
}

void Watchdog::met()
{
    {
        std::lock_guard lock(mutex_);
        awaited_.reset();
    }
    changed_.notify_all();
}

void Watchdog::watch()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (ending_)
            return;
        if (!awaited_) {
            changed_.wait(lock);
            continue;
        }
        // The awaited thing may have been met or replaced just as the wait timed out, so state and
        // deadline are checked again under the lock.
        if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout && awaited_ && !ending_
            && std::chrono::steady_clock::now() >= deadline_) {
            std::fprintf(stderr, "FAILED: the main thread stopped answering: %s did not happen within %lld s\n",
                awaited_->c_str(), static_cast<long long>(limit_.count()));
            std::fflush(stderr);
            // Leaves without running destructors or exit handlers, which might wait for the frozen
            // main thread.
            std::_Exit(1);
        }
    }
}

} // namespace bastovin::test
