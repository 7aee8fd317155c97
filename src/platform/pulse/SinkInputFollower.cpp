/*
 * Keeps one monitor recording per matching playback stream by chaining asynchronous server queries
 * on the loop thread. An index comes from a subscription event, the starting list or a recheck;
 * consider asks for the input and then its sink, and attach opens the recording. Queries in flight
 * sit in pending_, whose entries are the callbacks' user data, so an entry must keep its address
 * until finish removes it. Callbacks already hold the loop's lock; code on other threads takes it
 * before touching this state.
 */
#include "platform/pulse/SinkInputFollower.h"

namespace bastovin::pulse {

SinkInputFollower::SinkInputFollower(
    Context& context, Matcher matches, RecordStream::Options base, DataHandler onData)
    : context_(context)
    , matches_(std::move(matches))
    , base_(std::move(base))
    , onData_(std::move(onData))
{
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(context_.loop());
    {
        Context::Lock lock(context_);
        recheckEvent_ = api->defer_new(api, &SinkInputFollower::recheck, this);
        // A new defer event starts enabled, so it is switched off until a stream ends.
        api->defer_enable(recheckEvent_, 0);
    }
    try {
        follow();
    } catch (...) {
        // The destructor does not run when the constructor throws, so the handler and the event,
        // which both point to this object, are released here.
        context_.unsubscribe(subscription_);
        Context::Lock lock(context_);
        api->defer_free(recheckEvent_);
        throw;
    }
}

// Subscribes before listing, so an input that starts between the two steps is not missed; one
// reported both ways is still recorded once, because attach checks again.
void SinkInputFollower::follow()
{
    // Subscribing waits for the server, so it is done without the loop's lock held.
    subscription_ = context_.subscribe(
        PA_SUBSCRIPTION_MASK_SINK_INPUT, [this](pa_subscription_event_type_t type, std::uint32_t index) {
            switch (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) {
            case PA_SUBSCRIPTION_EVENT_NEW:
            case PA_SUBSCRIPTION_EVENT_CHANGE:
                // A change also leads to a lookup, since an input that did not match before may
                // match now.
                if (!streams_.count(index))
                    consider(index);
                break;
            case PA_SUBSCRIPTION_EVENT_REMOVE:
                streams_.erase(index);
                break;
            }
        });

    // The ones already playing.
    Context::Lock lock(context_);
    // The invalid index marks a query for the whole list rather than one input.
    Pending& pending = track(PA_INVALID_INDEX);
    pending.operation = pa_context_get_sink_input_info_list(
        context_.get(),
        [](pa_context*, const pa_sink_input_info* info, int eol, void* data) {
            auto* p = static_cast<Pending*>(data);
            if (info && !p->self->streams_.count(info->index))
                p->self->consider(info->index);
            if (eol)
                p->self->finish(p);
        },
        &pending);
    if (!pending.operation) {
        // The lock keeps callbacks out, so the last entry is still the one just tracked.
        pending_.pop_back();
        throw PulseError(PulseError::Kind::Failed, context_.lastError());
    }
}

SinkInputFollower::~SinkInputFollower()
{
    context_.unsubscribe(subscription_);
    Context::Lock lock(context_);
    // Cancelled so that no answer arrives with a pointer to an entry that is gone.
    for (Pending& pending : pending_) {
        pa_operation_cancel(pending.operation);
        pa_operation_unref(pending.operation);
    }
    pending_.clear();
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(context_.loop());
    api->defer_free(recheckEvent_);
    streams_.clear();
}

std::vector<std::uint32_t> SinkInputFollower::followed() const
{
    Context::Lock lock(context_);
    std::vector<std::uint32_t> indices;
    for (const auto& [index, stream] : streams_)
        indices.push_back(index);
    return indices;
}

// Lookups overlap, leaving no gap: for input 7, its query is tracked before the list query
// finishes, its sink query before its own finishes, and attach runs before the sink query
// finishes. With nothing pending and no streams, the result is true.
bool SinkInputFollower::isSettled() const
{
    Context::Lock lock(context_);
    if (!pending_.empty())
        return false;
    for (const auto& [index, stream] : streams_)
        if (!stream->hasDelivered())
            return false;
    return true;
}

SinkInputFollower::Pending& SinkInputFollower::track(std::uint32_t sinkInput)
{
    pending_.push_back({ this, sinkInput, nullptr });
    return pending_.back();
}

void SinkInputFollower::finish(Pending* pending)
{
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (&*it == pending) {
            pa_operation_unref(it->operation);
            pending_.erase(it);
            return;
        }
    }
}

void SinkInputFollower::consider(std::uint32_t sinkInput)
{
    // Its process, then the monitor of the output it plays on.
    Pending& pending = track(sinkInput);
    pending.operation = pa_context_get_sink_input_info(
        context_.get(), sinkInput,
        [](pa_context* c, const pa_sink_input_info* info, int eol, void* data) {
            auto* p = static_cast<Pending*>(data);
            SinkInputFollower* self = p->self;
            if (info && !self->streams_.count(info->index)
                && self->matches_({ info->index, info->sink, Context::processOf(info) })) {
                Pending& sink = self->track(info->index);
                sink.operation = pa_context_get_sink_info_by_index(
                    c, info->sink,
                    [](pa_context*, const pa_sink_info* sinkInfo, int sinkEol, void* sinkData) {
                        auto* s = static_cast<Pending*>(sinkData);
                        if (sinkInfo && sinkInfo->monitor_source_name)
                            s->self->attach(s->sinkInput, sinkInfo->monitor_source_name);
                        if (sinkEol)
                            s->self->finish(s);
                    },
                    &sink);
                if (!sink.operation)
                    self->pending_.pop_back();
            }
            // Nonzero both at the end of the answer and on an error, so a failed query is removed
            // too.
            if (eol)
                self->finish(p);
        },
        &pending);
    if (!pending.operation)
        pending_.pop_back();
}

void SinkInputFollower::attach(std::uint32_t sinkInput, const std::string& monitorSource)
{
    if (streams_.count(sinkInput))
        return;
    RecordStream::Options options = base_;
    options.source = monitorSource;
    options.monitorSinkInput = sinkInput;
    try {
        // Deferred because this runs on the loop thread, where waiting would block the very
        // callbacks waited for.
        streams_[sinkInput] = std::make_unique<RecordStream>(
            RecordStream::Deferred {}, context_, options,
            [this, sinkInput](const void* data, std::size_t bytes, std::int64_t first) {
                if (onData_)
                    onData_(sinkInput, data, bytes, first);
            },
            [this, sinkInput](const std::string&) {
                // Ended by the server: the input went away, or was moved and its monitor with it.
                // Looked at again once the callback has returned.
                toRecheck_.insert(sinkInput);
                pa_mainloop_api* api = pa_threaded_mainloop_get_api(context_.loop());
                api->defer_enable(recheckEvent_, 1);
            });
    } catch (const PulseError&) {
        // The input vanished meanwhile: nothing to record.
    }
}

void SinkInputFollower::recheck(pa_mainloop_api* api, pa_defer_event* event, void* data)
{
    auto* self = static_cast<SinkInputFollower*>(data);
    // An enabled defer event would run again on every loop iteration.
    api->defer_enable(event, 0);
    const auto indices = std::move(self->toRecheck_);
    self->toRecheck_.clear();
    for (std::uint32_t index : indices) {
        // Erased first, since consider ignores an input that still has a stream.
        self->streams_.erase(index);
        self->consider(index);
    }
}

} // namespace bastovin::pulse
