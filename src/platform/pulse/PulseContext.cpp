/*
 * Keeps one connection to the PulseAudio server on a loop thread of its own and turns the
 * library's callbacks into calls that block and return a value. A query takes the loop's lock,
 * starts an operation whose callback fills a Query on the caller's stack, and sleeps in wait()
 * until the operation ends. Events and the loss of the connection go the other way, from the loop
 * to the stored handlers, with the lock held. The lock guards the handlers and the connection's
 * state alike.
 */
#include "platform/pulse/PulseContext.h"

#include <pulse/rtclock.h>

#include <cstdlib>
#include <cstring>

namespace bastovin::pulse {

namespace {

// The state a query's callback fills in, and the loop to wake when it has.
template <typename T> struct Query {
    // The callback reaches the query by pointer, so the query must outlive the operation; wait()
    // sees to that by returning only when it is over.
    pa_threaded_mainloop* loop;
    // What the caller gets when the callback is given no data: an empty value, or false.
    T result {};
};

} // namespace

// Callbacks on the loop thread run with the lock already held, and taking it there again is not
// allowed. So it is taken only on other threads, and locked_ tells the destructor whether there is
// anything to give back.
Context::Lock::Lock(const Context& context)
    : loop_(context.loop_)
    , locked_(!pa_threaded_mainloop_in_thread(context.loop_))
{
    if (locked_)
        pa_threaded_mainloop_lock(loop_);
}

Context::Lock::~Lock()
{
    if (locked_)
        pa_threaded_mainloop_unlock(loop_);
}

Context::Context(const std::string& clientName)
{
    loop_ = pa_threaded_mainloop_new();
    if (!loop_)
        throw PulseError(PulseError::Kind::Failed, "could not create the sound main loop");
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), clientName.c_str());
    if (!context_) {
        pa_threaded_mainloop_free(loop_);
        throw PulseError(PulseError::Kind::Failed, "could not create the sound connection");
    }
    pa_context_set_state_callback(context_, &Context::stateChanged, this);

    // Held while the thread starts, so that no signal can slip in between looking at the state and
    // waiting for it to change. The wait itself lets go of the lock.
    pa_threaded_mainloop_lock(loop_);
    std::string failure;
    PulseError::Kind failureKind = PulseError::Kind::NoServer;
    if (pa_threaded_mainloop_start(loop_) < 0) {
        failure = "could not start the sound main loop";
    } else if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        failure = pa_strerror(pa_context_errno(context_));
    } else {
        // The wait below has no time limit of its own, so a timer on the loop sets a flag and
        // wakes it.
        pa_time_event* deadline = pa_context_rttime_new(
            context_, pa_rtclock_now() + connectTimeoutMs * PA_USEC_PER_MSEC,
            [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
                auto* self = static_cast<Context*>(data);
                self->connectExpired_ = true;
                pa_threaded_mainloop_signal(self->loop_, 0);
            },
            this);
        // Any signal ends a wait, so the state is looked at afresh each round. Ready is tested
        // before the time limit: a connection made just as the time runs out still counts.
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(context_);
            if (state == PA_CONTEXT_READY)
                break;
            if (!PA_CONTEXT_IS_GOOD(state)) {
                failure = pa_strerror(pa_context_errno(context_));
                break;
            }
            if (connectExpired_) {
                failure = "the sound server did not answer";
                failureKind = PulseError::Kind::NoAnswer;
                break;
            }
            pa_threaded_mainloop_wait(loop_);
        }
        // The timer holds a pointer to this object and must not fire once connecting is over.
        if (deadline)
            pa_threaded_mainloop_get_api(loop_)->time_free(deadline);
    }
    if (failure.empty()) {
        ready_ = true;
        pa_threaded_mainloop_unlock(loop_);
        return;
    }
    // The destructor does not run when the constructor throws, so everything is undone here.
    closing_ = true;
    pa_context_disconnect(context_);
    pa_threaded_mainloop_unlock(loop_);
    // Stopping waits for the loop thread to finish, and that thread needs the lock, so the lock is
    // given up first.
    pa_threaded_mainloop_stop(loop_);
    pa_context_unref(context_);
    pa_threaded_mainloop_free(loop_);
    throw PulseError(failureKind, failure);
}

Context::~Context()
{
    pa_threaded_mainloop_lock(loop_);
    // Disconnecting changes the state as well; with this set first, stateChanged does not report
    // it as a failure.
    closing_ = true;
    pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_context_unref(context_);
    pa_threaded_mainloop_free(loop_);
}

// Wakes whoever waits on each change, and reports the loss of a connection that had been ready.
// Clearing ready_ keeps it to one report; a failure while still connecting is thrown by the
// constructor instead.
void Context::stateChanged(pa_context* c, void* data)
{
    auto* self = static_cast<Context*>(data);
    pa_threaded_mainloop_signal(self->loop_, 0);
    const pa_context_state_t state = pa_context_get_state(c);
    if (self->ready_ && !self->closing_ && !PA_CONTEXT_IS_GOOD(state)) {
        self->ready_ = false;
        if (self->failureHandler_)
            self->failureHandler_(pa_strerror(pa_context_errno(c)));
    }
}

void Context::setFailureHandler(std::function<void(const std::string&)> handler)
{
    Lock lock(*this);
    failureHandler_ = std::move(handler);
}

void Context::eventArrived(pa_context*, pa_subscription_event_type_t type, std::uint32_t index, void* data)
{
    auto* self = static_cast<Context*>(data);
    // The facility is a number and the mask has one bit for each: a sink input is facility 2, so
    // it matches masks holding 1 << 2 = 4.
    const unsigned facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    // A handler may unsubscribe; the copy keeps the ones being called alive.
    const auto subscriptions = self->subscriptions_;
    for (const auto& subscription : subscriptions)
        if (subscription.mask & (1u << facility))
            subscription.handler(type, index);
}

// The entry goes into the list before the server is asked, because updateSubscription builds the
// mask from the list. This waits for the answer, so it must not be called from a handler on the
// loop thread.
int Context::subscribe(pa_subscription_mask_t mask, EventHandler handler)
{
    Lock lock(*this);
    const int id = nextSubscription_++;
    subscriptions_.push_back({ id, mask, std::move(handler) });
    Query<bool> query { loop_ };
    pa_operation* operation = updateSubscription(
        [](pa_context*, int success, void* data) {
            auto* q = static_cast<Query<bool>*>(data);
            q->result = success != 0;
            pa_threaded_mainloop_signal(q->loop, 0);
        },
        &query);
    try {
        wait(operation);
        if (!query.result)
            throw PulseError(PulseError::Kind::Failed, lastError());
    } catch (const PulseError&) {
        // Events that are not coming must not look as if they were merely quiet.
        std::erase_if(subscriptions_, [&](const Subscription& s) { return s.id == id; });
        throw;
    }
    return id;
}

void Context::unsubscribe(int subscription)
{
    Lock lock(*this);
    std::erase_if(subscriptions_, [&](const Subscription& s) { return s.id == subscription; });
    // Asking for fewer events: should that fail, the handler is gone all the same.
    if (pa_operation* operation = updateSubscription(nullptr, nullptr))
        pa_operation_unref(operation);
}

// The server keeps a single mask for the connection, so each request carries the union of all
// entries: sinks (1) and sink inputs (4) give 5. An empty list asks for no events. The caller must
// release the operation returned.
pa_operation* Context::updateSubscription(pa_context_success_cb_t done, void* data)
{
    unsigned mask = PA_SUBSCRIPTION_MASK_NULL;
    for (const auto& subscription : subscriptions_)
        mask |= subscription.mask;
    pa_context_set_subscribe_callback(context_, &Context::eventArrived, this);
    return pa_context_subscribe(context_, static_cast<pa_subscription_mask_t>(mask), done, data);
}

// Takes over the operation and releases it. The lock must be held and the caller must not be the
// loop thread, which would be waiting for itself. A null operation means the request could not be
// made.
void Context::wait(pa_operation* operation)
{
    if (!operation)
        throw PulseError(PulseError::Kind::Failed, lastError());
    // Other callbacks signal the same loop, and a list signals for each item, so only the
    // operation's own state ends the wait. A lost connection cancels the operation, which ends it
    // too.
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
        pa_threaded_mainloop_wait(loop_);
    const bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
    pa_operation_unref(operation);
    if (!done)
        throw PulseError(PulseError::Kind::Failed, lastError());
}

Context::ServerInfo Context::serverInfo()
{
    Lock lock(*this);
    Query<ServerInfo> query { loop_ };
    wait(pa_context_get_server_info(
        context_,
        [](pa_context*, const pa_server_info* info, void* data) {
            auto* q = static_cast<Query<ServerInfo>*>(data);
            // Null when the server could not answer; both names then stay empty.
            if (info) {
                q->result.defaultSinkName = info->default_sink_name ? info->default_sink_name : "";
                q->result.defaultSourceName = info->default_source_name ? info->default_source_name : "";
            }
            pa_threaded_mainloop_signal(q->loop, 0);
        },
        &query));
    return query.result;
}

std::optional<Context::SinkInfo> Context::sinkByName(const std::string& name)
{
    Lock lock(*this);
    Query<std::optional<SinkInfo>> query { loop_ };
    wait(pa_context_get_sink_info_by_name(
        context_, name.c_str(),
        [](pa_context*, const pa_sink_info* info, int, void* data) {
            auto* q = static_cast<Query<std::optional<SinkInfo>>*>(data);
            // The callback also comes once without data, to close the answer or because no sink
            // has that name. The result is then left as it was, so an unknown name gives no value.
            if (info)
                q->result = SinkInfo { info->index, info->name ? info->name : "",
                    info->monitor_source_name ? info->monitor_source_name : "" };
            pa_threaded_mainloop_signal(q->loop, 0);
        },
        &query));
    return query.result;
}

std::vector<Context::SinkInputInfo> Context::sinkInputs()
{
    Lock lock(*this);
    Query<std::vector<SinkInputInfo>> query { loop_ };
    wait(pa_context_get_sink_input_info_list(
        context_,
        [](pa_context*, const pa_sink_input_info* info, int, void* data) {
            auto* q = static_cast<Query<std::vector<SinkInputInfo>>*>(data);
            // Called once for each stream and a last time with null to mark the end.
            if (info)
                q->result.push_back({ info->index, info->sink, processOf(info) });
            pa_threaded_mainloop_signal(q->loop, 0);
        },
        &query));
    return query.result;
}

std::vector<Context::SourceInfo> Context::sources()
{
    Lock lock(*this);
    Query<std::vector<SourceInfo>> query { loop_ };
    wait(pa_context_get_source_info_list(
        context_,
        [](pa_context*, const pa_source_info* info, int, void* data) {
            auto* q = static_cast<Query<std::vector<SourceInfo>>*>(data);
            if (info) {
                const char* deviceClass
                    = info->proplist ? pa_proplist_gets(info->proplist, PA_PROP_DEVICE_CLASS) : nullptr;
                SourceInfo source;
                // The strings belong to the library and last only for this callback, so they are
                // copied.
                source.index = info->index;
                source.name = info->name ? info->name : "";
                source.description = info->description ? info->description : "";
                // Either sign is enough: a link to the sink being monitored, or the device class
                // in the properties.
                source.isMonitor = info->monitor_of_sink != PA_INVALID_INDEX
                    || (deviceClass && std::strcmp(deviceClass, "monitor") == 0);
                source.spec = info->sample_spec;
                q->result.push_back(std::move(source));
            }
            pa_threaded_mainloop_signal(q->loop, 0);
        },
        &query));
    return query.result;
}

std::string Context::lastError() const
{
    return pa_strerror(pa_context_errno(context_));
}

// The process id is text among the stream's properties. It counts only if the whole text is a
// positive number: "1234" gives 1234, while "1234x" and "-5" give 0, as does a stream without the
// property.
std::int64_t Context::processOf(const pa_sink_input_info* info)
{
    const char* text
        = info && info->proplist ? pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID) : nullptr;
    if (!text)
        return 0;
    char* end = nullptr;
    const long long pid = std::strtoll(text, &end, 10);
    return (end && *end == '\0' && pid > 0) ? pid : 0;
}

} // namespace bastovin::pulse
