#pragma once

// The whole engine recording one real window, put together the way a recording start puts it
// together, for the end-to-end test and the record_window benchmark.

#include "engine/AudioService.h"
#include "engine/CameraService.h"
#include "engine/CaptureService.h"
#include "engine/InteractionTracker.h"
#include "engine/WriterService.h"
#include "model/RecordingOptions.h"

#include <atomic>
#include <memory>

namespace bastovin::test {

// A camera for machines without one: a lavfi test picture of 1280 x 720 at 30 frames a second
// in real time, opened through the same path as a V4L2 camera.
CameraService::Backend testCameraBackend();

// The frame geometry a recording start gives content of w x h pixels (one pixel per point).
FrameLayout recordingLayout(const RecordingOptions& options, double w, double h);

struct EngineSetup {
    CaptureWindow window;
    // Quality, frame rate, codec, style, sound, microphone, overlays and webcam (the test
    // camera) as a recording reads them from the settings.
    RecordingOptions options;
    QString outputPath;
    int encoderCores = 0; // 0: all
};

// Writer, webcam, microphone, window stream with its sound, and the tracker, started in the
// order of a recording start and stopped in the order of a stop. Construction throws what a
// start would report (the writer is then cancelled and everything stopped).
class EngineRecording {
public:
    explicit EngineRecording(const EngineSetup& setup);
    ~EngineRecording();

    EngineRecording(const EngineRecording&) = delete;
    EngineRecording& operator=(const EngineRecording&) = delete;

    // Stops the sources, then finishes the file: its path, or throws WriterError.
    QString finish();

    const WriterConfiguration& configuration() const { return config_; }
    // Window frames handed to the writer so far.
    std::int64_t framesCaptured() const { return framesCaptured_->load(); }
    // Frames the encoder could not take; read after finish.
    int droppedFrames() const { return writer_ ? writer_->droppedFrames() : 0; }

private:
    void stopSources();

    WriterConfiguration config_;
    std::shared_ptr<WriterService> writer_;
    std::shared_ptr<InteractionTracker> tracker_;
    std::shared_ptr<CaptureService> capture_;
    std::unique_ptr<CameraService> camera_;
    std::unique_ptr<AudioService> microphone_;
    std::shared_ptr<std::atomic<std::int64_t>> framesCaptured_
        = std::make_shared<std::atomic<std::int64_t>>(0);
    bool finished_ = false;
};

} // namespace bastovin::test
