/*
 * A thread started with the object sleeps until done() is called or the limit passes; only in the
 * second case does it set rescued_ and open the FIFO for writing. The mutex guards both flags, and
 * the destructor calls done() before joining, or the join would not return.
 */
#include "common/FifoRescue.h"

#include <fcntl.h>
#include <unistd.h>

namespace bastovin::test {

FifoRescue::FifoRescue(std::string fifo, std::chrono::seconds limit)
    : fifo_(std::move(fifo))
    , thread_([this, limit] { watch(limit); })
{
}

FifoRescue::~FifoRescue()
{
    done();
    thread_.join();
}

void FifoRescue::done()
{
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    changed_.notify_all();
}

bool FifoRescue::rescued() const
{
    std::lock_guard lock(mutex_);
    return rescued_;
}

void FifoRescue::watch(std::chrono::seconds limit)
{
    std::unique_lock lock(mutex_);
    if (changed_.wait_for(lock, limit, [this] { return done_; }))
        return;
    rescued_ = true;
    do {
        // A writer that comes and goes lets a waiting open for reading return.
        const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
        // With no reader at the FIFO the non-blocking open fails at once, and the loop just tries
        // again.
        if (fd >= 0)
            ::close(fd);
    } while (!changed_.wait_for(lock, std::chrono::milliseconds(500), [this] { return done_; }));
}

} // namespace bastovin::test
