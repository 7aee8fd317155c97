#pragma once

#include "engine/AudioBuffer.h"
#include "engine/AudioMixer.h"
#include "engine/AudioService.h"
#include "engine/CaptureService.h"
#include "engine/VideoFrame.h"
#include "engine/WriterError.h"
#include "model/RecordingChoices.h"

#include <QImage>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace bastovin {

class SerialQueue;

// The engine parts one recording is made of, as the recorder uses them. The start makes them
// through the factories of RecorderSeams; tests hand in fakes that keep a call log.

// The file writer (WriterService). Samples, pause, resume, cancel and finish run in order on
// its serial queue.
class IWriter {
public:
    virtual ~IWriter() = default;

    // Throws WriterError.
    virtual void start() = 0;
    virtual SerialQueue& queue() = 0;
    virtual QString outputURL() const = 0;

    // Set right after start; called on the queue.
    virtual void setOnLevel(std::function<void(float)> callback) = 0;
    virtual void setOnPreview(std::function<void(const QImage&)> callback) = 0;
    virtual void setOnFailure(std::function<void(const WriterError&)> callback) = 0;

    // On the queue.
    virtual void appendVideo(const VideoFrame& frame) = 0;
    virtual void appendAudio(const AudioBuffer& buffer, AudioSource source) = 0;
    virtual void appendMicrophone(const AudioBuffer& buffer) = 0;
    virtual void setLatestCamera(VideoFrame frame) = 0;

    // Any thread; posted to the queue. A pause before the first frame is ignored by the writer,
    // so callers ask hasStarted first.
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void cancel() = 0;
    // The finished file's path; throws WriterError (partial, failed or noFrames).
    virtual QCoro::Task<QString> finish() = 0;

    // Whether the first video frame has arrived. Main thread; answers without waiting for the
    // queue once the first frame has been seen.
    virtual bool hasStarted() = 0;
    // Frames the encoder could not take; read after finish.
    virtual int droppedFrames() const = 0;
};

// The window's stream with its sound and the window watch (CaptureService).
class ICaptureStream {
public:
    virtual ~ICaptureStream() = default;

    virtual void setCallbacks(CaptureService::Callbacks callbacks) = 0;
    // Throws PlatformError or CaptureError.
    virtual QCoro::Task<> startWindowStream(
        CaptureService::Target target, int fps, bool hideCursor, AudioMode audioMode, SerialQueue& queue)
        = 0;
    // Never throws.
    virtual QCoro::Task<> stop() = 0;
};

// The microphone of one recording (AudioService).
class IMicrophone {
public:
    virtual ~IMicrophone() = default;

    virtual void setOnSample(AudioService::SampleCallback callback) = 0;
    // Throws AudioServiceError. The blocking work runs off the main thread.
    virtual QCoro::Task<> start(QString deviceID, SerialQueue& queue) = 0;
    virtual QCoro::Task<> stop() = 0;
};

// The webcam of one recording (CameraService).
class ICamera {
public:
    virtual ~ICamera() = default;

    virtual void setOnFrame(std::function<void(const VideoFrame&)> callback) = 0;
    // Throws CameraError. The blocking work runs off the main thread.
    virtual QCoro::Task<> start(QString deviceID, SerialQueue& queue) = 0;
    virtual QCoro::Task<> stop() = 0;
};

// The microphones the options offer. Runs off the main thread; empty without a sound server.
class IDeviceCatalog {
public:
    virtual ~IDeviceCatalog() = default;
    virtual QCoro::Task<std::vector<AudioService::Device>> microphones() = 0;
};

} // namespace bastovin
