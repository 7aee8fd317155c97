/*
 * Captures X11 windows and their sound, and passes both to the caller's callbacks on a delivery
 * queue. The blocking functions do the work; the coroutine forms run them on pool threads. A start
 * checks the window, gets the sound running, then starts the pictures and last a watch that
 * follows the window's size and state. Picture and sound streams take their ids from one counter,
 * and whatever they deliver is checked against the ids of the current streams, so late arrivals
 * from a stopped stream are dropped. The shared state has one mutex, which is not held while a
 * callback runs.
 */
#include "engine/CaptureService.h"

#include "engine/CaptureRules.h"
#include "engine/WindowWatch.h"
#include "platform/DetachedWork.h"
#include "platform/desktop/ApplicationIdentity.h"
#include "platform/pulse/ProcessTree.h"
#include "platform/pulse/PulseContext.h"
#include "platform/pulse/RecordStream.h"
#include "platform/pulse/SinkInputFollower.h"
#include "platform/x11/Connection.h"
#include "platform/x11/WindowGrabber.h"
#include "platform/x11/WindowPictures.h"
#include "platform/x11/WindowStream.h"
#include "platform/x11/Windows.h"

#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <qcoro/qcorofuture.h>
#include <unistd.h>

namespace bastovin {

namespace {

constexpr int kQueueDepth = 6;
// What sound started ahead of its window stream keeps of what it hands over meanwhile.
constexpr std::int64_t kHeldSoundNs = 2'000'000'000;
// How long the pictures wait for the sound to run.
constexpr auto kSoundStartLimit = std::chrono::seconds(1);
constexpr auto kSoundStartStep = std::chrono::milliseconds(10);
constexpr int kThumbnailThreads = 2;
constexpr int kSampleRate = 48000;
constexpr int kChannels = 2;
const char* const kSoundClientName = "Bastovin";

PlatformError windowNotShown()
{
    return PlatformError(QStringLiteral("x11"), 1,
        QStringLiteral("The window can't be captured while it is minimized or not shown."));
}

RectD toRect(const QRect& r)
{
    return { double(r.x()), double(r.y()), double(r.width()), double(r.height()) };
}

std::vector<SizeD> toSizes(const std::vector<QSize>& sizes)
{
    std::vector<SizeD> result;
    for (const QSize& s : sizes)
        result.push_back({ double(s.width()), double(s.height()) });
    return result;
}

QImage grabWindow(quint32 window)
{
    x11::Connection c;
    x11::requireCaptureSession(c);
    x11::WindowGrabber grabber(c, window, 1);
    x11::awaitRepaint(c, window);
    x11::WindowGrabber::Image image;
    if (grabber.grab(image) != x11::WindowGrabber::Status::Ok)
        throw windowNotShown();
    QImage picture(image.width, image.height, QImage::Format_RGB32);
    // Copied row by row because the grabbed image and the QImage may pad their rows differently.
    // Only the width times four bytes of real pixels are taken from each row.
    for (int y = 0; y < image.height; ++y)
        std::memcpy(picture.scanLine(y), image.buffer->data() + static_cast<std::ptrdiff_t>(y) * image.stride,
            static_cast<std::size_t>(image.width) * 4);
    // Format_RGB32 expects the unused fourth byte of each pixel to be 0xff, so it is filled in
    // after the copy rather than left as the window had it.
    x11::makeOpaque(picture.bits(), picture.width(), picture.height(), int(picture.bytesPerLine()));
    return picture;
}

pulse::RecordStream::Options soundOptions(const char* name)
{
    pulse::RecordStream::Options options;
    options.name = name;
    options.spec = { PA_SAMPLE_FLOAT32LE, kSampleRate, kChannels };
    // At 48000 frames a second, 20 ms are 960 frames. With two channels of 4-byte floats that is
    // 7680 bytes in a fragment.
    options.fragmentMs = 20;
    return options;
}

} // namespace

// The queued report holds the service weakly, so a report still waiting in the queue does not keep
// a released service alive. If the service is gone when its turn comes, the report is dropped.
void CaptureService::reportEnd(const std::weak_ptr<CaptureService>& weak, std::uint64_t stream,
    const DeliveryQueue& queue, PlatformError error)
{
    // Told from the delivery queue: the thread that saw the end (a stream's own, or the sound
    // server's loop) must not be the one that might drop the last hold on the service, which
    // stops and waits for that very thread.
    queue.post([weak, stream, error = std::move(error)] {
        if (auto self = weak.lock())
            self->streamEnded(stream, error);
    });
}

// The code passed to PlatformError is the kind's number plus one, so the first kind gives 1 and
// not 0.
CaptureError::CaptureError(Kind kind, QString message)
    : PlatformError(QStringLiteral("capture"), static_cast<int>(kind) + 1, std::move(message))
    , kind_(kind)
{
}

CaptureError CaptureError::noSoundServer(bool system)
{
    return CaptureError(Kind::NoSoundServer,
        system ? QStringLiteral("System audio isn't available: no sound server is running.")
               : QStringLiteral("The application's sound isn't available: no sound server is running."));
}

CaptureError CaptureError::noSoundOutput()
{
    return CaptureError(Kind::NoSoundOutput,
        QStringLiteral("System audio isn't available: there is no sound output to record."));
}

ContentFilter ContentFilter::desktopIndependentWindow(const CaptureWindow& window)
{
    // The rectangle is relative to the window itself: it starts at 0, 0 and takes only the size
    // from the frame, not its place on the desktop.
    return { window.scWindow, { 0, 0, window.frame.width(), window.frame.height() }, 1.0 };
}

// The window's pictures.
struct CaptureService::WindowStream {
    std::uint64_t id = 0;
    std::unique_ptr<x11::WindowStream> video;

    ~WindowStream() { stop(); }
    // Leaves `video` in place, because stopPicturesNow reads the final counts from it after
    // stopping. The destructor calls this too, so a stream that is merely let go also ends.
    void stop()
    {
        if (video)
            video->stop();
    }
};

// Where the sound streams deliver: nowhere while they run ahead of a window stream (what they
// hand over is held, the last two seconds of it), then the window stream's queue.
struct CaptureService::SoundOutlet {
    std::mutex mutex;
    std::optional<DeliveryQueue> queue;
    // Each job with the end of the sound it carries (0 for a report).
    std::deque<std::pair<std::int64_t, std::function<void()>>> held;

    // A report, or sound (of `soundBytes`, ending at `soundEndNs`), which the queue may refuse
    // when it holds too much of it already.
    void post(std::function<void()> job, std::int64_t soundEndNs = 0, std::size_t soundBytes = 0)
    {
        std::lock_guard lock(mutex);
        if (queue) {
            if (soundBytes > 0)
                queue->postSample(std::move(job), soundBytes);
            else
                queue->post(std::move(job));
            return;
        }
        held.emplace_back(soundEndNs, std::move(job));
        // Sound ending at 5 s drops held sound that ended before 3 s. Reports carry the end 0 and
        // are skipped by the test, so they stay held. Posting a report puts the limit at minus two
        // seconds, which drops nothing.
        const std::int64_t oldest = soundEndNs - kHeldSoundNs;
        std::erase_if(held, [&](const auto& h) { return h.first != 0 && h.first < oldest; });
    }
    // What was held goes first, in order.
    void open(const DeliveryQueue& to)
    {
        // The lock is kept until every held job is passed on and the queue is set. Sound arriving
        // meanwhile waits in post and cannot overtake the older sound.
        std::lock_guard lock(mutex);
        for (auto& [end, job] : held)
            to.post(std::move(job));
        held.clear();
        queue = to;
    }
};

// The window's application sound (its processes' playback streams) or the whole system's (the
// default output's monitor).
struct CaptureService::SoundStream {
    std::uint64_t id = 0;
    AudioMode mode = AudioMode::none;
    qint64 pid = 0;
    std::shared_ptr<SoundOutlet> outlet = std::make_shared<SoundOutlet>();
    std::unique_ptr<pulse::Context> soundServer;
    std::unique_ptr<pulse::SinkInputFollower> application;
    std::unique_ptr<pulse::RecordStream> system;

    ~SoundStream()
    {
        application.reset(); // before the connection they use
        system.reset();
        soundServer.reset();
    }
    // Whether it records: the system's sound has come, or the application's streams that
    // played when it started have been found and each has handed over sound.
    bool runs() const
    {
        // Before either recorder is made the answer is false. With an application recorder,
        // `system` is not looked at.
        return application ? application->isSettled() : system && system->hasDelivered();
    }
};

// The callbacks have a mutex of their own, apart from the one for the streams, so looking one up
// does not wait for a stream being swapped.
struct CaptureService::CallbackState {
    mutable std::mutex mutex;
    Callbacks callbacks;
};

// Everything in here is read and written under `mutex`. Work that can block, such as preparing or
// stopping a stream, takes the pointer out or copies it first and goes on after unlocking.
struct CaptureService::State {
    std::mutex mutex;
    std::shared_ptr<WindowStream> windowStream;
    std::shared_ptr<SoundStream> soundStream;
    std::optional<x11::WindowStream::Config> windowConfig;
    std::shared_ptr<capture::WindowWatch> watchTask;
    // A window stream set up ahead of its start (prepareWindowStreamNow), with what it was made
    // for.
    std::unique_ptr<x11::WindowStream> preparedVideo;
    std::uint64_t preparedId = 0;
    quint32 preparedWindow = 0;
    x11::WindowStream::Config preparedConfig;
    // Set by a stop and cleared by the next start. While it is set, ends of streams are not
    // reported and the window watch is told not to go on.
    bool isStopping = false;
    // Limits the reports to one for each start, even when pictures and sound both fail.
    bool stopReported = false;
    SizeD currentPointSize;
    double pixelsPerPoint = 2;
    // Starts at 1, so the 0 in `countedStream` matches no stream. Ids may be skipped, since they
    // are only compared for equality.
    std::uint64_t nextStreamId = 1;
    // The counts of the window stream started last; its own, once it has stopped.
    std::uint64_t countedStream = 0;
    std::optional<x11::WindowStream::Counts> stoppedCounts;
    // Pictures passed on, and pictures that came after their stream was no longer current. Both
    // belong to the stream in `countedStream` and restart at 0 with it.
    std::int64_t routed = 0;
    std::int64_t discarded = 0;
};

std::shared_ptr<CaptureService> CaptureService::create()
{
    return create(Options {});
}

std::shared_ptr<CaptureService> CaptureService::create(Options options)
{
    // The object must be owned by a shared_ptr from the beginning: the streams and the watch take
    // weak references to it with weak_from_this, and the coroutines need shared_from_this.
    return std::shared_ptr<CaptureService>(new CaptureService(options));
}

CaptureService::CaptureService(Options options)
    : options_(options)
    , callbacks_(std::make_unique<CallbackState>())
    , state_(std::make_unique<State>())
{
}

CaptureService::~CaptureService()
{
    // By now the weak references can no longer be locked, so jobs still waiting in the delivery
    // queue find no service and do nothing.
    stopNow();
}

void CaptureService::setCallbacks(Callbacks callbacks)
{
    std::lock_guard lock(callbacks_->mutex);
    callbacks_->callbacks = std::move(callbacks);
}

// Returns a copy, so the caller runs it after the lock is released and the callback may itself
// call setCallbacks. A callback that was just replaced can therefore still be running for a
// moment.
template <typename F> F CaptureService::callback(F Callbacks::*member) const
{
    std::lock_guard lock(callbacks_->mutex);
    return callbacks_->callbacks.*member;
}

bool CaptureService::canCapture()
{
    // Only a PlatformError is taken as a no; an exception of any other type goes on to the caller.
    try {
        x11::Connection c;
        x11::requireCaptureSession(c);
        return true;
    } catch (const PlatformError&) {
        return false;
    }
}

std::vector<CaptureWindow> CaptureService::listWindowsNow()
{
    x11::Connection c;
    x11::requireCaptureSession(c);
    const auto clients = x11::listClientWindows(c);
    const auto screens = toSizes(x11::screenSizes(c));
    const qint64 ownPid = getpid();

    std::vector<CaptureWindow> windows;
    for (const x11::ClientWindow& client : clients) {
        // The candidate is filled completely before isListed judges it, because the rules need the
        // application's name and id as well as the window's own properties.
        capture::WindowCandidate candidate;
        CaptureWindow& w = candidate.window;
        w.id = client.id;
        w.scWindow = { client.id, client.frame };
        w.title = client.title;
        w.pid = static_cast<qint32>(client.pid);
        w.frame = toRect(client.geometry);
        w.isOnScreen = client.onScreen;
        w.isMinimized = client.hidden;
        w.isFullScreen = client.fullScreen;
        candidate.normalLayer = client.normalLayer;
        candidate.hasOwner = client.pid != 0;
        // A process id of 0 means the owner is unknown. Such a window is not identified and keeps
        // an empty application name; isListed turns it down for the missing owner.
        if (candidate.hasOwner) {
            const ApplicationInfo app = identifyApplication({ client.gtkApplicationId, client.kdeDesktopFile,
                client.wmClassInstance, client.wmClassClass, client.pid });
            w.appName = app.name;
            w.bundleID = app.id;
        }
        if (capture::isListed(candidate, screens, ownPid))
            windows.push_back(std::move(w));
    }
    capture::sortWindows(windows);
    return windows;
}

QImage CaptureService::thumbnailNow(CaptureHandle window, double width)
{
    // One reader per thread: its connection, and the redirections it made, last as long as the
    // thread (see thumbnailPool).
    thread_local std::unique_ptr<x11::WindowPictures> reader;
    // Made on a thread's first picture, and again when the old reader has become unusable, so one
    // lost connection does not spoil the thread's later pictures.
    if (!reader || !reader->usable())
        reader = std::make_unique<x11::WindowPictures>();
    const std::optional<QImage> full = reader->read(window.client, window.frame);
    if (!full)
        throw windowNotShown();
    const int w = std::max(1, static_cast<int>(width));
    // The height follows from the width: a 1600 x 900 window at width 320 gives 180. Very flat
    // windows would round to 0, so each side is at least 1: 2000 x 3 at width 200 gives 0.3, which
    // becomes 1.
    const int h = std::max(1, static_cast<int>(w * double(full->height()) / std::max(1, full->width())));
    return full->scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

CaptureService::Screenshot CaptureService::snapshotNow(CaptureHandle window)
{
    // One pixel per point: the picture is the window's own size.
    return { grabWindow(window.client), 1.0 };
}

// The blocking work of each operation, handed to the thread pool. Made outside the
// coroutines: lambdas made inside a coroutine body do not keep their captures safely with this
// compiler.
namespace {

// The job and the waiting coroutine share the result, so it outlives whichever ends first.
// Failures come back as an exception pointer, null on success, which the coroutine rethrows on its
// own side; the result is read only after that check.
QFuture<std::exception_ptr> listInBackground(std::shared_ptr<std::vector<CaptureWindow>> result)
{
    return runDetached([result] { *result = CaptureService::listWindowsNow(); });
}

// The window list's pictures have a pool of their own, so a recording's start on the shared pool
// never waits behind them, and a batch of them takes few X connections. Its threads end after a
// few idle seconds, and with them their readers' redirections: a batch of pictures redirects a
// window once.
class ThumbnailPool : public QThreadPool {
public:
    ThumbnailPool()
    {
        setMaxThreadCount(kThumbnailThreads);
        setExpiryTimeout(3000);
    }
};

QThreadPool* thumbnailPool()
{
    static ThumbnailPool pool;
    return &pool;
}

QFuture<std::exception_ptr> thumbnailInBackground(
    std::shared_ptr<QImage> result, CaptureHandle window, double width)
{
    return runDetached(
        thumbnailPool(), [result, window, width] { *result = CaptureService::thumbnailNow(window, width); });
}

QFuture<std::exception_ptr> snapshotInBackground(
    std::shared_ptr<CaptureService::Screenshot> result, CaptureHandle window)
{
    return runDetached([result, window] { *result = CaptureService::snapshotNow(window); });
}

// The job holds the service strongly, so the service cannot be destroyed while a start is under
// way on the pool thread.
QFuture<std::exception_ptr> startInBackground(std::shared_ptr<CaptureService> service,
    CaptureService::Target target, int fps, bool hideCursor, AudioMode audioMode, DeliveryQueue queue)
{
    return runDetached([service, target = std::move(target), fps, hideCursor, audioMode, queue] {
        service->startWindowStreamNow(target, fps, hideCursor, audioMode, queue);
    });
}

QFuture<std::exception_ptr> stopInBackground(std::shared_ptr<CaptureService> service)
{
    return runDetached([service] { service->stopNow(); });
}

} // namespace

QCoro::Task<std::vector<CaptureWindow>> CaptureService::listWindows()
{
    auto result = std::make_shared<std::vector<CaptureWindow>>();
    auto work = listInBackground(result);
    if (auto failure = co_await work)
        std::rethrow_exception(failure);
    co_return std::move(*result);
}

QCoro::Task<QImage> CaptureService::thumbnail(CaptureHandle window, double width)
{
    auto result = std::make_shared<QImage>();
    auto work = thumbnailInBackground(result, window, width);
    if (auto failure = co_await work)
        std::rethrow_exception(failure);
    co_return *result;
}

QCoro::Task<CaptureService::Screenshot> CaptureService::snapshot(CaptureHandle window)
{
    auto result = std::make_shared<Screenshot>();
    auto work = snapshotInBackground(result, window);
    if (auto failure = co_await work)
        std::rethrow_exception(failure);
    co_return *result;
}

QCoro::Task<> CaptureService::startWindowStream(
    Target target, int fps, bool hideCursor, AudioMode audioMode, DeliveryQueue queue)
{
    auto work
        = startInBackground(shared_from_this(), std::move(target), fps, hideCursor, audioMode, std::move(queue));
    if (auto failure = co_await work)
        std::rethrow_exception(failure);
}

QCoro::Task<> CaptureService::stop()
{
    auto work = stopInBackground(shared_from_this());
    // The returned failure is not looked at: a stop that went wrong ends quietly for the caller.
    co_await work;
}

namespace {

quint32 streamWindow(const CaptureService::Target& target)
{
    // The client window in the capture handle comes first. The window's own id stands in when the
    // handle has none, which is a client of 0.
    return target.window.scWindow.client ? target.window.scWindow.client : target.window.id;
}

x11::WindowStream::Config streamConfig(const CaptureService::Target& target, int fps, bool hideCursor)
{
    // The size comes from the target, not from the window as it is now: 1280 x 720 points at scale
    // 2 give 2560 x 1440 pixels. A rate below 1 is raised to 1.
    const QSize pixels = capture::streamPixelSize({ target.pointWidth, target.pointHeight }, target.scale);
    x11::WindowStream::Config config;
    config.width = pixels.width();
    config.height = pixels.height();
    config.fps = std::max(1, fps);
    config.showsCursor = !hideCursor;
    config.queueDepth = kQueueDepth;
    return config;
}

} // namespace

std::unique_ptr<x11::WindowStream> CaptureService::makeVideoStream(
    quint32 window, const x11::WindowStream::Config& config, std::uint64_t id, const DeliveryQueue& queue)
{
    // The service owns the stream and the stream owns these callbacks, so a strong reference here
    // would keep both alive for good.
    const std::weak_ptr<CaptureService> weak = weak_from_this();
    const DeliveryQueue delivery = queue;
    return std::make_unique<x11::WindowStream>(
        window, config,
        [weak, id, delivery](x11::WindowStream::Frame picture) {
            VideoFrame frame = VideoFrame::sharing(std::move(picture), picture.ptsNs);
            // The picture's job carries the id the stream was made with. By the time the job runs,
            // that stream may have been stopped or replaced, and route can tell from the id.
            delivery.post([weak, id, frame = std::move(frame)] {
                if (auto self = weak.lock())
                    self->route(id, frame);
            });
        },
        [weak, id, delivery](const QString& reason) {
            reportEnd(weak, id, delivery, PlatformError(QStringLiteral("x11"), 2, reason));
        });
}

// Builds and prepares a stream without starting it; startWindowStreamNow takes it over when
// window, size, rate and cursor setting agree. Its pictures go to the queue given here whatever
// queue the start names, so both calls need the same one.
void CaptureService::prepareWindowStreamNow(
    const Target& target, int fps, bool hideCursor, const DeliveryQueue& queue)
{
    const quint32 windowID = streamWindow(target);
    const x11::WindowStream::Config config = streamConfig(target, fps, hideCursor);
    std::uint64_t id = 0;
    {
        std::lock_guard lock(state_->mutex);
        id = state_->nextStreamId++;
    }
    std::unique_ptr<x11::WindowStream> video = makeVideoStream(windowID, config, id, queue);
    video->prepare();
    // Declared outside the locked block so that an earlier prepared stream is destroyed after the
    // lock is released.
    std::unique_ptr<x11::WindowStream> replaced;
    {
        std::lock_guard lock(state_->mutex);
        replaced = std::exchange(state_->preparedVideo, std::move(video));
        state_->preparedId = id;
        state_->preparedWindow = windowID;
        state_->preparedConfig = config;
    }
}

void CaptureService::startWindowStreamNow(
    const Target& target, int fps, bool hideCursor, AudioMode audioMode, const DeliveryQueue& queue)
{
    const quint32 windowID = streamWindow(target);

    // The size the window has now; the stream's size comes from the target. A window that is
    // gone by now cannot be recorded.
    SizeD windowSize;
    {
        x11::Connection c;
        x11::requireCaptureSession(c);
        const auto now = x11::lookupWindow(c, windowID);
        // A window id can be given again after its window closes, so a different process id counts
        // as the window being gone. The comparison is made only when both ids are known.
        if (!now || (target.window.pid > 0 && now->pid > 0 && now->pid != target.window.pid))
            throw windowNotShown();
        windowSize = { double(now->geometry.width()), double(now->geometry.height()) };
    }
    const x11::WindowStream::Config config = streamConfig(target, fps, hideCursor);

    // The sound first: started ahead for this window it is taken over, else started now, and
    // the pictures wait until it runs, so the recording has its sound from its first picture.
    std::shared_ptr<SoundStream> sound;
    std::unique_ptr<x11::WindowStream> prepared;
    {
        std::lock_guard lock(state_->mutex);
        // Both flags are cleared before anything is started. If isStopping were still set from the
        // last stop, streamEnded would swallow a failure of the sound during the wait below.
        state_->isStopping = false;
        state_->stopReported = false;
        sound = state_->soundStream;
        // Only the state lets go here. The local `sound` still holds the stream, so it is torn
        // down by the same test below, after the lock is released. A mode of none differs from
        // that of a running stream and so ends it as well.
        if (sound && (sound->mode != audioMode || sound->pid != target.window.pid))
            state_->soundStream.reset();
    }
    if (sound && (sound->mode != audioMode || sound->pid != target.window.pid))
        sound.reset(); // another window's, or another kind: it stops here
    if (!sound && audioMode != AudioMode::none) {
        sound = makeSoundStream(target.window, audioMode);
        std::lock_guard lock(state_->mutex);
        state_->soundStream = sound;
    }
    if (sound) {
        // Opened before the wait, so sound held since an early start reaches the queue ahead of
        // the first picture.
        sound->outlet->open(queue);
        const auto limit = std::chrono::steady_clock::now() + kSoundStartLimit;
        // At most about a hundred looks of 10 ms each, without holding the state's lock. When the
        // limit passes, the start goes on anyway, so an application that stays silent cannot hold
        // up the pictures.
        while (!sound->runs() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(kSoundStartStep);
    }

    auto stream = std::make_shared<WindowStream>();
    {
        std::lock_guard lock(state_->mutex);
        state_->currentPointSize = windowSize;
        state_->pixelsPerPoint = target.scale;
        state_->windowConfig = config;
        // The stream prepared for this very window and picture is the one to start; one made
        // for anything else is let go.
        const x11::WindowStream::Config& p = state_->preparedConfig;
        // queueDepth is left out of the comparison because streamConfig gives every stream the
        // same one.
        if (state_->preparedVideo && state_->preparedWindow == windowID && p.width == config.width
            && p.height == config.height && p.fps == config.fps && p.showsCursor == config.showsCursor) {
            stream->video = std::move(state_->preparedVideo);
            // The prepared stream's callbacks already carry the id it was made with, so that id is
            // kept. A new one would make route drop all its pictures.
            stream->id = state_->preparedId;
        } else {
            prepared = std::move(state_->preparedVideo);
            stream->id = state_->nextStreamId++;
        }
    }
    prepared.reset();
    if (!stream->video) {
        try {
            stream->video = makeVideoStream(windowID, config, stream->id, queue);
        } catch (...) {
            // The sound is already running and stored in the state at this point, so it is stopped
            // before the error goes on to the caller.
            stopNow();
            throw;
        }
    }

    {
        std::lock_guard lock(state_->mutex);
        // Stored before the stream starts: route drops pictures whose id is not the current one,
        // and the first may come at once. The counts are reset under the same lock, so they belong
        // to this stream from its first picture.
        state_->windowStream = stream;
        state_->countedStream = stream->id;
        state_->stoppedCounts.reset();
        state_->routed = 0;
        state_->discarded = 0;
    }
    stream->video->start();
    // Last, because the watch compares the window with the point size stored above and resizes the
    // stream that is now current.
    startWindowWatch(windowID, target.window.pid);
}

// Starts sound ahead of the window stream. Its outlet is not opened here, so the sound is held
// until startWindowStreamNow takes the stream over, which needs the same mode and process id.
void CaptureService::startSoundNow(const CaptureWindow& window, AudioMode audioMode)
{
    if (audioMode == AudioMode::none)
        return;
    // The new stream is made before the old one is swapped out. If making it throws, the state
    // keeps the stream it had.
    std::shared_ptr<SoundStream> sound = makeSoundStream(window, audioMode);
    std::shared_ptr<SoundStream> previous;
    {
        std::lock_guard lock(state_->mutex);
        previous = std::exchange(state_->soundStream, std::move(sound));
    }
    previous.reset(); // a replaced one stops here, outside the lock
}

bool CaptureService::soundRuns() const
{
    std::lock_guard lock(state_->mutex);
    return state_->soundStream && state_->soundStream->runs();
}

// Makes and starts a recorder but does not store it in the state: the caller does, and until then
// route drops its sound as not current. On a failure the half-built stream is released by its own
// destructor, in the order the connection needs.
std::shared_ptr<CaptureService::SoundStream> CaptureService::makeSoundStream(
    const CaptureWindow& window, AudioMode audioMode)
{
    const bool system = audioMode == AudioMode::system;
    auto sound = std::make_shared<SoundStream>();
    sound->mode = audioMode;
    sound->pid = window.pid;
    {
        std::lock_guard lock(state_->mutex);
        sound->id = state_->nextStreamId++;
    }
    try {
        sound->soundServer = std::make_unique<pulse::Context>(kSoundClientName);
    } catch (const pulse::PulseError&) {
        throw CaptureError::noSoundServer(system);
    }

    const std::weak_ptr<CaptureService> weak = weak_from_this();
    const std::uint64_t id = sound->id;
    // Held weakly: once the sound stream and its outlet are gone, sound still coming in and late
    // reports are dropped.
    const std::weak_ptr<SoundOutlet> outlet = sound->outlet;
    // Told once the outlet delivers, on the queue, like the sound before it.
    auto ended = [weak, id, outlet](const QString& message) {
        if (auto to = outlet.lock())
            to->post([weak, id, message] {
                if (auto self = weak.lock())
                    self->streamEnded(id, PlatformError(QStringLiteral("pulse"), 1, message));
            });
    };
    auto deliver = [weak, id, outlet](AudioBuffer buffer) {
        auto to = outlet.lock();
        if (!to)
            return;
        // The end time and the size are read before the buffer is moved into the job. The outlet
        // needs the end to judge which held sound is too old, and the size so that the queue can
        // refuse too much of it.
        const std::int64_t end = buffer.ptsNs + buffer.frames * 1'000'000'000 / kSampleRate;
        const std::size_t bytes = buffer.bytes.size();
        to->post(
            [weak, id, buffer = std::move(buffer)] {
                if (auto self = weak.lock())
                    self->route(id, buffer);
            },
            end, bytes);
    };

    if (!system) {
        sound->soundServer->setFailureHandler([ended](const std::string& reason) {
            ended(QStringLiteral("The sound server stopped: %1").arg(QString::fromStdString(reason)));
        });
        // The window's process and every process it started: browsers and many players make
        // their sound in a child process.
        const qint64 pid = window.pid;
        try {
            sound->application = std::make_unique<pulse::SinkInputFollower>(
                *sound->soundServer,
                [pid](const pulse::Context::SinkInputInfo& input) {
                    // A window without a known process matches no playback stream. Our own process
                    // is left out by id, because it may itself be a descendant of the captured
                    // one, for example when it was started from a terminal that is being recorded.
                    return pid > 0 && input.pid != getpid() && pulse::isSameOrDescendant(input.pid, pid);
                },
                soundOptions("application sound"),
                [deliver](std::uint32_t input, const void* data, std::size_t bytes, std::int64_t first) {
                    // The playback stream's number goes along with the buffer, so the sound of
                    // several streams of one application can be told apart.
                    deliver(AudioBuffer::copyOfFloats(data, bytes, kSampleRate, kChannels, first, input));
                });
        } catch (const pulse::PulseError& error) {
            throw PlatformError(QStringLiteral("pulse"), 2, QString::fromStdString(error.what()));
        }
        return sound;
    }

    // What the default output plays, through its monitor. It includes our own sound, but the
    // program plays none while it records.
    std::string monitor;
    try {
        const auto server = sound->soundServer->serverInfo();
        // No default output, or one that is not found, leaves `monitor` empty and becomes the
        // error for a missing sound output. Only a failing question to the server becomes the
        // error for a missing server.
        if (!server.defaultSinkName.empty())
            if (const auto sink = sound->soundServer->sinkByName(server.defaultSinkName))
                monitor = sink->monitorSourceName;
    } catch (const pulse::PulseError&) {
        throw CaptureError::noSoundServer(true);
    }
    if (monitor.empty())
        throw CaptureError::noSoundOutput();

    // Given to both the connection and the recorder, so one loss may be reported twice.
    // streamEnded lets only the first through.
    auto systemEnded = [ended](const std::string& reason) {
        ended(QStringLiteral("The system sound stopped: %1").arg(QString::fromStdString(reason)));
    };
    sound->soundServer->setFailureHandler(systemEnded);
    pulse::RecordStream::Options options = soundOptions("system sound");
    options.source = monitor;
    try {
        sound->system = std::make_unique<pulse::RecordStream>(
            *sound->soundServer, options,
            [deliver](const void* data, std::size_t bytes, std::int64_t first) {
                deliver(AudioBuffer::copyOfFloats(data, bytes, kSampleRate, kChannels, first));
            },
            systemEnded);
    } catch (const pulse::PulseError& error) {
        // The output may disappear between the question above and the start of the recording. The
        // caller then gets the same error as when there was none to begin with.
        if (error.kind() == pulse::PulseError::Kind::NoSuchDevice)
            throw CaptureError::noSoundOutput();
        throw PlatformError(QStringLiteral("pulse"), 2, QString::fromStdString(error.what()));
    }
    return sound;
}

void CaptureService::startWindowWatch(quint32 window, qint64 pid)
{
    const std::weak_ptr<CaptureService> weak = weak_from_this();
    // The watch's own connection, opened on its thread at the first look.
    auto connection = std::make_shared<std::unique_ptr<x11::Connection>>();
    // An attempt that fails stores nothing, so the next look tries again. Both functions below use
    // the same connection through the shared pointer.
    auto open = [connection]() -> x11::Connection* {
        if (!*connection) {
            try {
                *connection = std::make_unique<x11::Connection>();
            } catch (...) {
                return nullptr;
            }
        }
        return connection->get();
    };

    capture::WindowWatch::Desktop desktop;
    desktop.look = [open, window, pid]() -> std::optional<capture::WindowWatch::Look> {
        x11::Connection* c = open();
        if (!c)
            return std::nullopt;
        const auto state = x11::lookupWindow(*c, window);
        // Another process's window under the same id: ours was closed and its id given again.
        if (!state || (pid > 0 && state->pid > 0 && state->pid != pid))
            return std::nullopt;
        return capture::WindowWatch::Look { toRect(state->geometry), state->onScreen };
    };
    desktop.screens = [open] {
        x11::Connection* c = open();
        return c ? toSizes(x11::screenSizes(*c)) : std::vector<SizeD>();
    };

    capture::WindowWatch::Handlers handlers;
    // The service owns the watch, so the handlers hold it weakly. A service that is gone counts as
    // a reason to end, just like a stop.
    handlers.keepGoing = [weak] {
        auto self = weak.lock();
        if (!self)
            return false;
        std::lock_guard lock(self->state_->mutex);
        return !self->state_->isStopping;
    };
    handlers.frame = [weak](const RectD& bounds) {
        if (auto self = weak.lock())
            if (auto windowFrame = self->callback(&Callbacks::windowFrame))
                windowFrame(bounds);
    };
    handlers.event = [weak](capture::WindowWatch::Event event) {
        if (auto self = weak.lock())
            if (auto windowEvent = self->callback(&Callbacks::windowEvent))
                windowEvent(event == capture::WindowWatch::Event::closed ? WindowEvent::closed
                                                                         : WindowEvent::minimized);
    };
    // Gives the size in points that the stream was last set to, not its pixels, so it can be
    // compared directly with the window's geometry.
    handlers.streamSize = [weak] {
        auto self = weak.lock();
        if (!self)
            return SizeD {};
        std::lock_guard lock(self->state_->mutex);
        return self->state_->currentPointSize;
    };
    handlers.resize = [weak](const SizeD& size) {
        if (auto self = weak.lock())
            self->resize(size);
    };

    auto watch = std::make_shared<capture::WindowWatch>(
        std::move(desktop), std::move(handlers), options_.watchInterval);
    std::shared_ptr<capture::WindowWatch> previous;
    {
        std::lock_guard lock(state_->mutex);
        previous = std::exchange(state_->watchTask, std::move(watch));
    }
    previous.reset(); // replaced watches end
}

void CaptureService::resize(const SizeD& size)
{
    std::shared_ptr<WindowStream> stream;
    QSize pixels;
    {
        std::lock_guard lock(state_->mutex);
        // Written as a negated "greater than 1" so that a size that is not a number is turned down
        // too, along with empty ones.
        if (!state_->windowStream || !state_->windowConfig || !(size.w > 1 && size.h > 1))
            return;
        state_->currentPointSize = size;
        // The scale stays the one the stream was started with: 801 x 601 points at 1.25 give
        // 1001.25 x 751.25, which becomes 1000 x 750.
        pixels = capture::streamPixelSize(size, state_->pixelsPerPoint);
        state_->windowConfig->width = pixels.width();
        state_->windowConfig->height = pixels.height();
        stream = state_->windowStream;
    }
    // Called without the lock. The local shared pointer keeps the stream alive if a stop takes it
    // out of the state at the same moment.
    if (stream->video)
        stream->video->setSize(pixels.width(), pixels.height());
}

// Ends the pictures and the watch but leaves the sound recording. The window stream stays in the
// state, so pictures already waiting in the queue are still routed; stopNow is what makes them
// count as discarded.
void CaptureService::stopPicturesNow()
{
    std::shared_ptr<capture::WindowWatch> watch;
    std::shared_ptr<WindowStream> window;
    std::unique_ptr<x11::WindowStream> prepared;
    {
        std::lock_guard lock(state_->mutex);
        // Set before anything is stopped, so the ends that follow are not reported as failures.
        state_->isStopping = true;
        prepared = std::move(state_->preparedVideo);
        watch = std::move(state_->watchTask);
        window = state_->windowStream;
    }
    prepared.reset();
    if (watch)
        watch->stop();
    if (window) {
        window->stop();
        std::lock_guard lock(state_->mutex);
        // Read after the stream has stopped, so the numbers are final. The id is checked because
        // another start may have taken over the counts since the lock was released.
        if (window->id == state_->countedStream && window->video)
            state_->stoppedCounts = window->video->counts();
    }
}

void CaptureService::stopNow()
{
    // The pictures go first, so their final counts are stored before the stream itself is
    // released. A second call finds the pointers empty and has nothing left to stop.
    stopPicturesNow();
    std::shared_ptr<WindowStream> window;
    std::shared_ptr<SoundStream> sound;
    {
        std::lock_guard lock(state_->mutex);
        window = std::move(state_->windowStream);
        sound = std::move(state_->soundStream);
    }
    // Released outside the lock: ending a stream can wait for its thread, and that thread may need
    // the mutex.
    window.reset();
    sound.reset();
}

CaptureService::FrameCounts CaptureService::frameCounts() const
{
    std::lock_guard lock(state_->mutex);
    x11::WindowStream::Counts stream;
    // The stored counts come first, since after stopNow the stream is no longer there to ask.
    if (state_->stoppedCounts)
        stream = *state_->stoppedCounts;
    else if (state_->windowStream && state_->windowStream->id == state_->countedStream && state_->windowStream->video)
        stream = state_->windowStream->video->counts();
    // Pictures that arrived too late because of a stop are not expected ones: with 100 expected
    // and 3 discarded, 97 are reported, which matches 97 routed.
    return { stream.expected - state_->discarded, state_->routed, stream.skipped };
}

void CaptureService::route(std::uint64_t stream, const VideoFrame& frame)
{
    if (!frame.isValid())
        return;
    {
        std::lock_guard lock(state_->mutex);
        // Pictures of a stream that was stopped (or of an older one) are dropped.
        if (!state_->windowStream || state_->windowStream->id != stream) {
            // Only pictures of the counted stream are noted. Those of an older stream were never
            // part of its expected number.
            if (stream == state_->countedStream)
                ++state_->discarded;
            return;
        }
        // Counted before the callback is looked up, so a picture counts as routed even when no
        // video callback is set.
        ++state_->routed;
    }
    if (auto video = callback(&Callbacks::video))
        video(frame);
}

void CaptureService::route(std::uint64_t stream, const AudioBuffer& buffer)
{
    if (!buffer.isValid())
        return;
    // Also stands for "not current": when no running stream has this id the mode stays none, and
    // neither branch below passes the sound on.
    AudioMode mode = AudioMode::none;
    {
        std::lock_guard lock(state_->mutex);
        // Sound of a stream that was stopped (or replaced) is dropped.
        if (state_->soundStream && state_->soundStream->id == stream)
            mode = state_->soundStream->mode;
    }
    if (mode == AudioMode::app) {
        if (auto appAudio = callback(&Callbacks::appAudio))
            appAudio(buffer);
    } else if (mode == AudioMode::system) {
        if (auto systemAudio = callback(&Callbacks::systemAudio))
            systemAudio(buffer);
    }
}

// Runs on the delivery queue and only reports: it stops nothing, so when the sound fails the
// pictures go on until the owner calls a stop.
void CaptureService::streamEnded(std::uint64_t stream, const PlatformError& error)
{
    {
        std::lock_guard lock(state_->mutex);
        const bool current = (state_->windowStream && state_->windowStream->id == stream)
            || (state_->soundStream && state_->soundStream->id == stream);
        // Ends caused by our own stop, ends of replaced streams and second failures after the
        // first are all ignored. The flag is set under the same lock as the test, so two reports
        // cannot both pass.
        if (state_->isStopping || !current || state_->stopReported)
            return;
        state_->stopReported = true;
    }
    if (auto stopped = callback(&Callbacks::stopped))
        stopped(error);
}

} // namespace bastovin
