#pragma once

#include "engine/AudioService.h"
#include "engine/CameraService.h"
#include "engine/WriterService.h"
#include "workflow/RecordingParts.h"
#include "workflow/WindowSource.h"

#include <atomic>
#include <memory>

namespace bastovin {

// The engine's services behind the recorder's seams.

class EngineWindowSource final : public IWindowSource {
public:
    QCoro::Task<std::vector<CaptureWindow>> listWindows() override;
    QCoro::Task<QImage> thumbnail(const CaptureWindow& window, int width) override;
    QCoro::Task<CaptureService::Screenshot> snapshot(const CaptureWindow& window) override;
};

class EngineDeviceCatalog final : public IDeviceCatalog {
public:
    QCoro::Task<std::vector<AudioService::Device>> microphones() override;
};

// Remembers the first frame once it has seen it, so the main thread's question does not wait
// for the writer's queue after that.
class EngineWriter final : public IWriter {
public:
    // Creates the writer and its file; throws WriterError.
    static std::shared_ptr<EngineWriter> create(
        const WriterConfiguration& config, WriterEnvironment environment = {});

    void start() override { writer_->start(); }
    SerialQueue& queue() override { return writer_->queue(); }
    QString outputURL() const override { return writer_->outputURL(); }
    void setOnLevel(std::function<void(float)> callback) override { writer_->setOnLevel(std::move(callback)); }
    void setOnPreview(std::function<void(const QImage&)> callback) override
    {
        writer_->setOnPreview(std::move(callback));
    }
    void setOnFailure(std::function<void(const WriterError&)> callback) override
    {
        writer_->setOnFailure(std::move(callback));
    }
    void appendVideo(const VideoFrame& frame) override;
    void appendAudio(const AudioBuffer& buffer, AudioSource source) override
    {
        writer_->appendAudio(buffer, source);
    }
    void appendMicrophone(const AudioBuffer& buffer) override { writer_->appendMicrophone(buffer); }
    void setLatestCamera(VideoFrame frame) override { writer_->setLatestCamera(std::move(frame)); }
    void pause() override { writer_->pause(); }
    void resume() override { writer_->resume(); }
    void cancel() override { writer_->cancel(); }
    QCoro::Task<QString> finish() override { return writer_->finish(); }
    bool hasStarted() override;
    int droppedFrames() const override { return writer_->droppedFrames(); }

    WriterService& service() { return *writer_; }

private:
    explicit EngineWriter(std::shared_ptr<WriterService> writer)
        : writer_(std::move(writer))
    {
    }

    std::shared_ptr<WriterService> writer_;
    std::atomic<bool> started_ { false };
};

class EngineCaptureStream final : public ICaptureStream {
public:
    EngineCaptureStream();

    void setCallbacks(CaptureService::Callbacks callbacks) override { capture_->setCallbacks(std::move(callbacks)); }
    QCoro::Task<> startWindowStream(CaptureService::Target target, int fps, bool hideCursor, AudioMode audioMode,
        SerialQueue& queue) override;
    QCoro::Task<> stop() override;

private:
    std::shared_ptr<CaptureService> capture_;
};

class EngineMicrophone final : public IMicrophone {
public:
    void setOnSample(AudioService::SampleCallback callback) override { audio_.setOnSample(std::move(callback)); }
    QCoro::Task<> start(QString deviceID, SerialQueue& queue) override;
    QCoro::Task<> stop() override;

private:
    AudioService audio_;
};

class EngineCamera final : public ICamera {
public:
    void setOnFrame(std::function<void(const VideoFrame&)> callback) override
    {
        camera_.setOnFrame(std::move(callback));
    }
    QCoro::Task<> start(QString deviceID, SerialQueue& queue) override;
    QCoro::Task<> stop() override;

private:
    CameraService camera_;
};

} // namespace bastovin
