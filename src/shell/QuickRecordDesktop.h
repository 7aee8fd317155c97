#pragma once

#include <atomic>
#include <future>
#include <memory>

namespace bastovin::x11 {
class Connection;
}

namespace bastovin::shell {

// The quick-record bar's way to the X server: one connection for the process, opened (with the
// atoms the bar asks for) on a thread of its own when the bar's controller is made, so that
// showing the bar opens no connection on the main thread. Whether a compositing manager runs is
// read there too, and read again after each use for the next one.
class QuickRecordDesktop {
public:
    static QuickRecordDesktop& shared();

    // Starts opening the connection, when it has not been started yet.
    void prepare();
    // The connection; none without an X server. Waits for the opening when it is still under
    // way (only when the bar shows within moments of the start).
    x11::Connection* connection();
    // Whether a compositing manager ran when last read; the next read starts off the main thread.
    bool composited();

private:
    QuickRecordDesktop() = default;

    std::once_flag started_;
    std::shared_future<std::shared_ptr<x11::Connection>> connection_;
    std::shared_ptr<std::atomic<bool>> composited_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace bastovin::shell
