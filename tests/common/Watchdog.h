#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace bastovin::test {

// Makes a test that would hang fail instead: a wait on the main thread that can end only when
// the event loop comes back (a frozen loop never does) is announced with `expect`; when it has
// not ended (with `met` or the next `expect`) within the limit, the watchdog says what was
// awaited and ends the test program with a failure.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit);
    ~Watchdog();

    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void expect(std::string what);
    void met();

private:
    void watch();

    const std::chrono::seconds limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::string> awaited_;
    std::chrono::steady_clock::time_point deadline_;
    bool ending_ = false;
    std::thread thread_;
};

} // namespace bastovin::test
