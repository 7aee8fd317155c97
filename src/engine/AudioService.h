#pragma once

#include "engine/AudioBuffer.h"
#include "engine/AudioDevice.h"
#include "platform/PlatformError.h"
#include "platform/SerialQueue.h"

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

class AudioServiceError : public std::runtime_error {
public:
    enum class Kind { CannotAttach, NoDevice };

    static AudioServiceError cannotAttach(const std::string& text)
    {
        return AudioServiceError(Kind::CannotAttach, "Couldn't use the microphone: " + text);
    }
    static AudioServiceError noDevice()
    {
        return AudioServiceError(Kind::NoDevice, "No microphone was found.");
    }

    Kind kind() const { return kind_; }

private:
    AudioServiceError(Kind kind, const std::string& description)
        : std::runtime_error(description)
        , kind_(kind)
    {
    }
    Kind kind_;
};

// The microphone: lists the sound server's inputs (its sources, leaving out the monitors of
// outputs) and, while started, delivers the sound of one of them on the queue it was started
// with (the writer's queue during a recording), each buffer stamped on the host clock.
class AudioService {
public:
    using Device = AudioDevice;

    // The buffer's ptsNs is the host-clock time of its first frame.
    using SampleCallback = std::function<void(const AudioBuffer&)>;
    // The microphone's sound ended on its own (the device went away, the sound server
    // stopped), with the reason; not called after stop.
    using StopCallback = std::function<void(std::optional<PlatformError>)>;

    AudioService();
    ~AudioService(); // stops a running microphone
    AudioService(const AudioService&) = delete;
    AudioService& operator=(const AudioService&) = delete;

    // The microphones in the server's order; empty when there is no sound server. Any thread.
    std::vector<Device> devices() const;

    // Records from the microphone with this id (empty, or an id no longer present: the default
    // microphone) and delivers on `queue`; once that queue has closed, the sound goes nowhere.
    // A running microphone is stopped first. The work runs off the calling thread; throws
    // AudioServiceError.
    QCoro::Task<> start(std::string deviceID, DeliveryQueue queue);
    // Stops the running microphone, if any; reports nothing. Runs off the calling thread.
    QCoro::Task<> stop();

    // Blocking forms of start and stop, for callers that are already off the main thread.
    void startNow(const std::string& deviceID, DeliveryQueue queue);
    void stopNow();

    // How long the pieces are that the running microphone hands over, in nanoseconds: the small
    // ones asked for, or what the sound server took instead (a source with a fixed latency of
    // its own, such as a virtual one, posts seconds at a time). 0 when none runs. Off the main
    // thread: it asks the sound server's loop.
    std::int64_t pieceNs() const;

    // Called on the delivery queue with each buffer. Stays set across stop and start.
    void setOnSample(SampleCallback callback);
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
