#pragma once

#include "platform/pulse/PulseContext.h"
#include "platform/pulse/RecordStream.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace bastovin::pulse {

// Records the playback streams (sink inputs) that `matches` picks, each through its own
// monitor stream, so nothing else that plays on the same output is heard. Streams that start
// later are picked up; streams that end are let go, which is not an error; a stream moved to
// another output is followed there.
class SinkInputFollower {
public:
    using Matcher = std::function<bool(const Context::SinkInputInfo&)>;
    // On the loop thread: data of one followed sink input, stamped like RecordStream's.
    using DataHandler = std::function<void(
        std::uint32_t sinkInput, const void* data, std::size_t bytes, std::int64_t firstFrameNs)>;

    // `base` gives the name, sample format and fragment size of every monitor stream. Throws
    // PulseError when the server will not tell about its playback streams.
    SinkInputFollower(Context& context, Matcher matches, RecordStream::Options base, DataHandler onData);
    ~SinkInputFollower();

    SinkInputFollower(const SinkInputFollower&) = delete;
    SinkInputFollower& operator=(const SinkInputFollower&) = delete;

    // The sink inputs recorded now.
    std::vector<std::uint32_t> followed() const;
    // Whether it has found the playback streams there were when it started and every one it
    // records has handed over sound: from then on it records what they play.
    bool isSettled() const;

private:
    struct Pending {
        SinkInputFollower* self;
        std::uint32_t sinkInput;
        pa_operation* operation = nullptr;
    };

    void follow();
    void consider(std::uint32_t sinkInput); // on the loop thread
    void attach(std::uint32_t sinkInput, const std::string& monitorSource);
    Pending& track(std::uint32_t sinkInput);
    void finish(Pending* pending);
    static void recheck(pa_mainloop_api* api, pa_defer_event* event, void* self);

    Context& context_;
    Matcher matches_;
    RecordStream::Options base_;
    DataHandler onData_;
    int subscription_ = 0;
    // All below is touched only with the loop locked.
    std::map<std::uint32_t, std::unique_ptr<RecordStream>> streams_;
    std::list<Pending> pending_;
    std::set<std::uint32_t> toRecheck_;
    pa_defer_event* recheckEvent_ = nullptr;
};

} // namespace bastovin::pulse
