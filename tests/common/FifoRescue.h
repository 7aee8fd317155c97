#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace bastovin::test {

// Makes a test whose code might wait on opening a FIFO fail instead of hanging: unless `done` is
// called within the limit, it opens the FIFO's other end (again every half second, for every
// open that waits) until it is. `rescued` then says the code waited.
class FifoRescue {
public:
    FifoRescue(std::string fifo, std::chrono::seconds limit);
    ~FifoRescue();

    FifoRescue(const FifoRescue&) = delete;
    FifoRescue& operator=(const FifoRescue&) = delete;

    // The code under test has returned; the rescuer ends.
    void done();
    bool rescued() const;

private:
    void watch(std::chrono::seconds limit);

    const std::string fifo_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    bool rescued_ = false;
    std::thread thread_;
};

} // namespace bastovin::test
