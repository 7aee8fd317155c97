/*
 * Waits until a window has been drawn to, using the Damage extension. The constructor or restart
 * sets the request number from which drawing counts, and awaitPaint then gathers the reported
 * areas. If the extension or its handshake is missing, damage_ stays XCB_NONE and the other
 * methods do nothing. awaitPaint takes every event off the connection and frees it, so nothing
 * else should expect events there.
 */
#include "platform/x11/DamageWatch.h"

#include <algorithm>
#include <cstdlib>
#include <poll.h>

namespace bastovin::x11 {

DamageWatch::DamageWatch(Connection& c, xcb_window_t window)
    : c_(c)
{
    xcb_connection_t* x = c_.get();
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(x, &xcb_damage_id);
    if (!extension || !extension->present)
        return;
    const bool handshaken = c_.ensure("damage", [&] {
        Reply<xcb_damage_query_version_reply_t> version(
            xcb_damage_query_version_reply(x, xcb_damage_query_version(x, 1, 1), nullptr));
        return version != nullptr;
    });
    if (!handshaken)
        return;
    // The server assigns event numbers to extensions at run time, so the number is worked out per
    // connection.
    notifyEvent_ = static_cast<std::uint8_t>(extension->first_event + XCB_DAMAGE_NOTIFY);
    damage_ = xcb_generate_id(x);
    // Every drawing reported with its area, so the wait can tell when all it wanted was drawn.
    since_ = xcb_damage_create(x, damage_, window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES).sequence;
}

DamageWatch::~DamageWatch()
{
    if (damage_ != XCB_NONE && !c_.hasError()) {
        xcb_damage_destroy(c_.get(), damage_);
        xcb_flush(c_.get());
    }
}

void DamageWatch::restart()
{
    // Subtracting with no regions empties the damage gathered so far. The request is sent by the
    // flush in awaitPaint at the latest.
    if (damage_ != XCB_NONE)
        since_ = xcb_damage_subtract(c_.get(), damage_, XCB_NONE, XCB_NONE).sequence;
}

bool DamageWatch::awaitPaint(const QRegion& wanted, Timing timing)
{
    using Clock = std::chrono::steady_clock;
    if (damage_ == XCB_NONE)
        return false;
    xcb_connection_t* x = c_.get();
    xcb_flush(x);
    const auto start = Clock::now();
    auto deadline = start + timing.firstWithin;
    QRegion painted;
    pollfd fd { xcb_get_file_descriptor(x), POLLIN, 0 };
    while (!c_.hasError()) {
        bool damaged = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
            // An event carries the sequence of the last request of ours the server had handled:
            // one that predates the wait reports drawing from before it.
            const auto* notify = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
            // The mask removes the bit that marks events sent by a client. The signed difference
            // survives a wrap of the counter: with since_ at 0xFFFFFFFE, an event numbered 1 gives
            // 3 and counts.
            if ((event->response_type & 0x7f) == notifyEvent_ && notify->damage == damage_
                && static_cast<std::int32_t>(event->full_sequence - since_) >= 0) {
                painted += QRect(notify->area.x, notify->area.y, notify->area.width, notify->area.height);
                damaged = true;
            }
            std::free(event);
        }
        if (damaged) {
            if (!wanted.isEmpty() && wanted.subtracted(painted).isEmpty())
                break;
            // Each new drawing extends the wait by quiet, but not past atMost: with 20 ms and 100
            // ms, drawing at 90 ms moves the deadline to 100, not 110. An empty wanted always
            // waits for the quiet.
            deadline = std::min(Clock::now() + timing.quiet, start + timing.atMost);
        }
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        // The event queue was emptied above, so sleeping here misses nothing; whatever ends the
        // poll, the loop looks at events and time again.
        poll(&fd, 1, static_cast<int>(left));
    }
    return !painted.isEmpty();
}

} // namespace bastovin::x11
