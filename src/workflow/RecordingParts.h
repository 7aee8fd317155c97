#pragma once

#include "engine/AudioService.h"
#include "engine/RecordingSession.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>
#include <vector>

namespace bastovin {

// The engine parts a recording is made of, as the recorder uses them. The start makes one
// session per recording through RecorderSeams::makeSession; tests hand in fakes that keep a
// call log.

// One recording: the writer, the webcam, the microphone, the window's stream and the overlays'
// tracker, started and stopped together (RecordingSession).
class IRecordingSession {
public:
    using Callbacks = RecordingSession::Callbacks;

    virtual ~IRecordingSession() = default;

    // Set before start. They run on the engine's threads: receivers hop to their own.
    virtual void setCallbacks(Callbacks callbacks) = 0;
    // Starts every part. Throws WriterError when the file could not be made, or what the part
    // that failed throws (CameraError, AudioServiceError, CaptureError, PlatformError); a failed
    // start leaves nothing running and no file.
    virtual QCoro::Task<> start() = 0;
    // Makes the slow first steps of the start (the file, the encoder's warm-up, the window's
    // stream) ready in the background while a countdown shows; returns at once. The start
    // waits for it; nothing is recorded before the start.
    virtual void prepare() { }
    // Stops what was prepared or started and removes the file: for a session that is not to
    // record after all. Never throws.
    virtual QCoro::Task<> cancel() { co_return; }

    // Ordered with the samples. A pause before the first frame is ignored by the writer, so
    // callers ask hasStarted first.
    virtual void pause() = 0;
    virtual void resume() = 0;

    // Stops the window's stream, its sound and watch, the microphone, the camera and the
    // tracker. Never throws.
    virtual QCoro::Task<> stopSources() = 0;
    // The finished file's path; throws WriterError (partial, failed or noFrames).
    virtual QCoro::Task<QString> finish() = 0;

    // Whether the first video frame has reached the writer.
    virtual bool hasStarted() = 0;
    // Frames the recording lacks because the machine could not keep up; read after finish.
    virtual std::int64_t droppedFrames() const = 0;
    // Where the file being written is (the writer may have taken another free name, or kept the
    // file elsewhere after it was removed).
    virtual QString outputURL() const = 0;
};

// Makes the session of one recording, not started yet.
using RecordingSessionFactory
    = std::function<std::shared_ptr<IRecordingSession>(WriterConfiguration config, RecordingSources sources)>;

// The microphones the options offer. Runs off the main thread; empty without a sound server.
class IDeviceCatalog {
public:
    virtual ~IDeviceCatalog() = default;
    virtual QCoro::Task<std::vector<AudioService::Device>> microphones() = 0;
};

} // namespace bastovin
