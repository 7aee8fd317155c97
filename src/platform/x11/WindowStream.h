#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <xcb/xcb.h>

class QImage;

namespace bastovin::x11 {

class Connection;

// A stream of one window's pictures at a given pixel size and at most a given rate, on a thread
// and X connection of its own. A picture is taken when the window's content changed (XDamage)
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

    // One picture: B, G, R and a fourth byte that is not alpha (readers ignore it), top-left
    // origin. `owner` keeps the pixels alive.
    struct Frame {
        std::shared_ptr<const void> owner;
        const std::uint8_t* data = nullptr;
        int width = 0;
        int height = 0;
        int stride = 0;
        std::int64_t ptsNs = 0; // host clock, when the picture was taken
    };

    // What the stream made of the ticks so far.
    struct Counts {
        // Ticks at which the window had changed since the last picture (or the size had): the
        // pictures a recording of it should hold.
        std::int64_t expected = 0;
        // Pictures handed on.
        std::int64_t delivered = 0;
        // Changed ticks without a picture: the stream was behind and passed over them, or every
        // buffer was still in use downstream. A tick passed over counts as changed when the
        // window was still changing once the stream caught up.
        std::int64_t skipped = 0;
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

    // Sets the stream up on its thread without taking pictures yet: the window redirected, its
    // content repainted, the buffers made. Optional; start then begins with a picture at once.
    void prepare();
    void start();
    void stop(); // waits for the thread
    // The size of the pictures from the next one on; pictures of another size are scaled to fit.
    void setSize(int width, int height);
    Config config() const;
    Counts counts() const;

private:
    void run();
    void failFromThread(std::exception_ptr error) noexcept;
    void wake();
    void launch(); // with mutex_ held

    xcb_window_t window_;
    std::unique_ptr<Connection> connection_;
    FrameHandler onFrame_;
    FailureHandler onFailure_;

    int wakeFd_ = -1; // written to wake the thread from its wait on the connection
    mutable std::mutex mutex_;
    Config config_;
    bool sizeChanged_ = true;
    bool started_ = false; // pictures asked for (prepare alone sets the stream up)
    bool stopping_ = false;
    std::condition_variable startedOrStopping_;
    std::atomic<std::int64_t> expected_ { 0 };
    std::atomic<std::int64_t> delivered_ { 0 };
    std::atomic<std::int64_t> skipped_ { 0 };
    std::thread thread_;
};

// Fits a picture into `canvas` keeping its shape, centred on black; the copy is BGRA and holds
// the canvas.
WindowStream::Frame fitInto(const WindowStream::Frame& frame, std::shared_ptr<QImage> canvas);

} // namespace bastovin::x11
