#pragma once

#include "platform/x11/Connection.h"

#include <QImage>
#include <QRegion>
#include <optional>
#include <unordered_set>

namespace bastovin::x11 {

// Reads pictures of windows the cheapest way that gives each window's own pixels, sending no
// window an event: a window shown on the screen with nothing over it is read as it is. Any
// other is redirected through Composite and read from its own pixmap. Without a compositing
// manager, the parts of it that were hidden hold nothing of its own yet, so those parts alone
// are cleared with exposures (the server asks the application to paint just them, and nothing
// changes on the screen) and the picture waits briefly for that paint. A window stays
// redirected for as long as this reader lives, so a batch of pictures redirects each window
// once. One reader is used by one thread.
class WindowPictures {
public:
    // Throws the "capture declined" PlatformError when this session cannot capture windows.
    WindowPictures();
    ~WindowPictures();

    WindowPictures(const WindowPictures&) = delete;
    WindowPictures& operator=(const WindowPictures&) = delete;

    // The client window's picture, opaque RGB32; nothing when it is not shown or is gone.
    // `frame` is the window manager's frame around it (0 when not known).
    std::optional<QImage> read(xcb_window_t client, xcb_window_t frame);

    bool usable() const { return !c_.hasError(); }

private:
    // The parts of the client window that are hidden (other shown windows lie over them, or
    // they are off the screen), in its own coordinates; nothing when that cannot be told.
    std::optional<QRegion> hiddenParts(xcb_window_t topLevel, xcb_window_t client);
    // Redirects the window and has its hidden parts painted.
    void redirect(xcb_window_t client, const QRegion& hidden);
    std::optional<QImage> readContent(xcb_window_t client);
    std::optional<QImage> readDrawable(xcb_drawable_t drawable);

    Connection c_;
    std::unordered_set<xcb_window_t> redirected_;
};

} // namespace bastovin::x11
