#include "engine/AudioService.h"

#include "engine/DetachedWork.h"
#include "platform/SerialQueue.h"
#include "platform/pulse/PulseContext.h"
#include "platform/pulse/RecordStream.h"

#include <cstdio>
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

} // namespace

// One connection to the sound server and the record stream on the chosen source.
struct AudioService::Session {
    std::unique_ptr<pulse::Context> context;
    std::unique_ptr<pulse::RecordStream> stream;

    ~Session()
    {
        stream.reset(); // disconnects under the loop's lock, before the loop ends
        context.reset();
    }
};

struct AudioService::Shared : std::enable_shared_from_this<Shared> {
    std::mutex control; // serialises start and stop; taken before `state`
    std::mutex state; // guards session and onSample
    std::shared_ptr<Session> session;
    SampleCallback onSample;

    std::shared_ptr<Session> takeSession()
    {
        std::lock_guard lock(state);
        return std::exchange(session, nullptr);
    }
    void start(const std::string& deviceID, SerialQueue& queue);
    void stop();
    void deliver(const std::weak_ptr<Session>& from, const AudioBuffer& buffer);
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

void AudioService::Shared::start(const std::string& deviceID, SerialQueue& queue)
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
    auto onData = [weakShared = weak_from_this(), weakSession = std::weak_ptr<Session>(fresh), queue = &queue,
                      rate, channels](const void* data, std::size_t bytes, std::int64_t firstFrameNs) {
        AudioBuffer buffer = AudioBuffer::copyOfFloats(data, bytes, rate, channels, firstFrameNs);
        if (buffer.frames <= 0)
            return;
        queue->post([weakShared, weakSession, buffer = std::move(buffer)] {
            if (auto shared = weakShared.lock())
                shared->deliver(weakSession, buffer);
        });
    };
    auto onEnd = [](const std::string& reason) {
        std::fprintf(stderr, "microphone: the sound server ended the recording: %s\n", reason.c_str());
    };
    try {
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

void AudioService::startNow(const std::string& deviceID, SerialQueue& queue)
{
    shared_->start(deviceID, queue);
}

void AudioService::stopNow()
{
    shared_->stop();
}

QCoro::Task<> AudioService::start(std::string deviceID, SerialQueue& queue)
{
    auto work = runDetached([shared = shared_, deviceID = std::move(deviceID), queue = &queue] {
        shared->start(deviceID, *queue);
    });
    if (auto failure = co_await work)
        std::rethrow_exception(failure);
}

QCoro::Task<> AudioService::stop()
{
    auto work = runDetached([shared = shared_] { shared->stop(); });
    co_await work;
}

} // namespace bastovin
