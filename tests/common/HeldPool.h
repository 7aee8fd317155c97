#pragma once

#include "common/Fixtures.h"

#include <QSemaphore>
#include <QThreadPool>
#include <atomic>

namespace bastovin::test {

// Keeps every thread of a pool busy while it lives, so that work that needs a thread of that
// pool waits until it goes. Going, it lets them go and waits for the pool.
class HeldPool {
public:
    explicit HeldPool(QThreadPool& pool)
        : pool_(pool)
        , threads_(pool.maxThreadCount())
    {
        for (int i = 0; i < threads_; ++i)
            pool_.start([this] {
                ++held_;
                release_.acquire();
            });
        holding_ = waitUntil([this] { return held_ == threads_; });
    }
    ~HeldPool()
    {
        release();
        pool_.waitForDone();
    }
    HeldPool(const HeldPool&) = delete;
    HeldPool& operator=(const HeldPool&) = delete;

    // Every thread was taken.
    bool holding() const { return holding_; }
    void release()
    {
        if (!released_)
            release_.release(threads_);
        released_ = true;
    }

private:
    QThreadPool& pool_;
    const int threads_;
    std::atomic<int> held_ { 0 };
    QSemaphore release_;
    bool holding_ = false;
    bool released_ = false;
};

} // namespace bastovin::test
