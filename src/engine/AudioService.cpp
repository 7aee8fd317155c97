#include "engine/AudioService.h"

#include "engine/EngineLog.h"
#include "platform/DetachedWork.h"
#include "platform/pulse/PulseContext.h"
#include "platform/pulse/RecordStream.h"

#include <cstring>
#include <mutex>

namespace bastovin {

namespace {

// The sources a person would call microphones: everything but the monitors of outputs.
std::vector<pulse::Context::SourceInfo> microphones(pulse::Context& context)
{
    std::vector<pulse::Context::SourceInfo> list;
    for (auto& source : context.sources()) {
        if (!source.isMonitor)
            list.push_back(std::move(source));
    }
    return list;
}

PlatformError microphoneStopped(const std::string& reason)
{
    return PlatformError(QStringLiteral("microphone"), 1,
        QStringLiteral("The microphone stopped: %1").arg(QString::fromStdString(reason)));
}

} // namespace

// One connection to the sound server and the record stream on the chosen source.
struct AudioService::Session {
    std::unique_ptr<pulse::Context> context;
    std::unique_ptr<pulse::RecordStream> stream;
    bool endReported = false; // guarded by Shared::state

    ~Session()
    {
        stream.reset(); // disconnects under the loop's lock, before the loop ends
        context.reset();
    }
};

struct AudioService::Shared : std::enable_shared_from_this<Shared> {
    std::mutex control; // serialises start and stop; taken before `state`
    std::mutex state; // guards session, the callbacks and Session::endReported
    std::shared_ptr<Session> session;
    SampleCallback onSample;
    StopCallback onStopped;

    std::shared_ptr<Session> takeSession()
    {
        std::lock_guard lock(state);
        return std::exchange(session, nullptr);
    }
    void start(const std::string& deviceID, const DeliveryQueue& queue);
    void stop();
    void deliver(const std::weak_ptr<Session>& from, const AudioBuffer& buffer);
    void ended(const std::weak_ptr<Session>& from, const std::string& reason);
};

void AudioService::Shared::deliver(const std::weak_ptr<Session>& from, const AudioBuffer& buffer)
{
    SampleCallback callback;
    {
        std::lock_guard lock(state);
        // Sound of a microphone that has been stopped or replaced goes nowhere: it was queued
        // before the stop, and the recording it belonged to may be finishing.
        if (!session || session != from.lock())
            return;
        callback = onSample;
    }
    if (callback)
        callback(buffer);
}

void AudioService::Shared::ended(const std::weak_ptr<Session>& from, const std::string& reason)
{
    StopCallback callback;
    {
        std::lock_guard lock(state);
        if (!session || session != from.lock() || session->endReported)
            return;
        session->endReported = true;
        callback = onStopped;
    }
    qCWarning(microphoneLog) << "the sound server ended the recording:" << reason.c_str();
    if (callback)
        callback(microphoneStopped(reason));
}

void AudioService::Shared::start(const std::string& deviceID, const DeliveryQueue& queue)
{
    std::lock_guard controlLock(control);
    takeSession().reset();

    auto fresh = std::make_shared<Session>();
    std::vector<pulse::Context::SourceInfo> sources;
    std::string defaultName;
    try {
        fresh->context = std::make_unique<pulse::Context>("Bastovin microphone");
        sources = microphones(*fresh->context);
        defaultName = fresh->context->serverInfo().defaultSourceName;
    } catch (const pulse::PulseError& e) {
        throw AudioServiceError::cannotAttach(e.what());
    }

    // By id when it is still there; else the server's default when that is a microphone (with
    // no microphone the server's default is a monitor); else the first microphone.
    const pulse::Context::SourceInfo* source = nullptr;
    auto named = [&](const std::string& name) -> const pulse::Context::SourceInfo* {
        for (const auto& s : sources)
            if (!name.empty() && s.name == name)
                return &s;
        return nullptr;
    };
    source = named(deviceID);
    if (!source)
        source = named(defaultName);
    if (!source && !sources.empty())
        source = &sources.front();
    if (!source)
        throw AudioServiceError::noDevice();

    pulse::RecordStream::Options options;
    options.name = "Microphone";
    options.source = source->name;
    options.spec = { PA_SAMPLE_FLOAT32LE, source->spec.rate, source->spec.channels };
    options.fragmentMs = 20;
    const int rate = static_cast<int>(options.spec.rate);
    const int channels = options.spec.channels;

    {
        std::lock_guard lock(state);
        session = fresh;
    }
    const std::weak_ptr<Shared> weakShared = weak_from_this();
    const std::weak_ptr<Session> weakSession = fresh;
    auto onData = [weakShared, weakSession, queue, rate, channels](
                      const void* data, std::size_t bytes, std::int64_t firstFrameNs) {
        AudioBuffer buffer = AudioBuffer::copyOfFloats(data, bytes, rate, channels, firstFrameNs);
        if (buffer.frames <= 0)
            return;
        const std::size_t size = buffer.bytes.size();
        queue.postSample(
            [weakShared, weakSession, buffer = std::move(buffer)] {
                if (auto shared = weakShared.lock())
                    shared->deliver(weakSession, buffer);
            },
            size);
    };
    // Told on the delivery queue, behind the sound that came before the end; the stream and
    // the connection may each see it.
    auto onEnd = [weakShared, weakSession, queue](const std::string& reason) {
        queue.post([weakShared, weakSession, reason] {
            if (auto shared = weakShared.lock())
                shared->ended(weakSession, reason);
        });
    };
    try {
        fresh->context->setFailureHandler(onEnd);
        fresh->stream = std::make_unique<pulse::RecordStream>(*fresh->context, options, onData, onEnd);
    } catch (const pulse::PulseError& e) {
        takeSession().reset();
        throw AudioServiceError::cannotAttach(e.what());
    }
}

void AudioService::Shared::stop()
{
    std::lock_guard controlLock(control);
    takeSession().reset();
}

AudioService::AudioService()
    : shared_(std::make_shared<Shared>())
{
}

AudioService::~AudioService()
{
    shared_->stop();
}

std::vector<AudioService::Device> AudioService::devices() const
{
    std::vector<Device> devices;
    try {
        pulse::Context context("Bastovin microphone list");
        for (const auto& source : microphones(context))
            devices.push_back({ source.name, source.description.empty() ? source.name : source.description });
    } catch (const pulse::PulseError&) {
        // No sound server: no microphones.
    }
    return devices;
}

void AudioService::setOnSample(SampleCallback callback)
{
    std::lock_guard lock(shared_->state);
    shared_->onSample = std::move(callback);
}

void AudioService::setOnStopped(StopCallback callback)
{
    std::lock_guard lock(shared_->state);
    shared_->onStopped = std::move(callback);
}

void AudioService::startNow(const std::string& deviceID, DeliveryQueue queue)
{
    shared_->start(deviceID, queue);
}

void AudioService::stopNow()
{
    shared_->stop();
}

std::int64_t AudioService::pieceNs() const
{
    std::shared_ptr<Session> session;
    {
        std::lock_guard lock(shared_->state);
        session = shared_->session;
    }
    return session && session->stream ? session->stream->pieceNs() : 0;
}

// The blocking work for the thread pool. Made outside the coroutines: lambdas made inside a
// coroutine body do not keep their captures safely with this compiler.
QFuture<std::exception_ptr> AudioService::startWork(std::string deviceID, DeliveryQueue queue)
{
    return runDetached([shared = shared_, deviceID = std::move(deviceID), queue = std::move(queue)] {
        shared->start(deviceID, queue);
    });
}

QFuture<std::exception_ptr> AudioService::stopWork()
{
    return runDetached([shared = shared_] { shared->stop(); });
}

QCoro::Task<> AudioService::start(std::string deviceID, DeliveryQueue queue)
{
    auto work = startWork(std::move(deviceID), std::move(queue));
    if (auto failure = co_await work)
        std::rethrow_exception(failure);
}

QCoro::Task<> AudioService::stop()
{
    auto work = stopWork();
    co_await work;
}

} // namespace bastovin
