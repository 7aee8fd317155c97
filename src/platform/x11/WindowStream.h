#pragma once

#include <QString>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <xcb/xcb.h>

namespace bastovin::x11 {

class Connection;

// A stream of one window's pictures at a given pixel size and rate, on a thread and X
// connection of its own. A picture is taken only when the window's content changed (XDamage)
// or, with the cursor shown, the cursor moved over it, and always first after a start or a
// size change; a still window costs almost nothing.
class WindowStream {
public:
    struct Config {
        int width = 2; // even
        int height = 2; // even
        int fps = 30;
        bool showsCursor = true;
        int queueDepth = 6; // pictures in flight at most; more are skipped, never queued
    };

    // One picture: BGRA, alpha 255, top-left origin. `owner` keeps the pixels alive.
    struct Frame {
        std::shared_ptr<const void> owner;
        const std::uint8_t* data = nullptr;
        int width = 0;
        int height = 0;
        int stride = 0;
        std::int64_t ptsNs = 0; // host clock, when the picture was taken
    };

    using FrameHandler = std::function<void(Frame)>;
    // The X server went away: the stream ended on its own.
    using FailureHandler = std::function<void(const QString& reason)>;

    // Opens the stream's connection and redirects the window. Throws the "capture declined"
    // PlatformError when this session cannot capture windows.
    WindowStream(xcb_window_t window, Config config, FrameHandler onFrame, FailureHandler onFailure);
    ~WindowStream(); // stops

    WindowStream(const WindowStream&) = delete;
    WindowStream& operator=(const WindowStream&) = delete;

    void start();
    void stop(); // waits for the thread
    // The size of the pictures from the next one on; pictures of another size are scaled to fit.
    void setSize(int width, int height);
    Config config() const;

private:
    void run();

    xcb_window_t window_;
    std::unique_ptr<Connection> connection_;
    FrameHandler onFrame_;
    FailureHandler onFailure_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    Config config_;
    bool sizeChanged_ = true;
    bool stopping_ = false;
    std::thread thread_;
};

// Fits a picture into `width` × `height` keeping its shape, centred on black; the copy is BGRA.
WindowStream::Frame fitInto(const WindowStream::Frame& frame, int width, int height);

} // namespace bastovin::x11
