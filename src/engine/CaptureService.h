#pragma once

#include "engine/AudioBuffer.h"
#include "engine/VideoFrame.h"
#include "model/CaptureWindow.h"
#include "model/Geometry.h"
#include "model/RecordingChoices.h"
#include "platform/PlatformError.h"
#include "platform/SerialQueue.h"
#include "platform/x11/WindowStream.h"

#include <QImage>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace bastovin {

// Failures of the capture's sound streams.
class CaptureError : public PlatformError {
public:
    enum class Kind { NoSoundServer, NoSoundOutput };

    // `system`: the whole system's sound was asked for; otherwise the window's application's.
    static CaptureError noSoundServer(bool system);
    static CaptureError noSoundOutput();

    Kind kind() const { return kind_; }

private:
    CaptureError(Kind kind, QString message);
    Kind kind_;
};

// What a window's capture is cut from: the window alone, at its size, one pixel per point.
struct ContentFilter {
    CaptureHandle window;
    RectD contentRect; // origin 0, 0 and the window's size
    double pointPixelScale = 1;

    static ContentFilter desktopIndependentWindow(const CaptureWindow& window);
};

// The desktop's windows, their pictures, and during a recording the stream of one window's
// pictures (with the cursor, as asked) and sound (its application's or the whole system's),
// with a watch that tells when the window is resized, minimised or closed.
class CaptureService : public std::enable_shared_from_this<CaptureService> {
public:
    enum class WindowEvent { closed, minimized };

    // Set before startWindowStream. video, appAudio, systemAudio and stopped run on the
    // delivery queue; windowEvent and windowFrame on the watch's thread.
    struct Callbacks {
        std::function<void(const VideoFrame&)> video;
        std::function<void(const AudioBuffer&)> appAudio;
        std::function<void(const AudioBuffer&)> systemAudio;
        // A stream ended on its own (not through stop): once per start.
        std::function<void(std::optional<PlatformError>)> stopped;
        std::function<void(WindowEvent)> windowEvent;
        // Every pass of the watch: the window's bounds in root pixels, top-left origin.
        std::function<void(const RectD&)> windowFrame;
    };

    struct Target {
        CaptureWindow window;
        ContentFilter filter;
        double pointWidth = 0;
        double pointHeight = 0;
        double scale = 1;
    };

    struct Screenshot {
        QImage image;
        double scale = 1;
    };

    struct Options {
        std::chrono::milliseconds watchInterval { 1000 };
    };

    // How the window's picture went, for the window stream started last (kept after its stop).
    struct FrameCounts {
        // Ticks at which the window had changed: the pictures a recording of it should hold.
        // Pictures taken while the stop was under way are left out.
        std::int64_t expected = 0;
        // Pictures handed to `video`.
        std::int64_t captured = 0;
        // Changed ticks without a picture: the stream could not keep up.
        std::int64_t skipped = 0;
    };

    static std::shared_ptr<CaptureService> create();
    static std::shared_ptr<CaptureService> create(Options options);
    ~CaptureService();

    void setCallbacks(Callbacks callbacks);

    // Whether this session can capture windows (an X display with Composite): what the
    // listing's "capture declined" error says, asked beforehand.
    static bool canCapture();

    // The windows that can be recorded, sorted. Throws PlatformError: with
    // PlatformError::kCaptureDeclined when this session cannot capture windows.
    static QCoro::Task<std::vector<CaptureWindow>> listWindows();
    // A picture of the window `width` pixels wide, without the cursor; covered parts show the
    // window's own pixels. No event is sent to the window: one with nothing over it is read as
    // it is, and of a covered one only the covered parts are painted again, as the server asks.
    // The work runs on a small pool of its own, never on the shared one. Throws PlatformError
    // when the window is not shown or is gone.
    static QCoro::Task<QImage> thumbnail(CaptureHandle window, double width);
    // The window's picture at full size and the pixels per point used.
    static QCoro::Task<Screenshot> snapshot(CaptureHandle window);

    // Starts the window's stream with its application's sound (AudioMode::app) or the system's
    // (AudioMode::system), delivering on `queue` (once it has closed, samples go nowhere), and
    // the window watch. The sound starts first, and the pictures once it runs (or a second
    // has passed), so the recording has its sound from its first picture; sound started ahead
    // for this window (startSound) is taken over. Throws PlatformError or CaptureError; after
    // a failure nothing keeps running.
    QCoro::Task<> startWindowStream(
        Target target, int fps, bool hideCursor, AudioMode audioMode, DeliveryQueue queue);
    // Stops the streams and the watch; never throws; reports nothing through `stopped`.
    QCoro::Task<> stop();

    // Starts the window's application sound or the system's ahead of its window stream (while
    // a countdown runs), keeping the last two seconds of what it hands over until the stream
    // starts with a queue. Throws as startWindowStream does.
    void startSoundNow(const CaptureWindow& window, AudioMode audioMode);
    // Whether the sound started last runs: it hands over what it hears. Some outputs' monitors
    // hand over their first sound only seconds after they are opened.
    bool soundRuns() const;
    // Stops the window's pictures and the watch, leaving the sound running: a recording's stop
    // takes the sound that belongs before it. Never throws; reports nothing.
    void stopPicturesNow();

    // Final once the stream has stopped and the delivery queue has run what it held.
    FrameCounts frameCounts() const;

    // The same, blocking: for callers off the main thread.
    static std::vector<CaptureWindow> listWindowsNow();
    // The windows it redirected stay so while the calling thread lives.
    static QImage thumbnailNow(CaptureHandle window, double width);
    static Screenshot snapshotNow(CaptureHandle window);
    void startWindowStreamNow(
        const Target& target, int fps, bool hideCursor, AudioMode audioMode, const DeliveryQueue& queue);
    // Sets the window's stream up ahead of its start, blocking: the window redirected and
    // repainted, the buffers made, no picture taken. A start for the same window, rate and
    // cursor then begins with it at once; a start for anything else lets it go, and so does
    // stopNow. Throws PlatformError when this session cannot capture windows.
    void prepareWindowStreamNow(const Target& target, int fps, bool hideCursor, const DeliveryQueue& queue);
    void stopNow();

private:
    struct WindowStream;
    struct SoundOutlet;
    struct SoundStream;

    explicit CaptureService(Options options);

    // A copy of one callback, taken under its lock, to be called after the lock is released.
    template <typename F> F callback(F Callbacks::*member) const;
    std::unique_ptr<x11::WindowStream> makeVideoStream(
        quint32 window, const x11::WindowStream::Config& config, std::uint64_t id, const DeliveryQueue& queue);
    std::shared_ptr<SoundStream> makeSoundStream(const CaptureWindow& window, AudioMode audioMode);
    void startWindowWatch(quint32 window, qint64 pid);
    void resize(const SizeD& size);
    void route(std::uint64_t stream, const VideoFrame& frame);
    void route(std::uint64_t stream, const AudioBuffer& buffer);
    void streamEnded(std::uint64_t stream, const PlatformError& error);
    static void reportEnd(const std::weak_ptr<CaptureService>& weak, std::uint64_t stream,
        const DeliveryQueue& queue, PlatformError error);

    Options options_;
    struct CallbackState;
    struct State;
    std::unique_ptr<CallbackState> callbacks_;
    std::unique_ptr<State> state_;
};

} // namespace bastovin
