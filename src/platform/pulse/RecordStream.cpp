#include "platform/pulse/RecordStream.h"

#include "platform/HostClock.h"

namespace bastovin::pulse {

std::int64_t RecordStream::readPositionTime(
    std::int64_t reportNs, const pa_timing_info& timing, const pa_sample_spec& spec)
{
    const auto bytesPerSecond = static_cast<std::int64_t>(pa_bytes_per_second(&spec));
    const std::int64_t bufferedNs = bytesPerSecond > 0
        ? static_cast<std::int64_t>(
            static_cast<__int128>(timing.write_index - timing.read_index) * 1'000'000'000 / bytesPerSecond)
        : 0;
    return reportNs - static_cast<std::int64_t>(timing.source_usec) * 1000
        - static_cast<std::int64_t>(timing.transport_usec) * 1000
        + static_cast<std::int64_t>(timing.sink_usec) * 1000 - bufferedNs;
}

RecordStream::RecordStream(Context& context, Options options, DataHandler onData, EndHandler onEnd)
    : context_(context)
    , options_(std::move(options))
    , onData_(std::move(onData))
    , onEnd_(std::move(onEnd))
    , reportEnd_(false)
{
    Context::Lock lock(context_);
    connect();
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(stream_);
        if (state == PA_STREAM_READY) {
            reportEnd_ = true;
            return;
        }
        if (!PA_STREAM_IS_GOOD(state))
            break;
        pa_threaded_mainloop_wait(context_.loop());
    }
    const int error = pa_context_errno(context_.get());
    const std::string reason = pa_strerror(error);
    closing_ = true;
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_unref(stream_);
    stream_ = nullptr;
    throw PulseError(
        error == PA_ERR_NOENTITY ? PulseError::Kind::NoSuchDevice : PulseError::Kind::Failed, reason);
}

RecordStream::RecordStream(Deferred, Context& context, Options options, DataHandler onData, EndHandler onEnd)
    : context_(context)
    , options_(std::move(options))
    , onData_(std::move(onData))
    , onEnd_(std::move(onEnd))
{
    Context::Lock lock(context_);
    connect();
}

RecordStream::~RecordStream()
{
    Context::Lock lock(context_);
    closing_ = true;
    cancelTimingRequest();
    if (!stream_)
        return;
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_)))
        pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
}

std::int64_t RecordStream::pieceNs() const
{
    Context::Lock lock(context_);
    if (!stream_ || pa_stream_get_state(stream_) != PA_STREAM_READY)
        return 0;
    // With the latency adjusted, the server sets the fragment to the latency the source took.
    const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream_);
    return granted ? static_cast<std::int64_t>(pa_bytes_to_usec(granted->fragsize, &options_.spec)) * 1000
                   : 0;
}

void RecordStream::connect()
{
    stream_ = pa_stream_new(context_.get(), options_.name.c_str(), &options_.spec, nullptr);
    if (!stream_)
        throw PulseError(PulseError::Kind::Failed, context_.lastError());
    pa_stream_set_state_callback(stream_, &RecordStream::stateChanged, this);
    pa_stream_set_read_callback(stream_, &RecordStream::readable, this);
    // Without it the stream would record the whole monitor: every application's sound.
    if (options_.monitorSinkInput && pa_stream_set_monitor_stream(stream_, *options_.monitorSinkInput) < 0) {
        const int error = pa_context_errno(context_.get());
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
        pa_stream_unref(stream_);
        stream_ = nullptr;
        throw PulseError(PulseError::Kind::Failed, pa_strerror(error));
    }

    // Small fragments: the writer's mixer waits only a fraction of a second for late sound,
    // and the server's default would hand it over in two-second pieces.
    pa_buffer_attr attributes {};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = static_cast<std::uint32_t>(-1);
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = static_cast<std::uint32_t>(-1);
    attributes.fragsize
        = static_cast<std::uint32_t>(pa_usec_to_bytes(options_.fragmentMs * 1000ull, &options_.spec));
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
    const char* device = options_.source.empty() ? nullptr : options_.source.c_str();
    if (pa_stream_connect_record(stream_, device, &attributes, flags) < 0) {
        const int error = pa_context_errno(context_.get());
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
        pa_stream_unref(stream_);
        stream_ = nullptr;
        throw PulseError(error == PA_ERR_NOENTITY ? PulseError::Kind::NoSuchDevice : PulseError::Kind::Failed,
            pa_strerror(error));
    }
}

void RecordStream::stateChanged(pa_stream* s, void* data)
{
    auto* self = static_cast<RecordStream*>(data);
    pa_threaded_mainloop_signal(self->context_.loop(), 0);
    const pa_stream_state_t state = pa_stream_get_state(s);
    if ((state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) && self->reportEnd_ && !self->closing_
        && !self->ended_) {
        self->ended_ = true;
        if (self->onEnd_)
            self->onEnd_(pa_strerror(pa_context_errno(self->context_.get())));
    }
}

void RecordStream::readable(pa_stream* s, std::size_t, void* data)
{
    auto* self = static_cast<RecordStream*>(data);
    const pa_sample_spec& spec = self->options_.spec;
    const std::size_t frameBytes = pa_frame_size(&spec);
    while (pa_stream_readable_size(s) > 0) {
        // Worked out from the server's last timing report, not with pa_stream_get_latency: that
        // clamps a monitor's time to zero while the output's latency exceeds the data recorded
        // so far, and then holds it monotonic, which put a monitor's first seconds of sound
        // hundreds of milliseconds early. The report's positions move with the data, so the
        // time of the read position follows the data between reports.
        const pa_timing_info* timing = pa_stream_get_timing_info(s);
        const bool timed = timing && !timing->read_index_corrupt && !timing->write_index_corrupt;
        const std::int64_t now = hostclock::nowNs();
        // The positions only carry the report's time forward while data flows steadily; a
        // source that starts late or pauses would shift everything after it. So data is read
        // with a recent report, and waits for a new one when the last is old.
        const bool fresh = timed && pa_timeval_age(&timing->timestamp) <= kFreshReportUs;
        if (!fresh && self->awaitTiming(s, now))
            return; // read once the server has told its timing
        const void* bytes = nullptr;
        std::size_t length = 0;
        if (pa_stream_peek(s, &bytes, &length) < 0 || length == 0)
            return;
        if (bytes && length >= frameBytes) {
            const std::size_t whole = length - length % frameBytes;
            const std::int64_t first = timed
                ? readPositionTime(
                    now - static_cast<std::int64_t>(pa_timeval_age(&timing->timestamp)) * 1000, *timing, spec)
                : now - static_cast<std::int64_t>(pa_bytes_to_usec(whole, &spec)) * 1000;
            self->delivered_ = true;
            if (self->onData_)
                self->onData_(bytes, whole, first);
        }
        // A hole (no bytes) is dropped like data.
        pa_stream_drop(s);
    }
}

bool RecordStream::awaitTiming(pa_stream* s, std::int64_t now)
{
    // Data that comes before the server's first timing report may be a backlog of seconds,
    // arriving in one burst; its age cannot be known, so it waits for the report. Should none
    // come, it is read with the last report, or as if just captured.
    if (untimedSinceNs_ == 0)
        untimedSinceNs_ = now;
    if (now - untimedSinceNs_ > 1'000'000'000) {
        untimedSinceNs_ = 0;
        return false;
    }
    if (!timingRequest_) {
        timingRequest_ = pa_stream_update_timing_info(
            s,
            [](pa_stream* stream, int, void* data) {
                auto* self = static_cast<RecordStream*>(data);
                // Answered: our hold on the request goes; the library keeps its own until done.
                pa_operation_unref(self->timingRequest_);
                self->timingRequest_ = nullptr;
                self->untimedSinceNs_ = 0;
                readable(stream, 0, self);
            },
            this);
        if (!timingRequest_)
            return false;
    }
    return true;
}

void RecordStream::cancelTimingRequest()
{
    if (!timingRequest_)
        return;
    pa_operation_cancel(timingRequest_);
    pa_operation_unref(timingRequest_);
    timingRequest_ = nullptr;
}

} // namespace bastovin::pulse
