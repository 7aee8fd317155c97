/*
 * Polls a window on a background thread and turns what it sees into handler calls. Each pass
 * sleeps first, then asks whether to go on, looks, and reports position, minimising and size in
 * that order. Handlers run on that thread with no lock held.
 */
#include "engine/WindowWatch.h"

#include "engine/CaptureRules.h"

#include <cmath>

namespace bastovin::capture {

// The mutex guards no data; the condition variable needs it to wait. The other fields are set
// before the thread starts.
struct WindowWatch::State {
    Desktop desktop;
    Handlers handlers;
    std::chrono::milliseconds interval;
    std::mutex mutex;
    std::condition_variable_any wake;
};

WindowWatch::WindowWatch(Desktop desktop, Handlers handlers, std::chrono::milliseconds interval)
    : state_(std::make_shared<State>())
{
    state_->desktop = std::move(desktop);
    state_->handlers = std::move(handlers);
    state_->interval = interval;
    // The thread shares the state, so a handler may drop the watch without pulling it away.
    thread_ = std::jthread([state = state_](std::stop_token stop) { run(stop, state); });
}

WindowWatch::~WindowWatch()
{
    stop();
    // A thread cannot join itself, which the jthread's destructor would otherwise try.
    if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id())
        thread_.detach();
}

// Called from a handler, it only asks; the current pass still runs to its end.
void WindowWatch::stop()
{
    thread_.request_stop();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

void WindowWatch::run(std::stop_token stop, const std::shared_ptr<State>& state)
{
    const Handlers& h = state->handlers;
    bool wasOff = false;
    for (;;) {
        {
            std::unique_lock lock(state->mutex);
            // Returns early only when a stop is asked for.
            state->wake.wait_for(lock, stop, state->interval, [] { return false; });
        }
        if (stop.stop_requested() || !h.keepGoing())
            return;

        const std::optional<Look> look = state->desktop.look();
        if (!look) {
            h.event(Event::closed);
            return;
        }
        h.frame(look->bounds);
        const auto screens = state->desktop.screens();
        // Two passes off screen in a row mean minimised; one back on screen starts the count
        // again.
        if (!look->onScreen && !isScreenSized(look->bounds, screens)) {
            if (wasOff) {
                h.event(Event::minimized);
                return;
            }
            wasOff = true;
        } else {
            wasOff = false;
        }
        const SizeD size = h.streamSize();
        // For a stream 800 wide, 801 is ignored and 802 reported, again on each pass until
        // streamSize() follows.
        if (std::abs(look->bounds.width() - size.w) > 1 || std::abs(look->bounds.height() - size.h) > 1)
            h.resize(look->bounds.size());
    }
}

} // namespace bastovin::capture
