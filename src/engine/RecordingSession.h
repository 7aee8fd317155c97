#pragma once

#include "engine/AudioService.h"
#include "engine/CameraService.h"
#include "engine/CaptureService.h"
#include "engine/WriterService.h"
#include "model/CaptureWindow.h"
#include "model/RecordingChoices.h"
#include "model/RecordingOptions.h"
#include "platform/RecordingActivity.h"

#include <QFuture>
#include <QImage>
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace bastovin {

class EarlySound;
class InteractionTracker;

// What a recording records, besides what its writer's configuration says.
struct RecordingSources {
    // The window, as the fresh listing gives it.
    CaptureWindow window;
    AudioMode audioMode = AudioMode::none;
    bool hideCursor = false;
    // The microphone's id; none records no microphone, an empty id the default one.
    std::optional<QString> microphoneID;
    // The camera of the webcam bubble (empty: the default camera); used when the writer's
    // configuration has a bubble.
    QString cameraID;
    // The source of the click, cursor and key overlays, made by the caller; the session starts
    // it with the window and stops it. None draws no overlay.
    std::shared_ptr<InteractionTracker> tracker;
    // The window's sound started ahead (during the countdown), taken over when it is this
    // window's and this sound; none starts it with the window's stream.
    std::shared_ptr<EarlySound> earlySound;

    // The sources `options` ask for, with a tracker of the desktop when an overlay is on.
    static RecordingSources forOptions(const RecordingOptions& options, const CaptureWindow& window);
};

// What tests and benchmarks may replace; a recording uses the defaults.
struct RecordingEnvironment {
    WriterEnvironment writer;
    CameraService::Backend camera = CameraService::videoDeviceBackend();
    CaptureService::Options capture;
};

// One recording of one window, from the start of its parts to its finished file: the writer,
// the webcam, the microphone, the window's stream with its sound and watch, and the overlays'
// tracker, started in that order, each delivering to the writer's queue, and stopped in the
// reverse order. Callers hear about everything through one set of callbacks.
//
// A session records once: prepare (optional), start, then pause and resume any number of
// times, then stopSources and finish (or cancel).
class RecordingSession {
public:
    using Environment = RecordingEnvironment;

    // Set before prepare and start; none of them may block. The writer's (preview, level,
    // failure) and the sources' stops run on the writer's queue, the window's on the watch's
    // thread: receivers hop to their own thread.
    struct Callbacks {
        std::function<void(const QImage&)> preview;
        std::function<void(float)> level;
        // Writing failed; at most once.
        std::function<void(const WriterError&)> failure;
        // The window's stream or its sound ended on its own; at most once.
        std::function<void(std::optional<PlatformError>)> captureStopped;
        std::function<void(CaptureService::WindowEvent)> windowEvent;
        // Every pass of the window watch: the window's bounds (the tracker is told as well).
        std::function<void(const RectD&)> windowFrame;
        // The microphone's or the camera's sound or pictures ended on their own; at most once.
        std::function<void(std::optional<PlatformError>)> microphoneStopped;
        std::function<void(std::optional<PlatformError>)> cameraStopped;
    };

    // The window's picture so far; final after finish. expected = captured + droppedByCapture,
    // and the file holds captured - droppedByWriter frames.
    struct FrameCounts {
        // Ticks at which the window had changed: the frames the file should hold.
        std::int64_t expected = 0;
        // Frames handed to the writer.
        std::int64_t captured = 0;
        // Changed ticks the capture took no picture at: it fell behind, or every buffer was
        // still on its way to the writer.
        std::int64_t droppedByCapture = 0;
        // Frames the writer skipped because the encoder could not take them.
        std::int64_t droppedByWriter = 0;
    };

    // The configuration's interaction and hasAudio follow the sources.
    RecordingSession(WriterConfiguration config, RecordingSources sources, Environment environment = {});
    // What is still running is stopped. A file that was not finished is the user's recording
    // once it has a picture: it is finished (waiting a bounded time; past that, what was
    // written stays); without one it is removed.
    ~RecordingSession();

    RecordingSession(const RecordingSession&) = delete;
    RecordingSession& operator=(const RecordingSession&) = delete;

    void setCallbacks(Callbacks callbacks);

    // Makes ready, on a thread of the pool, what a start does first and what a countdown gives
    // time for: the writer with its file and its encoder warmed up, and the window's stream up
    // to its first picture. Returns at once (with the work, for those who want to wait for it);
    // start waits for it and does the rest. Until the start nothing is recorded; a failure here
    // is left for the start to meet and report. Callbacks are set before it.
    QFuture<std::exception_ptr> prepare();
    // Starts every part; the blocking work runs off the calling thread. Throws what the part
    // that failed throws (WriterError, CameraError, AudioServiceError, CaptureError or
    // PlatformError), after stopping the parts already started: a failed start leaves nothing
    // running and no file.
    QCoro::Task<> start();
    // The same, blocking, for callers off the main thread.
    void startNow();

    // Any thread, once started; ordered with the samples on the writer's queue.
    void pause();
    void resume();

    // Stops the window's stream, the microphone, the camera and the tracker; reports nothing.
    // The recording ends at the moment its pictures stop: the sound that belongs before it is
    // waited for (half a second at most) before the sound stops. The blocking work runs off
    // the calling thread.
    QCoro::Task<> stopSources();
    void stopSourcesNow();
    // Ends the file (stopping the sources first if they still run): its path, or throws
    // WriterError.
    QCoro::Task<QString> finish();
    // Stops everything and removes the file; once it has returned there is no file. For a
    // start that failed after the writer began, never for a recording that runs.
    QCoro::Task<> cancel();
    void cancelNow();

    // Whether the first frame has reached the writer. Any thread; until it has, asks the
    // writer's queue.
    bool hasStarted();
    // Frames the recording lacks because the machine could not keep up (the capture's and the
    // writer's); read after finish.
    std::int64_t droppedFrames() const;
    FrameCounts frameCounts() const;

    // The configuration the writer was made with.
    const WriterConfiguration& configuration() const;
    // Where the file is: the configuration's path until the writer has made the file, then the
    // name it took, or where it was kept after it was removed. Any thread.
    QString outputURL() const;
    // The tracker the overlays come from, or none.
    const std::shared_ptr<InteractionTracker>& tracker() const;

private:
    struct Parts;

    QFuture<std::exception_ptr> startWork();
    QFuture<std::exception_ptr> stopSourcesWork();
    QFuture<std::exception_ptr> cancelWork();

    std::shared_ptr<Parts> parts_;
    RecordingUnderWay underWay_;
};

} // namespace bastovin
