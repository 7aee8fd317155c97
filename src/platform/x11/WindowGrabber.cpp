#include "platform/x11/WindowGrabber.h"

#include "platform/x11/CompositingManager.h"
#include "platform/x11/DamageWatch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/composite.h>
#include <xcb/shm.h>

namespace bastovin::x11 {

PixelBuffer::~PixelBuffer()
{
    if (shared_)
        shmdt(data_);
    else
        delete[] data_;
}

WindowGrabber::WindowGrabber(Connection& c, xcb_window_t window, int poolSize)
    : c_(c)
    , window_(window)
    , poolSize_(std::max(1, poolSize))
    , shmUsable_(c.hasExtension(&xcb_shm_id))
{
    // Automatic redirection is counted per client and ends when this connection closes.
    xcb_composite_redirect_window(c_.get(), window_, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    xcb_flush(c_.get());
}

WindowGrabber::~WindowGrabber()
{
    forgetPixmap();
    for (auto& buffer : pool_)
        release(buffer);
    if (!c_.hasError()) {
        xcb_composite_unredirect_window(c_.get(), window_, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        xcb_flush(c_.get());
    }
}

void WindowGrabber::release(const std::shared_ptr<PixelBuffer>& buffer)
{
    // Frames may still read the memory; only the server lets go of it here.
    if (buffer->segment_ != 0 && !c_.hasError())
        xcb_shm_detach(c_.get(), buffer->segment_);
    buffer->segment_ = 0;
}

std::shared_ptr<PixelBuffer> WindowGrabber::allocate(std::size_t bytes)
{
    std::shared_ptr<PixelBuffer> buffer(new PixelBuffer);
    buffer->size_ = bytes;
    if (shmUsable_) {
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        void* address = id >= 0 ? shmat(id, nullptr, 0) : reinterpret_cast<void*>(-1);
        if (address != reinterpret_cast<void*>(-1)) {
            const std::uint32_t segment = xcb_generate_id(c_.get());
            Reply<xcb_generic_error_t> error(
                xcb_request_check(c_.get(), xcb_shm_attach_checked(c_.get(), segment, id, 0)));
            // Marked for removal now: it disappears once both sides have detached.
            shmctl(id, IPC_RMID, nullptr);
            if (!error) {
                // Our side's pages, all at once now (see prepare).
                std::memset(address, 0, bytes);
                buffer->data_ = static_cast<std::uint8_t*>(address);
                buffer->shared_ = true;
                buffer->segment_ = segment;
                return buffer;
            }
            shmdt(address);
        } else if (id >= 0) {
            shmctl(id, IPC_RMID, nullptr);
        }
        // The server cannot reach our memory (another machine or IPC namespace).
        shmUsable_ = false;
    }
    buffer->data_ = new std::uint8_t[bytes]();
    return buffer;
}

std::shared_ptr<PixelBuffer> WindowGrabber::acquire(std::size_t bytes)
{
    // A buffer only the pool holds is free: every frame that used it is gone.
    for (auto& buffer : pool_) {
        if (buffer.use_count() != 1)
            continue;
        // Pairs with the release in the last frame's shared_ptr: its reads are done.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (buffer->size_ != bytes) {
            release(buffer);
            buffer = allocate(bytes);
        }
        return buffer;
    }
    if (static_cast<int>(pool_.size()) < poolSize_) {
        pool_.push_back(allocate(bytes));
        return pool_.back();
    }
    return nullptr;
}

void WindowGrabber::forgetPixmap()
{
    if (pixmap_ != XCB_NONE && !c_.hasError())
        xcb_free_pixmap(c_.get(), pixmap_);
    pixmap_ = XCB_NONE;
}

void WindowGrabber::prepare(int buffers)
{
    // Every buffer held until there are enough, so that each grab takes a fresh one.
    std::vector<Image> held;
    while (static_cast<int>(held.size()) < std::min(buffers, poolSize_)) {
        Image image;
        if (grab(image) != Status::Ok)
            return;
        held.push_back(std::move(image));
    }
}

bool WindowGrabber::namePixmap()
{
    xcb_connection_t* c = c_.get();
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_composite_name_window_pixmap(c, window_, pixmap);
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, pixmap), nullptr));
    if (!geometry || geometry->width == 0 || geometry->height == 0 || c_.bitsPerPixel(geometry->depth) != 32) {
        xcb_free_pixmap(c, pixmap);
        return false;
    }
    pixmap_ = pixmap;
    width_ = geometry->width;
    height_ = geometry->height;
    return true;
}

WindowGrabber::Status WindowGrabber::grab(Image& out)
{
    xcb_connection_t* c = c_.get();
    if (pixmap_ == XCB_NONE && !namePixmap())
        return Status::Unreadable;
    const int width = width_;
    const int height = height_;
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
    auto buffer = acquire(bytes);
    if (!buffer)
        return Status::Busy;

    bool ok = false;
    if (buffer->segment_ != 0) {
        Reply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(c,
            xcb_shm_get_image(
                c, pixmap_, 0, 0, width, height, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, buffer->segment_, 0),
            nullptr));
        ok = reply && reply->size >= bytes;
    } else {
        Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap_, 0, 0, width, height, ~0u), nullptr));
        if (reply && static_cast<std::size_t>(xcb_get_image_data_length(reply.get())) >= bytes) {
            std::memcpy(buffer->data_, xcb_get_image_data(reply.get()), bytes);
            ok = true;
        }
    }
    if (!ok) {
        // The pixmap went with the window, or was replaced: named afresh next time.
        forgetPixmap();
        return Status::Unreadable;
    }
    out.buffer = std::move(buffer);
    out.width = width;
    out.height = height;
    out.stride = width * 4;
    return Status::Ok;
}

void awaitRepaint(Connection& c, xcb_window_t window)
{
    if (hasCompositingManager(c))
        return; // the content is complete already
    xcb_connection_t* x = c.get();
    auto attributesCookie = xcb_get_window_attributes(x, window);
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(x, xcb_get_geometry(x, window), nullptr));
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(x, attributesCookie, nullptr));
    if (!geometry || !attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return; // nothing to wait for: a window that is not shown paints nothing
    DamageWatch paint(c, window);
    if (!paint.ready())
        return;
    xcb_expose_event_t expose {};
    expose.response_type = XCB_EXPOSE;
    expose.window = window;
    expose.width = geometry->width;
    expose.height = geometry->height;
    xcb_send_event(x, 0, window, XCB_EVENT_MASK_EXPOSURE, reinterpret_cast<const char*>(&expose));
    // The first paint within a quarter second, then until it has been quiet for a moment.
    paint.awaitPaint(QRect(0, 0, geometry->width, geometry->height),
        { std::chrono::milliseconds(250), std::chrono::milliseconds(30), std::chrono::milliseconds(500) });
}

void makeOpaque(std::uint8_t* bgra, int width, int height, int stride)
{
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(bgra + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x)
            row[x] |= 0xff000000u;
    }
}

} // namespace bastovin::x11
