#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <pulse/pulseaudio.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace bastovin::pulse {

// Why the sound server could not be used.
class PulseError : public std::runtime_error {
public:
    enum class Kind {
        NoServer, // nothing is there, or the server refused us
        NoAnswer, // something took the connection and did not answer in time
        NoSuchDevice, // the asked-for sink or source does not exist
        Failed, // a request or stream failed
    };
    PulseError(Kind kind, const std::string& what)
        : std::runtime_error(what)
        , kind_(kind)
    {
    }
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// One connection to the sound server (PulseAudio, or PipeWire through its PulseAudio server),
// with libpulse's threaded main loop: every callback of the connection and of its streams runs
// on that loop's thread with the loop locked.
class Context {
public:
    // How long a connection may take to become ready. A socket that takes the connection and
    // never answers would otherwise hold the caller for libpulse's own half a minute.
    static constexpr std::uint64_t connectTimeoutMs = 5000;

    // Connects and waits until the server is ready. Throws PulseError(NoServer) when no server
    // is there or it refuses us, PulseError(NoAnswer) when it does not answer within
    // connectTimeoutMs; a server is never started for us.
    explicit Context(const std::string& clientName);
    ~Context();

    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    pa_context* get() const { return context_; }
    pa_threaded_mainloop* loop() const { return loop_; }

    // Holds the loop's lock; a no-op on the loop's own thread, where callbacks already hold it.
    class Lock {
    public:
        explicit Lock(const Context& context);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* loop_;
        bool locked_;
    };

    // Called on the loop thread, once, when an established connection fails (the server went
    // away). Not called for our own disconnect.
    void setFailureHandler(std::function<void(const std::string& reason)> handler);

    // Server events of the kinds in `mask`, on the loop thread, until unsubscribed. Waits for the
    // server to agree, so not to be called on the loop thread nor with a Lock held; throws
    // PulseError(Failed) when it does not (the connection is gone).
    using EventHandler = std::function<void(pa_subscription_event_type_t event, std::uint32_t index)>;
    int subscribe(pa_subscription_mask_t mask, EventHandler handler);
    void unsubscribe(int subscription);

    struct ServerInfo {
        std::string defaultSinkName;
        std::string defaultSourceName;
    };
    struct SinkInfo {
        std::uint32_t index = PA_INVALID_INDEX;
        std::string name;
        std::string monitorSourceName;
    };
    struct SourceInfo {
        std::uint32_t index = PA_INVALID_INDEX;
        std::string name;
        std::string description;
        // The monitor of an output (what a sink plays), not an input of its own.
        bool isMonitor = false;
        pa_sample_spec spec {};
    };
    struct SinkInputInfo {
        std::uint32_t index = PA_INVALID_INDEX;
        std::uint32_t sink = PA_INVALID_INDEX;
        std::int64_t pid = 0; // the playing process, 0 when the client did not say
    };

    // Queries that wait for the server's answer; call them off the loop thread. They throw
    // PulseError(Failed) when the connection is gone.
    ServerInfo serverInfo();
    std::optional<SinkInfo> sinkByName(const std::string& name);
    std::vector<SinkInputInfo> sinkInputs();
    // Every source, in the server's order.
    std::vector<SourceInfo> sources();

    // The text of the connection's last error.
    std::string lastError() const;

    // A sink input's playing process, from its properties; 0 when unknown.
    static std::int64_t processOf(const pa_sink_input_info* info);

private:
    static void stateChanged(pa_context* c, void* self);
    static void eventArrived(
        pa_context* c, pa_subscription_event_type_t type, std::uint32_t index, void* self);
    // Waits, with the lock held, until `operation` has finished.
    void wait(pa_operation* operation);
    // Asks the server for the events every subscription wants; `done` hears its answer.
    pa_operation* updateSubscription(pa_context_success_cb_t done, void* data);

    struct Subscription {
        int id;
        pa_subscription_mask_t mask;
        EventHandler handler;
    };

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    bool ready_ = false;
    bool closing_ = false;
    bool connectExpired_ = false;
    std::function<void(const std::string&)> failureHandler_;
    std::vector<Subscription> subscriptions_;
    int nextSubscription_ = 1;
};

} // namespace bastovin::pulse
