/*
 * Sets up one complete recording of a window. The constructor turns the options into a writer
 * configuration, starts the writer, then starts camera, microphone and window stream, whose
 * callbacks push frames and sound into that writer. The frame geometry comes from a separate
 * function that needs only the options and the content size. A recording ends in one of two ways:
 * finish() stops the sources and completes the file, or the destructor stops them and cancels the
 * writer.
 */
#include "common/EngineRecording.h"

#include "common/Fixtures.h"

#include <cmath>

namespace bastovin::test {

CameraService::Backend testCameraBackend()
{
    CameraService::Backend backend;
    backend.devices = [] { return std::vector<CameraService::Device> { { "test", "Test camera" } }; };
    // The device and the flag are ignored: whichever camera is asked for, the same generated
    // picture is opened.
    backend.open = [](const CameraService::Device&, bool, std::string& error) {
        return v4l2::CameraInput::open({ "lavfi", "testsrc2=size=1280x720:rate=30,realtime", {} }, error);
    };
    return backend;
}

FrameLayout recordingLayout(const RecordingOptions& options, double cw, double ch)
{
    const double s = 1;
    const bool hevc = options.codec == VideoCodec::hevc;
    auto nearest = [](double x) { return std::round(x); };
    FrameLayout layout;
    if (!options.style.enabled) {
        const SizeD size = RecordingOptions::outputSize(options.quality, hevc, cw, ch);
        layout.canvas = size;
        layout.card = { 0, 0, size.w, size.h };
        // The lower bound of 1 keeps an empty width from dividing by zero.
        layout.unit = size.w / std::max(1.0, cw) * s;
        return layout;
    }
    const FrameStyle style = options.style.withSafeNumbers();
    const double tb = style.titleBar != TitleBarStyle::none ? 28 * s : 0;
    const double d = ch + tb;
    // Padding is a share of the shorter side, doubled because it covers both edges. Content of
    // 1000 x 572 with a title bar gives d = 600, so 10 percent makes pad 120 and the padded area
    // 1120 x 720.
    const double pad = style.paddingPercent / 100 * std::min(cw, d) * 2;
    const SizeD size = RecordingOptions::outputSize(options.quality, hevc, cw + pad, d + pad);
    // The smaller ratio keeps the whole padded area inside the canvas. If the canvas for 1120 x
    // 720 were 560 x 360, fit would be 0.5, the card 500 x 300 at (30, 30) and the title bar 14
    // high.
    const double fit = std::min(size.h / (d + pad), size.w / (cw + pad));
    const double cardW = nearest(fit * cw), cardH = nearest(fit * d);
    layout.canvas = size;
    layout.card = { nearest((size.w - cardW) / 2), nearest((size.h - cardH) / 2), cardW, cardH };
    layout.titleBarHeight = nearest(fit * tb);
    layout.unit = s * fit;
    layout.cornerRadius = style.cornerRadius * layout.unit;
    return layout;
}

EngineRecording::EngineRecording(const EngineSetup& setup)
{
    const RecordingOptions& o = setup.options;
    const CaptureWindow& window = setup.window;
    const ContentFilter filter = ContentFilter::desktopIndependentWindow(window);
    double w = filter.contentRect.w, h = filter.contentRect.h;
    // A filter without a usable size falls back to the window's own frame.
    if (w < 2 || h < 2)
        w = window.frame.w, h = window.frame.h;
    const double scale = filter.pointPixelScale < 1 ? 2 : filter.pointPixelScale;
    const double cw = w * scale, ch = std::max(h * scale, 16.0);

    config_.outputURL = setup.outputPath;
    config_.codec = o.codec;
    config_.layout = recordingLayout(o, cw, ch);
    config_.style = o.style;
    config_.windowTitle = window.title.isEmpty() ? window.appName : window.title;
    config_.fps = o.fps;
    // Needs the layout set above, since the bitrate depends on the canvas size.
    config_.videoBitrate = o.videoBitrate(config_.layout.canvas.w, config_.layout.canvas.h);
    config_.hasAudio = o.audioMode != AudioMode::none || o.micEnabled;
    config_.pixelsPerPoint = scale;
    if (o.showClicks || o.highlightCursor || o.showKeystrokes) {
        tracker_ = InteractionTracker::create();
        // Without a positive pid the tracker is started with no process to go by.
        tracker_->start(window.frame, window.pid > 0 ? std::optional<qint32>(window.pid) : std::nullopt,
            o.showClicks, o.showKeystrokes);
    }
    config_.interaction = tracker_;
    config_.showClicks = o.showClicks;
    config_.highlightCursor = o.highlightCursor;
    config_.showKeys = o.showKeystrokes;
    if (o.webcamEnabled)
        config_.webcam = WebcamPlacement { o.webcamCorner, o.webcamSize, o.webcamMirror };

    WriterEnvironment environment;
    environment.encoderCores = setup.encoderCores;
    writer_ = WriterService::create(config_, environment);
    writer_->start();
    SerialQueue& queue = writer_->queue();

    try {
        CaptureService::Callbacks callbacks;
        // The callbacks hold shared pointers and not this object, so writer and counter live as
        // long as a callback does.
        callbacks.video = [writer = writer_, count = framesCaptured_](const VideoFrame& frame) {
            ++*count;
            writer->appendVideo(frame);
        };
        callbacks.appAudio
            = [writer = writer_](const AudioBuffer& b) { writer->appendAudio(b, AudioSource::App); };
        callbacks.systemAudio
            = [writer = writer_](const AudioBuffer& b) { writer->appendAudio(b, AudioSource::System); };
        callbacks.windowFrame = [tracker = tracker_](const RectD& frame) {
            if (tracker)
                tracker->setWindowFrame(frame);
        };
        capture_ = CaptureService::create();
        capture_->setCallbacks(callbacks);

        if (o.webcamEnabled) {
            camera_ = std::make_unique<CameraService>(testCameraBackend());
            camera_->setOnFrame(
                [writer = writer_](const VideoFrame& frame) { writer->setLatestCamera(frame); });
            camera_->startNow(o.webcamDeviceID.toStdString(), queue);
        }
        if (o.micEnabled) {
            microphone_ = std::make_unique<AudioService>();
            microphone_->setOnSample(
                [writer = writer_](const AudioBuffer& b) { writer->appendMicrophone(b); });
            microphone_->startNow(o.micDeviceID.toStdString(), queue);
        }
        capture_->startWindowStreamNow(
            { window, filter, w, h, scale }, o.fps, o.hideCursor, o.audioMode, queue);
    } catch (...) {
        // The destructor does not run for a constructor that throws, so everything started is
        // stopped here before the writer is cancelled.
        stopSources();
        writer_->cancel();
        throw;
    }
}

EngineRecording::~EngineRecording()
{
    if (!finished_) {
        stopSources();
        if (writer_)
            writer_->cancel();
    }
}

// Each source may be null, because options leave some out and a failed start can come before
// others exist.
void EngineRecording::stopSources()
{
    if (capture_)
        capture_->stopNow();
    if (microphone_)
        microphone_->stopNow();
    if (camera_)
        camera_->stopNow();
    if (tracker_)
        tracker_->stop();
}

QString EngineRecording::finish()
{
    // Set before anything can throw, so the destructor does not cancel a writer whose finish()
    // failed.
    finished_ = true;
    stopSources();
    return test::await(writer_->finish());
}

} // namespace bastovin::test
