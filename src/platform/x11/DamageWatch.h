#pragma once

#include "platform/x11/Connection.h"

#include <QRegion>
#include <chrono>
#include <cstdint>
#include <xcb/damage.h>

namespace bastovin::x11 {

// Tells when an application paints into its window, through a Damage object on the window that
// lives as long as this watch. It reads the connection's events, so nothing else may read them
// meanwhile.
class DamageWatch {
public:
    // Watches nothing (ready() is false) when the server lacks the Damage extension.
    DamageWatch(Connection& c, xcb_window_t window);
    ~DamageWatch();

    DamageWatch(const DamageWatch&) = delete;
    DamageWatch& operator=(const DamageWatch&) = delete;

    bool ready() const { return damage_ != XCB_NONE; }

    // Forgets what was drawn so far, by this connection's own requests too: the paint awaited
    // is what the server draws after this.
    void restart();

    struct Timing {
        std::chrono::milliseconds firstWithin; // a paint that has not begun by then is not coming
        std::chrono::milliseconds quiet; // a paint has ended once nothing more came for this long
        std::chrono::milliseconds atMost; // from the start of the wait, whatever comes
    };
    // Waits for the paint after the last restart (or the watch's start): until it has covered
    // `wanted` (in the window's coordinates), or has gone quiet; whether any came.
    bool awaitPaint(const QRegion& wanted, Timing timing);

private:
    Connection& c_;
    xcb_damage_damage_t damage_ = XCB_NONE;
    std::uint8_t notifyEvent_ = 0;
    // The sequence of the request that started the wait: events from before it carry an
    // earlier one.
    std::uint32_t since_ = 0;
};

} // namespace bastovin::x11
