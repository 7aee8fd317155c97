#pragma once

#include "model/Geometry.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace bastovin::capture {

// Looks at the recorded window once per interval, on a thread of its own, and tells when it
// moved or was resized, minimised or closed. Closed and minimised end the watch; each is told
// at most once.
class WindowWatch {
public:
    // What one look found: nothing when the window no longer exists.
    struct Look {
        RectD bounds;
        bool onScreen = false;
    };

    struct Desktop {
        std::function<std::optional<Look>()> look;
        std::function<std::vector<SizeD>()> screens;
    };

    enum class Event { closed, minimized };

    struct Handlers {
        // Whether to go on; false ends the watch quietly (its owner is stopping or gone).
        std::function<bool()> keepGoing;
        std::function<void(const RectD&)> frame; // every pass that found the window
        std::function<void(Event)> event;
        // The size the stream was made for; a change of more than one point is a resize.
        std::function<SizeD()> streamSize;
        std::function<void(const SizeD&)> resize;
    };

    // Runs until stopped, or until it saw the window closed or minimised. `desktop` is called
    // on the watch thread only.
    WindowWatch(Desktop desktop, Handlers handlers, std::chrono::milliseconds interval);
    ~WindowWatch(); // stops and waits, unless called on the watch's own thread

    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    // Ends the watch at once, also in the middle of its sleep.
    void stop();

private:
    struct State;
    static void run(std::stop_token stop, const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
    std::jthread thread_;
};

} // namespace bastovin::capture
