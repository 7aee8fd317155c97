/*
 * Connects the workflow's interfaces to the engine. Window calls and session calls hand on the
 * engine's tasks, while microphone listing runs as detached work and is awaited through a future
 * that carries any exception.
 */
#include "workflow/EngineAdapters.h"

#include "platform/DetachedWork.h"

namespace bastovin {

QCoro::Task<std::vector<CaptureWindow>> EngineWindowSource::listWindows()
{
    return CaptureService::listWindows();
}

QCoro::Task<QImage> EngineWindowSource::thumbnail(const CaptureWindow& window, int width)
{
    return CaptureService::thumbnail(window.scWindow, width);
}

QCoro::Task<CaptureService::Screenshot> EngineWindowSource::snapshot(const CaptureWindow& window)
{
    return CaptureService::snapshot(window.scWindow);
}

namespace {

// Made outside the coroutine: this compiler does not keep a lambda's captures safely when the
// lambda is made inside one.
QFuture<std::exception_ptr> listMicrophones(std::shared_ptr<std::vector<AudioService::Device>> result)
{
    // The lambda shares ownership of the list, so it has somewhere valid to write even if the
    // awaiting coroutine has been destroyed.
    return runDetached([result] { *result = AudioService().devices(); });
}

} // namespace

QCoro::Task<std::vector<AudioService::Device>> EngineDeviceCatalog::microphones()
{
    auto result = std::make_shared<std::vector<AudioService::Device>>();
    auto work = listMicrophones(result);
    // A null pointer means success; otherwise the error is thrown again here, for whoever awaits
    // microphones().
    if (auto failure = co_await work)
        std::rethrow_exception(failure);
    co_return std::move(*result);
}

EngineRecordingSession::EngineRecordingSession(
    WriterConfiguration config, RecordingSources sources, RecordingEnvironment environment)
    : session_(std::move(config), std::move(sources), std::move(environment))
{
}

RecordingSessionFactory EngineRecordingSession::factory(RecordingEnvironment environment)
{
    // The factory keeps its own environment and copies it into each session, so it can be called
    // repeatedly.
    return [environment](WriterConfiguration config, RecordingSources sources) -> std::shared_ptr<IRecordingSession> {
        return std::make_shared<EngineRecordingSession>(std::move(config), std::move(sources), environment);
    };
}

} // namespace bastovin
