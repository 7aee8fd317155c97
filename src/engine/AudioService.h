#pragma once

#include "engine/AudioBuffer.h"

#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace bastovin {

class SerialQueue;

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
    struct Device {
        std::string id; // the source's name, which stays the same across restarts
        std::string name; // its description
        bool operator==(const Device&) const = default;
    };

    // The buffer's ptsNs is the host-clock time of its first frame.
    using SampleCallback = std::function<void(const AudioBuffer&)>;

    AudioService();
    ~AudioService(); // stops a running microphone
    AudioService(const AudioService&) = delete;
    AudioService& operator=(const AudioService&) = delete;

    // The microphones in the server's order; empty when there is no sound server. Any thread.
    std::vector<Device> devices() const;

    // Records from the microphone with this id (empty, or an id no longer present: the default
    // microphone) and delivers on `queue`, which must outlive the running microphone. A running
    // microphone is stopped first. The work runs off the calling thread; throws
    // AudioServiceError.
    QCoro::Task<> start(std::string deviceID, SerialQueue& queue);
    // Stops the running microphone, if any; reports nothing. Runs off the calling thread.
    QCoro::Task<> stop();

    // Blocking forms of start and stop, for callers that are already off the main thread.
    void startNow(const std::string& deviceID, SerialQueue& queue);
    void stopNow();

    // Called on the delivery queue with each buffer. Stays set across stop and start.
    void setOnSample(SampleCallback callback);

private:
    struct Shared;
    struct Session;
    std::shared_ptr<Shared> shared_;
};

} // namespace bastovin
