#include "platform/x11/WindowStream.h"

#include "platform/HostClock.h"
#include "platform/x11/Connection.h"
#include "platform/x11/Cursor.h"
#include "platform/x11/WindowGrabber.h"

#include <QImage>
#include <QPainter>
#include <QRect>
#include <chrono>
#include <xcb/damage.h>

namespace bastovin::x11 {

WindowStream::WindowStream(xcb_window_t window, Config config, FrameHandler onFrame, FailureHandler onFailure)
    : window_(window)
    , connection_(std::make_unique<Connection>())
    , onFrame_(std::move(onFrame))
    , onFailure_(std::move(onFailure))
    , config_(config)
{
    requireCaptureSession(*connection_);
}

WindowStream::~WindowStream()
{
    stop();
}

void WindowStream::start()
{
    std::lock_guard lock(mutex_);
    if (!thread_.joinable() && !stopping_)
        thread_ = std::thread([this] { run(); });
}

void WindowStream::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void WindowStream::setSize(int width, int height)
{
    std::lock_guard lock(mutex_);
    config_.width = width;
    config_.height = height;
    sizeChanged_ = true;
}

WindowStream::Config WindowStream::config() const
{
    std::lock_guard lock(mutex_);
    return config_;
}

void WindowStream::run()
{
    Connection& c = *connection_;
    xcb_connection_t* x = c.get();
    const Config initial = config();
    WindowGrabber grabber(c, window_, initial.queueDepth);
    awaitRepaint(c, window_);

    // Damage tells when the window's content changed; without it every tick takes a picture.
    const xcb_query_extension_reply_t* damageExtension = xcb_get_extension_data(x, &xcb_damage_id);
    xcb_damage_damage_t damage = XCB_NONE;
    if (damageExtension && damageExtension->present) {
        Reply<xcb_damage_query_version_reply_t> version(
            xcb_damage_query_version_reply(x, xcb_damage_query_version(x, 1, 1), nullptr));
        if (version) {
            damage = xcb_generate_id(x);
            xcb_damage_create(x, damage, window_, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        }
    }
    xcb_flush(x);

    bool dirty = true;
    std::optional<CursorImage> lastCursor; // as drawn into the last picture
    QSize lastSize; // of the last picture
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        Config config;
        bool resized = false;
        {
            std::unique_lock lock(mutex_);
            wake_.wait_until(lock, next, [&] { return stopping_; });
            if (stopping_)
                break;
            config = config_;
            resized = sizeChanged_;
        }
        const auto interval = std::chrono::nanoseconds(1'000'000'000LL / std::max(1, config.fps));

        while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
            if (damage != XCB_NONE
                && (event->response_type & 0x7f) == damageExtension->first_event + XCB_DAMAGE_NOTIFY)
                dirty = true;
            std::free(event);
        }
        if (damage == XCB_NONE)
            dirty = true;

        std::optional<CursorImage> cursor;
        QPoint origin;
        if (config.showsCursor) {
            auto originCookie = xcb_translate_coordinates(x, window_, c.root(), 0, 0);
            cursor = readCursor(c);
            Reply<xcb_translate_coordinates_reply_t> where(
                xcb_translate_coordinates_reply(x, originCookie, nullptr));
            if (where)
                origin = QPoint(where->dst_x, where->dst_y);
            // A moved or changed cursor over the window is a change of the picture.
            const bool moved = cursor.has_value() != lastCursor.has_value()
                || (cursor
                    && (cursor->position != lastCursor->position || cursor->serial != lastCursor->serial));
            const QRect window(origin, lastSize);
            auto over = [&](const std::optional<CursorImage>& image) {
                return image
                    && window.intersects(
                        QRect(image->position - image->hotspot, QSize(image->width, image->height)));
            };
            if (moved && (lastSize.isEmpty() || over(cursor) || over(lastCursor)))
                dirty = true;
        } else if (lastCursor) {
            dirty = true; // the cursor was just hidden
        }

        if (dirty || resized) {
            if (damage != XCB_NONE)
                xcb_damage_subtract(x, damage, XCB_NONE, XCB_NONE);
            WindowGrabber::Image image;
            const auto status = grabber.grab(image);
            if (status == WindowGrabber::Status::Ok) {
                if (cursor)
                    blendCursor(
                        *cursor, origin, image.buffer->data(), image.width, image.height, image.stride);
                Frame frame;
                frame.owner = image.buffer;
                frame.data = image.buffer->data();
                frame.stride = image.stride;
                frame.ptsNs = hostclock::nowNs();
                // An odd last column or row is left out; any other difference is scaled to fit.
                const int evenWidth = image.width & ~1;
                const int evenHeight = image.height & ~1;
                if (evenWidth == config.width && evenHeight == config.height) {
                    frame.width = evenWidth;
                    frame.height = evenHeight;
                } else {
                    frame.width = image.width;
                    frame.height = image.height;
                    const std::int64_t pts = frame.ptsNs;
                    frame = fitInto(frame, config.width, config.height);
                    frame.ptsNs = pts;
                }
                dirty = false;
                lastCursor = cursor;
                lastSize = QSize(image.width, image.height);
                {
                    std::lock_guard lock(mutex_);
                    if (config_.width == config.width && config_.height == config.height)
                        sizeChanged_ = false;
                }
                if (onFrame_)
                    onFrame_(std::move(frame));
            }
            // Unreadable (unmapped, gone): nothing this tick; the window watch reports why.
            // Busy: every buffer is still in use downstream; this tick is skipped.
        }

        if (c.hasError()) {
            if (onFailure_)
                onFailure_(QStringLiteral("The connection to the X server was lost."));
            break;
        }
        next += interval;
        const auto now = std::chrono::steady_clock::now();
        if (next < now) // behind: skip the ticks that were missed
            next += interval * ((now - next) / interval + 1);
    }
    if (damage != XCB_NONE && !c.hasError())
        xcb_damage_destroy(x, damage);
}

WindowStream::Frame fitInto(const WindowStream::Frame& frame, int width, int height)
{
    auto canvas = std::make_shared<QImage>(width, height, QImage::Format_RGB32);
    canvas->fill(Qt::black);
    const QImage source(frame.data, frame.width, frame.height, frame.stride, QImage::Format_RGB32);
    const QSize fitted = QSize(frame.width, frame.height).scaled(width, height, Qt::KeepAspectRatio);
    {
        QPainter painter(canvas.get());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(
            QRect(QPoint((width - fitted.width()) / 2, (height - fitted.height()) / 2), fitted), source);
    }
    WindowStream::Frame fitted_;
    fitted_.data = canvas->constBits();
    fitted_.width = width;
    fitted_.height = height;
    fitted_.stride = static_cast<int>(canvas->bytesPerLine());
    fitted_.ptsNs = frame.ptsNs;
    fitted_.owner = std::move(canvas);
    return fitted_;
}

} // namespace bastovin::x11
