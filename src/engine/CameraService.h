#pragma once

#include "engine/VideoFrame.h"
#include "platform/PlatformError.h"
#include "platform/SerialQueue.h"
#include "platform/v4l2/CameraInput.h"

#include <QFuture>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace bastovin {

class CameraError : public std::runtime_error {
public:
    enum class Kind { CannotAttach, NoDevice };

    static CameraError cannotAttach(const std::string& text)
    {
        return CameraError(Kind::CannotAttach, "Couldn't use the camera: " + text);
    }
    static CameraError noDevice() { return CameraError(Kind::NoDevice, "No camera was found."); }

    Kind kind() const { return kind_; }

private:
    CameraError(Kind kind, const std::string& description)
        : std::runtime_error(description)
        , kind_(kind)
    {
    }
    Kind kind_;
};

// The webcam: lists the cameras and, while started, delivers the newest BGRA picture of one of
// them on the queue it was started with (the writer's queue during a recording). Pictures the
// receiver has not caught up with are replaced, never queued behind each other.
class CameraService {
public:
    struct Device {
        std::string id;
        std::string name;
        bool operator==(const Device&) const = default;
    };

    using FrameCallback = std::function<void(const VideoFrame&)>;
    // The camera's pictures ended on its own (unplugged, a read error), with the reason; not
    // called after stop.
    using StopCallback = std::function<void(std::optional<PlatformError>)>;

    // Where cameras come from: V4L2 nodes by default. `open` opens a listed camera; with
    // `preferredSize` it asks for 1280 x 720. It gives nullptr with a reason when it cannot.
    struct Backend {
        std::function<std::vector<Device>()> devices;
        std::function<std::unique_ptr<v4l2::CameraInput>(
            const Device&, bool preferredSize, std::string& error)>
            open;
    };
    static Backend videoDeviceBackend();

    explicit CameraService(Backend backend = videoDeviceBackend());
    ~CameraService(); // stops a running camera
    CameraService(const CameraService&) = delete;
    CameraService& operator=(const CameraService&) = delete;

    // The cameras in the system's order; the first is the default. Any thread.
    std::vector<Device> devices() const;

    // Opens the camera with this id (empty, or an id no longer present: the default camera) and
    // delivers its pictures on `queue`; once that queue has closed, they go nowhere. A running
    // camera is stopped first. The work runs off the calling thread; throws CameraError.
    QCoro::Task<> start(std::string deviceID, DeliveryQueue queue);
    // Stops the running camera, if any; reports nothing. Runs off the calling thread.
    QCoro::Task<> stop();

    // Blocking forms of start and stop, for callers that are already off the main thread.
    void startNow(const std::string& deviceID, DeliveryQueue queue);
    void stopNow();

    // Called on the delivery queue with each picture. Stays set across stop and start.
    void setOnFrame(FrameCallback callback);
    // Called on the delivery queue, at most once per start. Stays set across stop and start.
    void setOnStopped(StopCallback callback);

private:
    struct Shared;
    struct Session;
    QFuture<std::exception_ptr> startWork(std::string deviceID, DeliveryQueue queue);
    QFuture<std::exception_ptr> stopWork();

    std::shared_ptr<Shared> shared_;
};

} // namespace bastovin
