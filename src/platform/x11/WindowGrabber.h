#pragma once

#include "platform/x11/Connection.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace bastovin::x11 {

// Memory that grabbed pixels land in: a shared-memory segment the X server writes into
// directly, or plain memory when the server cannot attach one. Frames point into it and hold
// it through a shared_ptr, so it lives as long as the last frame that uses it.
class PixelBuffer {
public:
    ~PixelBuffer();
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    friend class WindowGrabber;
    PixelBuffer() = default;

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool shared_ = false;
    std::uint32_t segment_ = 0; // the server's id for the attached segment; 0 when not attached
};

// Reads the pixels of one window through Composite, so windows covering it do not matter.
// The window is redirected for as long as the grabber lives, and the name of its content's
// pixmap is kept from one grab to the next, until the window is resized, mapped or unmapped
// (forgetPixmap). One grabber is used by one thread.
class WindowGrabber {
public:
    // `poolSize` buffers at most are in use at once; a grab with all of them held by frames
    // reports Busy.
    WindowGrabber(Connection& c, xcb_window_t window, int poolSize);
    ~WindowGrabber();

    WindowGrabber(const WindowGrabber&) = delete;
    WindowGrabber& operator=(const WindowGrabber&) = delete;

    struct Image {
        std::shared_ptr<PixelBuffer> buffer;
        int width = 0;
        int height = 0;
        int stride = 0;
    };
    enum class Status { Ok, Unreadable, Busy };

    // Copies the window's current pixels as B, G, R and a fourth byte that is the window's
    // alpha, or padding for a window without one (see makeOpaque). Unreadable when the window
    // is unmapped or gone.
    Status grab(Image& out);

    // The window changed size or was mapped or unmapped: its content now lives in another
    // pixmap, which the next grab names.
    void forgetPixmap();

    // Makes `buffers` of the pool at the window's present size and has the server write into
    // each once: the first use of fresh memory is slow on either side (tens of milliseconds per
    // buffer on a busy machine), and a stream should pay for what it normally uses before its
    // first picture, not by missing pictures while it records. The rest of the pool is made
    // only when the pictures in use downstream need it.
    void prepare(int buffers);

private:
    bool namePixmap();
    std::shared_ptr<PixelBuffer> acquire(std::size_t bytes);
    std::shared_ptr<PixelBuffer> allocate(std::size_t bytes);
    void release(const std::shared_ptr<PixelBuffer>& buffer);

    Connection& c_;
    xcb_window_t window_;
    int poolSize_;
    bool shmUsable_;
    std::vector<std::shared_ptr<PixelBuffer>> pool_;
    xcb_pixmap_t pixmap_ = XCB_NONE;
    int width_ = 0;
    int height_ = 0;
};

// Right after a window is first redirected, the parts of it that other windows covered hold
// what covered them, until its application paints again. Unless a compositing manager keeps
// every window's content already, this asks the application to repaint (a synthetic Expose,
// which unlike clearing the window does not flash its background) and waits until it has
// painted, or a short while when it does not.
void awaitRepaint(Connection& c, xcb_window_t window);

// Sets the alpha byte of every pixel to 255, in place; `stride` is bytes per row.
void makeOpaque(std::uint8_t* bgra, int width, int height, int stride);

} // namespace bastovin::x11
