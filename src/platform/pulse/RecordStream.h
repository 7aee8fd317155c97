#pragma once

#include "platform/pulse/PulseContext.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace bastovin::pulse {

// Records from one source of the sound server: a microphone, a sink's monitor (what the
// sink plays), or, as a monitor stream, one application's playback stream alone. Data arrives
// in fragments of a few tens of milliseconds, each stamped with the host-clock time
// (CLOCK_MONOTONIC) of its first frame.
class RecordStream {
public:
    struct Options {
        std::string name = "record";
        std::string source; // empty: the server's default source
        // Record only this sink input (an application's playback), through the monitor of the
        // sink it plays on; `source` is then that monitor.
        std::optional<std::uint32_t> monitorSinkInput;
        pa_sample_spec spec { PA_SAMPLE_FLOAT32LE, 48000, 2 };
        std::uint32_t fragmentMs = 20;
    };

    // On the loop thread: interleaved frames in `spec`'s format and the host time of the first.
    using DataHandler = std::function<void(const void* data, std::size_t bytes, std::int64_t firstFrameNs)>;
    // On the loop thread, once, when the server ended the stream (its device or sink input went
    // away, or the connection failed). Not called for our own disconnect.
    using EndHandler = std::function<void(const std::string& reason)>;

    // Connects the stream and waits until it records. Throws PulseError: NoSuchDevice when the
    // source does not exist, Failed otherwise. Not to be called on the loop's thread.
    RecordStream(Context& context, Options options, DataHandler onData, EndHandler onEnd = {});
    // Constructed on the loop thread (from a server event): connects without waiting; a
    // failure comes through `onEnd`.
    struct Deferred { };
    RecordStream(Deferred, Context& context, Options options, DataHandler onData, EndHandler onEnd = {});
    ~RecordStream();

    RecordStream(const RecordStream&) = delete;
    RecordStream& operator=(const RecordStream&) = delete;

    const Options& options() const { return options_; }
    // Whether it has handed over sound yet. Any thread.
    bool hasDelivered() const { return delivered_.load(); }
    // How long the pieces are that the server hands over: the fragments asked for, or longer
    // where the source has a fixed latency of its own (a virtual source may post seconds at a
    // time). 0 until the stream records. Any thread but the loop's.
    std::int64_t pieceNs() const;

    // The host time of the frame at the read position, from a timing report of the server taken
    // at host time `reportNs`: the report's write position less the data still in the source,
    // on its way, and waiting in our buffer; for a monitor, plus the output's latency, since
    // its data leaves the output's mixer that long before it is heard.
    static std::int64_t readPositionTime(
        std::int64_t reportNs, const pa_timing_info& timing, const pa_sample_spec& spec);

private:
    // A timing report older than this is renewed before more data is read.
    static constexpr pa_usec_t kFreshReportUs = 250'000;

    void connect();
    void cancelTimingRequest();
    static void stateChanged(pa_stream* s, void* self);
    static void readable(pa_stream* s, std::size_t bytes, void* self);
    // Whether to hold the data back until the server's timing arrives (which reads it).
    bool awaitTiming(pa_stream* s, std::int64_t nowNs);

    Context& context_;
    Options options_;
    DataHandler onData_;
    EndHandler onEnd_;
    pa_stream* stream_ = nullptr;
    bool closing_ = false;
    bool ended_ = false;
    bool reportEnd_ = true; // false while the blocking constructor waits: it throws instead
    // The timing request on its way, cancelled with the stream so its answer never reaches a
    // stream that is gone.
    pa_operation* timingRequest_ = nullptr;
    std::int64_t untimedSinceNs_ = 0;
    std::atomic<bool> delivered_ { false };
};

} // namespace bastovin::pulse
