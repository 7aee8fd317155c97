#include "workflow/EngineAdapters.h"

#include "engine/DetachedWork.h"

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
    return runDetached([result] { *result = AudioService().devices(); });
}

} // namespace

QCoro::Task<std::vector<AudioService::Device>> EngineDeviceCatalog::microphones()
{
    auto result = std::make_shared<std::vector<AudioService::Device>>();
    auto work = listMicrophones(result);
    if (auto failure = co_await work)
        std::rethrow_exception(failure);
    co_return std::move(*result);
}

std::shared_ptr<EngineWriter> EngineWriter::create(const WriterConfiguration& config, WriterEnvironment environment)
{
    return std::shared_ptr<EngineWriter>(new EngineWriter(WriterService::create(config, std::move(environment))));
}

void EngineWriter::appendVideo(const VideoFrame& frame)
{
    writer_->appendVideo(frame);
    // On the queue the writer answers without waiting.
    if (!started_.load(std::memory_order_relaxed) && writer_->hasStarted())
        started_.store(true, std::memory_order_release);
}

bool EngineWriter::hasStarted()
{
    if (started_.load(std::memory_order_acquire))
        return true;
    // Frames may reach the writer without passing here. Until the first one has come the
    // queue has little to do, so asking it is quick.
    if (writer_->hasStarted())
        started_.store(true, std::memory_order_release);
    return started_.load(std::memory_order_acquire);
}

EngineCaptureStream::EngineCaptureStream()
    : capture_(CaptureService::create())
{
}

QCoro::Task<> EngineCaptureStream::startWindowStream(
    CaptureService::Target target, int fps, bool hideCursor, AudioMode audioMode, SerialQueue& queue)
{
    return capture_->startWindowStream(std::move(target), fps, hideCursor, audioMode, queue);
}

QCoro::Task<> EngineCaptureStream::stop()
{
    return capture_->stop();
}

QCoro::Task<> EngineMicrophone::start(QString deviceID, SerialQueue& queue)
{
    return audio_.start(deviceID.toStdString(), queue);
}

QCoro::Task<> EngineMicrophone::stop()
{
    return audio_.stop();
}

QCoro::Task<> EngineCamera::start(QString deviceID, SerialQueue& queue)
{
    return camera_.start(deviceID.toStdString(), queue);
}

QCoro::Task<> EngineCamera::stop()
{
    return camera_.stop();
}

} // namespace bastovin
