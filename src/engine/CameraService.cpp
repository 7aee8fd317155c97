/*
 * Reads one camera on a thread of its own and hands the pictures to a callback on a delivery
 * queue. A picture goes from the reader into a slot that holds one, then through a posted task to
 * Shared::deliver, which passes it on if its session is still the current one. Starting takes the
 * old session out and joins its reader before another device is opened. Posted tasks hold weak
 * references, so work left in a queue keeps neither the camera nor the service alive.
 */
#include "engine/CameraService.h"

#include "engine/EngineLog.h"
#include "platform/DetachedWork.h"
#include "platform/HostClock.h"
#include "platform/v4l2/VideoDevices.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

namespace bastovin {

// One open camera and the thread that reads it. The reader keeps only the newest picture:
// it posts a delivery when none is waiting on the queue, and otherwise replaces the picture
// the waiting delivery will take.
struct CameraService::Session : std::enable_shared_from_this<Session> {
    std::unique_ptr<v4l2::CameraInput> input;
    DeliveryQueue queue;
    // Weak because Shared owns the session; a strong pointer back would keep both alive forever.
    std::weak_ptr<Shared> service;
    bool endReported = false; // guarded by Shared::state
    std::atomic<bool> stopping { false };
    std::thread reader;

    // Guards slot and deliveryPosted together. It is separate from Shared::state, so storing a
    // picture does not wait for a start, a stop or a callback change.
    std::mutex slotMutex;
    std::optional<VideoFrame> slot;
    bool deliveryPosted = false;

    ~Session() { stop(); }

    // Input, queue and service must be set before this call, since the reader uses them without a
    // lock.
    void begin()
    {
        reader = std::thread([this] { read(); });
    }
    void stop()
    {
        stopping = true;
        // A thread cannot join itself, so on the reader only the flag is set. Elsewhere this waits
        // until the read in progress returns. After a join the thread is no longer joinable, which
        // makes a second stop, such as the destructor's, harmless.
        if (reader.joinable() && reader.get_id() != std::this_thread::get_id())
            reader.join();
    }
    void read();
    // Lowers the flag and empties the slot in one locked step, so a picture stored afterwards
    // posts its own delivery instead of being stranded.
    std::optional<VideoFrame> takePicture()
    {
        std::lock_guard lock(slotMutex);
        deliveryPosted = false;
        return std::exchange(slot, std::nullopt);
    }
};

struct CameraService::Shared : std::enable_shared_from_this<Shared> {
    Backend backend;
    std::mutex control; // serialises start and stop; taken before `state`
    std::mutex state; // guards session, the callbacks and Session::endReported
    std::shared_ptr<Session> session;
    FrameCallback onFrame;
    StopCallback onStopped;

    // No lock is needed: the last owner is gone, and weak references can no longer be turned into
    // strong ones.
    ~Shared()
    {
        if (session)
            session->stop();
    }

    // Once the session is null, late deliveries and end reports no longer match it and are
    // dropped. Callers join the reader after `state` is released, so the delivery queue is not
    // held up by a slow read.
    std::shared_ptr<Session> takeSession()
    {
        std::lock_guard lock(state);
        return std::exchange(session, nullptr);
    }
    void start(const std::string& deviceID, const DeliveryQueue& queue);
    void stop();
    void deliver(const std::shared_ptr<Session>& from);
    void ended(const std::shared_ptr<Session>& from, const std::string& reason);
};

void CameraService::Session::read()
{
    using namespace std::chrono_literals;
    bool toldSkip = false;
    // Told on the delivery queue, behind the pictures that came before the end.
    auto reportEnd = [this](std::string reason) {
        queue.post([weakService = service, weakSession = weak_from_this(), reason = std::move(reason)] {
            auto session = weakSession.lock();
            auto shared = weakService.lock();
            if (session && shared)
                shared->ended(session, reason);
        });
    };
    while (!stopping) {
        v4l2::BgraPicture picture;
        std::string error;
        switch (input->read(picture, error)) {
        case v4l2::CameraInput::Read::Again:
            // The pause keeps the loop from spinning while no picture is ready, and is short
            // enough that a stop is noticed soon.
            std::this_thread::sleep_for(4ms);
            continue;
        case v4l2::CameraInput::Read::Skipped:
            if (!std::exchange(toldSkip, true))
                qCWarning(cameraLog) << "a picture was left out:" << error.c_str();
            continue;
        case v4l2::CameraInput::Read::End:
            if (!stopping)
                reportEnd("the camera sent no more pictures");
            return;
        case v4l2::CameraInput::Read::Failed:
            if (!stopping)
                reportEnd(error);
            return;
        case v4l2::CameraInput::Read::Picture:
            break;
        }
        VideoFrame frame = VideoFrame::sharing(std::move(picture), hostclock::nowNs());

        bool post = false;
        {
            std::lock_guard lock(slotMutex);
            slot = std::move(frame);
            // If A, B and C arrive before the queue runs, A posts, B and C only replace the slot,
            // and the delivery takes C. The next picture posts again.
            post = !std::exchange(deliveryPosted, true);
        }
        if (post) {
            queue.post([weakService = service, weakSession = weak_from_this()] {
                auto session = weakSession.lock();
                auto shared = weakService.lock();
                if (session && shared)
                    shared->deliver(session);
            });
        }
    }
}

void CameraService::Shared::deliver(const std::shared_ptr<Session>& from)
{
    // Taken before `state` is locked, so the two mutexes are never held together.
    std::optional<VideoFrame> frame = from->takePicture();
    FrameCallback callback;
    {
        std::lock_guard lock(state);
        // A picture of a camera that has been stopped or replaced goes nowhere.
        if (session != from)
            return;
        // Copied so that the callback runs without `state` held and may itself set callbacks; a
        // change counts from the next picture.
        callback = onFrame;
    }
    if (frame && frame->isValid() && callback)
        callback(*frame);
}

void CameraService::Shared::ended(const std::shared_ptr<Session>& from, const std::string& reason)
{
    StopCallback callback;
    {
        std::lock_guard lock(state);
        // A camera that has been stopped or replaced ended because it was asked to.
        if (session != from || from->endReported)
            return;
        from->endReported = true;
        callback = onStopped;
    }
    qCWarning(cameraLog) << "reading stopped:" << reason.c_str();
    if (callback)
        callback(PlatformError(QStringLiteral("camera"), 1,
            QStringLiteral("The camera stopped: %1").arg(QString::fromStdString(reason))));
}

void CameraService::Shared::start(const std::string& deviceID, const DeliveryQueue& queue)
{
    std::lock_guard controlLock(control);
    // If a later step throws, the old camera is already stopped and no session is current.
    if (auto old = takeSession())
        old->stop();

    const std::vector<Device> devices = backend.devices ? backend.devices() : std::vector<Device> {};
    const Device* device = nullptr;
    // An empty or unknown id falls back to the first camera. `device` points into `devices`, which
    // must stay unchanged until the opens below are done.
    if (!deviceID.empty()) {
        for (const auto& d : devices)
            if (d.id == deviceID)
                device = &d;
    }
    if (!device && !devices.empty())
        device = &devices.front();
    if (!device)
        throw CameraError::noDevice();

    // 1280 x 720 when the camera takes it, else whatever it is set to.
    std::string error;
    auto input = backend.open(*device, true, error);
    if (!input)
        input = backend.open(*device, false, error);
    if (!input)
        throw CameraError::cannotAttach(error.empty() ? "input rejected" : error);

    auto fresh = std::make_shared<Session>();
    fresh->input = std::move(input);
    fresh->queue = queue;
    fresh->service = weak_from_this();
    {
        std::lock_guard lock(state);
        session = fresh;
    }
    // Begun only after the session is published; otherwise the first picture could be delivered
    // while `session` is still null, and be dropped.
    fresh->begin();
}

void CameraService::Shared::stop()
{
    std::lock_guard controlLock(control);
    if (auto old = takeSession())
        old->stop();
}

CameraService::Backend CameraService::videoDeviceBackend()
{
    Backend backend;
    backend.devices = [] {
        std::vector<Device> devices;
        for (const auto& d : v4l2::listVideoDevices())
            devices.push_back({ d.id, d.name });
        return devices;
    };
    backend.open = [](const Device& device, bool preferredSize,
                       std::string& error) -> std::unique_ptr<v4l2::CameraInput> {
        // Device carries no path, so the id is looked up afresh; the camera may have gone since it
        // was listed.
        for (const auto& d : v4l2::listVideoDevices()) {
            if (d.id == device.id)
                return v4l2::CameraInput::openDevice(d.path, preferredSize, error);
        }
        error = "the camera is no longer connected";
        return nullptr;
    };
    return backend;
}

CameraService::CameraService(Backend backend)
    : shared_(std::make_shared<Shared>())
{
    // Set once, before the service can be used, so later reads need no lock.
    shared_->backend = std::move(backend);
}

CameraService::~CameraService()
{
    // Stopped explicitly because background work may still own Shared and delay its destructor.
    shared_->stop();
}

std::vector<CameraService::Device> CameraService::devices() const
{
    return shared_->backend.devices ? shared_->backend.devices() : std::vector<Device> {};
}

void CameraService::setOnFrame(FrameCallback callback)
{
    std::lock_guard lock(shared_->state);
    shared_->onFrame = std::move(callback);
}

void CameraService::setOnStopped(StopCallback callback)
{
    std::lock_guard lock(shared_->state);
    shared_->onStopped = std::move(callback);
}

void CameraService::startNow(const std::string& deviceID, DeliveryQueue queue)
{
    shared_->start(deviceID, queue);
}

void CameraService::stopNow()
{
    shared_->stop();
}

// The blocking work for the thread pool. Made outside the coroutines: lambdas made inside a
// coroutine body do not keep their captures safely with this compiler.
QFuture<std::exception_ptr> CameraService::startWork(std::string deviceID, DeliveryQueue queue)
{
    // The work holds its own reference to Shared, so it can finish after the service is destroyed.
    return runDetached([shared = shared_, deviceID = std::move(deviceID), queue = std::move(queue)] {
        shared->start(deviceID, queue);
    });
}

QFuture<std::exception_ptr> CameraService::stopWork()
{
    return runDetached([shared = shared_] { shared->stop(); });
}

QCoro::Task<> CameraService::start(std::string deviceID, DeliveryQueue queue)
{
    auto work = startWork(std::move(deviceID), std::move(queue));
    // The worker's exception arrives as a value and is thrown again here, in the awaiting
    // coroutine.
    if (auto failure = co_await work)
        std::rethrow_exception(failure);
}

QCoro::Task<> CameraService::stop()
{
    auto work = stopWork();
    co_await work;
}

} // namespace bastovin
