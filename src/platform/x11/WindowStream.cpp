#include "platform/x11/WindowStream.h"

#include "platform/HostClock.h"
#include "platform/x11/Connection.h"
#include "platform/x11/Cursor.h"
#include "platform/x11/WindowGrabber.h"

#include <QImage>
#include <QPainter>
#include <QRect>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>
#include <vector>
#include <xcb/damage.h>

namespace bastovin::x11 {

namespace {

// Canvases for pictures of another size than the stream's (the window was resized and the
// stream has not followed yet), as bounded as the grabber's buffers: a picture that finds none
// free is skipped, like one that finds every buffer taken.
class Canvases {
public:
    explicit Canvases(int most)
        : most_(std::max(1, most))
    {
    }

    // A canvas of this size that nothing downstream holds, or null.
    std::shared_ptr<QImage> take(int width, int height)
    {
        for (auto& canvas : canvases_) {
            if (canvas.use_count() != 1)
                continue;
            // Pairs with the release in the last frame's shared_ptr: its reads are done.
            std::atomic_thread_fence(std::memory_order_acquire);
            if (canvas->width() != width || canvas->height() != height)
                canvas = std::make_shared<QImage>(width, height, QImage::Format_RGB32);
            return canvas->isNull() ? nullptr : canvas;
        }
        if (static_cast<int>(canvases_.size()) >= most_)
            return nullptr;
        auto canvas = std::make_shared<QImage>(width, height, QImage::Format_RGB32);
        if (canvas->isNull())
            return nullptr;
        canvases_.push_back(canvas);
        return canvas;
    }

private:
    int most_;
    std::vector<std::shared_ptr<QImage>> canvases_;
};

} // namespace

WindowStream::WindowStream(xcb_window_t window, Config config, FrameHandler onFrame, FailureHandler onFailure)
    : window_(window)
    , connection_(std::make_unique<Connection>())
    , onFrame_(std::move(onFrame))
    , onFailure_(std::move(onFailure))
    , config_(config)
{
    requireCaptureSession(*connection_);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
}

WindowStream::~WindowStream()
{
    stop();
    ::close(wakeFd_);
}

void WindowStream::wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(wakeFd_, &one, sizeof one);
}

void WindowStream::launch()
{
    if (!thread_.joinable() && !stopping_) {
        thread_ = std::thread([this] {
            // Nothing may leave the thread: it would end the program. What ends it early (no
            // memory for a picture) ends the stream, as a lost server does.
            try {
                run();
            } catch (...) {
                failFromThread(std::current_exception());
            }
        });
        // Named for profilers and `top -H`.
        pthread_setname_np(thread_.native_handle(), "bastovin-grab");
    }
}

void WindowStream::failFromThread(std::exception_ptr error) noexcept
{
    try {
        QString reason = QStringLiteral("The window's pictures could not be taken.");
        try {
            std::rethrow_exception(error);
        } catch (const std::bad_alloc&) {
            reason = QStringLiteral("There was not enough memory for the window's pictures.");
        } catch (...) {
        }
        if (onFailure_)
            onFailure_(reason);
    } catch (...) {
        // Not even that could be told: the stream just ends.
    }
}

void WindowStream::prepare()
{
    std::lock_guard lock(mutex_);
    launch();
}

void WindowStream::start()
{
    {
        std::lock_guard lock(mutex_);
        started_ = true;
        launch();
    }
    startedOrStopping_.notify_all();
}

void WindowStream::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    startedOrStopping_.notify_all();
    wake();
    if (thread_.joinable())
        thread_.join();
}

void WindowStream::setSize(int width, int height)
{
    {
        std::lock_guard lock(mutex_);
        config_.width = width;
        config_.height = height;
        sizeChanged_ = true;
    }
    wake();
}

WindowStream::Config WindowStream::config() const
{
    std::lock_guard lock(mutex_);
    return config_;
}

WindowStream::Counts WindowStream::counts() const
{
    // Expected first: a tick is counted there before it is counted as delivered or skipped.
    Counts counts;
    counts.delivered = delivered_.load();
    counts.skipped = skipped_.load();
    counts.expected = expected_.load();
    return counts;
}

void WindowStream::run()
{
    using Clock = std::chrono::steady_clock;
    Connection& c = *connection_;
    xcb_connection_t* x = c.get();
    const Config initial = config();
    // Told when the window is resized, moved, mapped, unmapped or destroyed: its content's
    // pixmap is named afresh then.
    const std::uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, window_, XCB_CW_EVENT_MASK, &structure);
    WindowGrabber grabber(c, window_, initial.queueDepth);
    Canvases canvases(initial.queueDepth);
    awaitRepaint(c, window_);
    // A picture is normally on its way downstream while the next is taken; two more buffers
    // leave room for the writer to fall a little behind. More are made only when it falls
    // further (slowly: shared memory comes in small pages, each a fault on both sides).
    grabber.prepare(4);

    // Damage tells when the window's content changed; without it every interval takes a picture.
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

    // Prepared ahead of the start: the events that come meanwhile wait on the connection.
    {
        std::unique_lock lock(mutex_);
        startedOrStopping_.wait(lock, [&] { return started_ || stopping_; });
    }

    // A picture is taken as soon as the window has changed, but no sooner than one interval
    // after the last: taking them on a fixed beat instead would merge every two changes that
    // fall between two beats, which at a rate close to the window's own is many.
    bool dirty = true; // the first picture is always taken
    Clock::time_point dirtySince = Clock::now(); // when the change waiting for a picture was seen
    std::optional<Clock::time_point> lastPicture;
    Clock::time_point lastLook = Clock::now(); // when the events were last read
    bool waited = true; // whether the thread slept on the connection since that read
    Clock::time_point nextCursorLook = Clock::now();
    std::optional<CursorImage> cursorNow; // as last looked at
    std::optional<CursorImage> lastCursor; // as drawn into the last picture
    QPoint lastOrigin; // the window's top-left corner on the root window, as last looked at
    QSize lastSize; // of the last picture
    pollfd fds[2] = { { xcb_get_file_descriptor(x), POLLIN, 0 }, { wakeFd_, POLLIN, 0 } };

    for (;;) {
        Config config;
        bool resized = false;
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                break;
            config = config_;
            resized = sizeChanged_;
        }
        const auto interval = std::chrono::nanoseconds(1'000'000'000LL / std::max(1, config.fps));
        Clock::time_point now = Clock::now();
        // A change read after a spell of work longer than an interval may have come at any time
        // in it: it is taken to have come at its start, as the stream was behind.
        const Clock::time_point seenAt = !waited && now - lastLook > interval ? lastLook : now;
        lastLook = now;
        waited = false;
        bool asked = false; // requests made this turn, whose replies may have brought events

        bool changed = damage == XCB_NONE;
        while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
            const int type = event->response_type & 0x7f;
            if (damage != XCB_NONE && type == damageExtension->first_event + XCB_DAMAGE_NOTIFY) {
                changed = true;
            } else if (type == XCB_CONFIGURE_NOTIFY || type == XCB_MAP_NOTIFY || type == XCB_UNMAP_NOTIFY
                || type == XCB_REPARENT_NOTIFY || type == XCB_DESTROY_NOTIFY) {
                grabber.forgetPixmap();
                changed = true;
            }
            std::free(event);
        }

        // With the cursor shown, it is looked at once an interval: a moved or changed cursor over
        // the window is a change of the picture.
        if (config.showsCursor && now >= nextCursorLook) {
            nextCursorLook = std::max(nextCursorLook + interval, now);
            auto originCookie = xcb_translate_coordinates(x, window_, c.root(), 0, 0);
            std::optional<CursorImage> cursor = readCursor(c);
            Reply<xcb_translate_coordinates_reply_t> where(
                xcb_translate_coordinates_reply(x, originCookie, nullptr));
            asked = true;
            const QPoint origin = where ? QPoint(where->dst_x, where->dst_y) : lastOrigin;
            const bool moved = cursor.has_value() != lastCursor.has_value() || origin != lastOrigin
                || (cursor && (cursor->position != lastCursor->position || cursor->serial != lastCursor->serial));
            const QRect window(origin, lastSize);
            auto over = [&](const std::optional<CursorImage>& image) {
                return image
                    && window.intersects(QRect(image->position - image->hotspot, QSize(image->width, image->height)));
            };
            if (moved && (lastSize.isEmpty() || over(cursor) || over(lastCursor)))
                changed = true;
            cursorNow = std::move(cursor);
            lastOrigin = origin;
        } else if (!config.showsCursor && lastCursor) {
            changed = true; // the cursor was just hidden
        }
        if (changed && !dirty) {
            dirty = true;
            dirtySince = seenAt;
        }

        const Clock::time_point due = lastPicture ? *lastPicture + interval : now;
        if ((dirty || resized) && now >= due) {
            // Intervals the change waited past its due time: pictures the stream owed.
            const std::int64_t passedOver = dirty ? (now - std::max(dirtySince, due)) / interval : 0;
            if (damage != XCB_NONE)
                xcb_damage_subtract(x, damage, XCB_NONE, XCB_NONE);
            WindowGrabber::Image image;
            auto status = grabber.grab(image);
            asked = true;
            lastPicture = now;
            // An odd last column or row is left out; any other difference is scaled to fit.
            const int evenWidth = image.width & ~1;
            const int evenHeight = image.height & ~1;
            const bool fits = evenWidth == config.width && evenHeight == config.height;
            std::shared_ptr<QImage> canvas;
            if (status == WindowGrabber::Status::Ok && !fits) {
                canvas = canvases.take(config.width, config.height);
                if (!canvas)
                    status = WindowGrabber::Status::Busy;
            }
            // A window that cannot be read (unmapped, gone) has no picture to miss; it is tried
            // again an interval later.
            if (status != WindowGrabber::Status::Unreadable) {
                expected_.fetch_add(1 + passedOver);
                skipped_.fetch_add(passedOver + (status == WindowGrabber::Status::Busy ? 1 : 0));
            }
            // Busy: every buffer (or canvas) is still in use downstream; this picture is skipped.
            dirtySince = now + interval;
            if (status == WindowGrabber::Status::Ok) {
                const std::optional<CursorImage> cursor = config.showsCursor ? cursorNow : std::nullopt;
                if (cursor)
                    blendCursor(*cursor, lastOrigin, image.buffer->data(), image.width, image.height, image.stride);
                Frame frame;
                frame.owner = image.buffer;
                frame.data = image.buffer->data();
                frame.stride = image.stride;
                frame.ptsNs = hostclock::nowNs();
                if (fits) {
                    frame.width = evenWidth;
                    frame.height = evenHeight;
                } else {
                    frame.width = image.width;
                    frame.height = image.height;
                    frame = fitInto(frame, std::move(canvas));
                }
                dirty = false;
                lastCursor = cursor;
                lastSize = QSize(image.width, image.height);
                {
                    std::lock_guard lock(mutex_);
                    if (config_.width == config.width && config_.height == config.height)
                        sizeChanged_ = false;
                }
                delivered_.fetch_add(1);
                if (onFrame_)
                    onFrame_(std::move(frame));
            }
        }

        if (c.hasError()) {
            if (onFailure_)
                onFailure_(QStringLiteral("The connection to the X server was lost."));
            break;
        }
        // Replies may have brought events along: they are read before any sleep.
        if (asked)
            continue;

        // Sleep until the server sends something, the owner wakes the stream, a picture comes
        // due or the cursor is to be looked at.
        std::optional<Clock::time_point> deadline;
        auto atLeast = [&](Clock::time_point t) { deadline = deadline ? std::min(*deadline, t) : t; };
        if (dirty || resized)
            atLeast(lastPicture ? *lastPicture + interval : now);
        if (config.showsCursor)
            atLeast(nextCursorLook);
        xcb_flush(x);
        timespec timeout {};
        if (deadline) {
            const auto left = std::max<std::int64_t>(
                0, std::chrono::duration_cast<std::chrono::nanoseconds>(*deadline - Clock::now()).count());
            timeout.tv_sec = left / 1'000'000'000;
            timeout.tv_nsec = left % 1'000'000'000;
        }
        fds[0].revents = fds[1].revents = 0;
        ppoll(fds, 2, deadline ? &timeout : nullptr, nullptr);
        if (fds[1].revents & POLLIN) {
            std::uint64_t count;
            [[maybe_unused]] const auto n = ::read(wakeFd_, &count, sizeof count);
        }
        waited = true;
    }
    if (damage != XCB_NONE && !c.hasError())
        xcb_damage_destroy(x, damage);
}

WindowStream::Frame fitInto(const WindowStream::Frame& frame, std::shared_ptr<QImage> canvas)
{
    canvas->fill(Qt::black);
    const QImage source(frame.data, frame.width, frame.height, frame.stride, QImage::Format_RGB32);
    const QSize fitted = QSize(frame.width, frame.height).scaled(canvas->size(), Qt::KeepAspectRatio);
    {
        QPainter painter(canvas.get());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(
            QRect(QPoint((canvas->width() - fitted.width()) / 2, (canvas->height() - fitted.height()) / 2),
                fitted),
            source);
    }
    WindowStream::Frame fitted_;
    fitted_.data = canvas->constBits();
    fitted_.width = canvas->width();
    fitted_.height = canvas->height();
    fitted_.stride = static_cast<int>(canvas->bytesPerLine());
    fitted_.ptsNs = frame.ptsNs;
    fitted_.owner = std::move(canvas);
    return fitted_;
}

} // namespace bastovin::x11
