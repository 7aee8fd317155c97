#pragma once

#include "engine/AudioBuffer.h"
#include "engine/AudioMixer.h"
#include "engine/SoundLevels.h"
#include "engine/VideoFrame.h"
#include "engine/WriterConfiguration.h"
#include "engine/WriterError.h"
#include "platform/HostClock.h"
#include "platform/SerialQueue.h"
#include "platform/media/MediaPtr.h"

#include <QImage>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <qcoro/qcorotask.h>

namespace bastovin {

namespace media {
class Mp4Writer;
}
class FrameCompositor;

// What tests and the benchmark may replace; a recording uses the defaults.
struct WriterEnvironment {
    // The host clock, for pause, resume, finish and the bound on sound time stamps.
    ClockNs hostNow = hostclock::nowNs;
    // The monotonic clock of the preview and level throttles.
    ClockNs throttleNow = hostclock::nowNs;
    // A size cap on the file, as a full disk would impose it; negative for none.
    std::int64_t outputByteLimit = -1;
    // More options for the muxer, after the writer's own (a muxer that writes its header at the
    // start, for tests of a file without its first fragment).
    std::vector<std::pair<std::string, std::string>> extraMuxerOptions;
    // Frames that may wait for the encoder thread.
    int encoderQueueCapacity = 6;
    // Runs on the encoder thread before each frame is encoded.
    std::function<void()> beforeEncode;
    // Runs before each write to the file, on the thread that writes (lets tests stall the disk);
    // it must not throw.
    std::function<void()> beforeWrite;
    // The encoder preset (empty: the writer's choice) and the cores it may use (0: all).
    std::string videoPreset;
    int encoderCores = 0;
    // How often the level meter is told the sound it still has to show while none arrives (a
    // source that hands over its sound in long pieces); 0: only when sound arrives.
    std::chrono::milliseconds levelInterval { 50 };
};

// Turns one recording into one fragmented MP4 file (a fragment every 5 s, so a crash or a full
// disk keeps what was written before it).
//
// Every sample of the recording reaches the writer on its serial `queue()`: the window
// stream, the application or system sound, the microphone and the webcam all deliver there,
// and pause, resume, cancel and finish are posted there too, so all of it runs in order
// without locks. Each frame is composed into a canvas frame and handed to the encoder thread;
// sound is mixed and encoded on the queue.
//
// Times written to the file are recording time: host-clock time less the first video frame's
// time less the paused time, so the file starts at zero and a pause leaves no gap. Pictures
// and sound are kept or left out by the time they were captured, not by when they reach the
// queue: a source that hands over its sound late still has it placed where it belongs, also
// across a pause and at the end. Pause, resume and the end take the moment they were asked
// for. The sound track runs as long as the picture: what never arrived is silence.
class WriterService : public std::enable_shared_from_this<WriterService> {
public:
    using Configuration = WriterConfiguration;

    // Sound that may wait on the queue while the file's writes hold it up: some twenty seconds
    // of an application's sound and a microphone. A disk slower than that stops the recording.
    static constexpr std::size_t kMostSoundWaitingBytes = 16 * 1024 * 1024;

    using Environment = WriterEnvironment;

    // Creates the file and its tracks; when something has the file's name already, the file
    // takes the next free one (outputURL tells which). Throws WriterError; a failure leaves no
    // file behind.
    static std::shared_ptr<WriterService> create(Configuration config, Environment environment = {});
    // The same, with only its queue made: the file and the encoder are opened by start, while
    // the caller sets up the sources that deliver to the queue (nothing may arrive before the
    // start has returned). What create throws, start throws then.
    static std::shared_ptr<WriterService> createUnopened(Configuration config, Environment environment = {});
    ~WriterService();

    WriterService(const WriterService&) = delete;
    WriterService& operator=(const WriterService&) = delete;

    // Starts writing (opening the file first when create did not). Throws WriterError::failed
    // and removes the file when it cannot. `ahead`: the first picture is a countdown away, time
    // the encoder's warm-up may take more of.
    void start(bool ahead = false);

    // Sources post their sound as samples (DeliveryQueue::postSample): what the queue holds of
    // it is bounded, and the first piece refused fails the recording (see setOnFailure).
    SerialQueue& queue() { return *queue_; }
    // Where the file is: the configuration's path until the file is made, then the name it took,
    // or where it was kept after it was removed. Any thread.
    QString outputURL() const;

    // Set once, right after start and before any sample arrives; called on `queue()`. They
    // must not block: receivers hop to their own thread.
    void setOnLevel(std::function<void(float)> callback);
    void setOnPreview(std::function<void(const QImage&)> callback);
    // Called at most once: when writing fails (also when one of the queue's jobs throws, when
    // the level clock's thread fails, or when the sound waiting on the queue reaches its bound),
    // or when the file was found removed (kind Removed); as soon as the writer meets it, not with
    // the next sample, on the thread that met it.
    void setOnFailure(std::function<void(const WriterError&)> callback);

    // On `queue()`: one captured window frame (its ptsNs on the host clock).
    void appendVideo(const VideoFrame& frame);
    // On `queue()`: application or system sound, stamped with its capture time. Sound that
    // comes before the first frame is kept a while, for its part after that frame.
    void appendAudio(const AudioBuffer& buffer, AudioSource source);
    // On `queue()`: microphone sound, its time already on the host clock.
    void appendMicrophone(const AudioBuffer& buffer);
    // On `queue()`: the newest webcam picture, for the bubble.
    void setLatestCamera(VideoFrame frame);

    // Any thread; each takes the host time it was called at, posts its work to `queue()` and
    // returns at once.
    void pause();
    void resume();
    // Any thread: the recording ends at the host time `hostNs` (its stop was asked for then):
    // pictures and sound captured later are left out. The first end given counts.
    void endAt(std::int64_t hostNs);
    // Any thread but the queue's, after endAt: waits until every source that is delivering
    // sound has delivered it up to the end, or `limit` has passed; true when it has. A source
    // that hands over its sound in long pieces may not have: what it still held is silence.
    bool waitForSound(std::chrono::milliseconds limit);
    // Stops writing and removes the file; reports nothing. Takes the place of finish when the
    // recording's start failed after the writer started; after finish it does nothing.
    void cancel();
    // Ends the file. Gives its path, or throws WriterError: partial when the file keeps what
    // was written before a failure, failed when nothing usable is left (then there is no file),
    // noFrames when no frame ever arrived (no file either), removed when the file was removed
    // while it was written (kept elsewhere, or lost). A second call fails with "Already
    // finishing.".
    QCoro::Task<QString> finish();
    // For an owner that lets go without a finish: a file with pictures is finished (or kept as
    // far as it was written when finishing fails), one without is removed. Posted like the
    // rest; the future is ready once the file is dealt with. After finish or cancel it does
    // nothing.
    std::future<void> finishOrCancel();

    // Whether the first video frame has arrived. Any thread but the queue's own waits for the
    // queue's work so far.
    bool hasStarted();
    // Frames skipped because the encoder could not take them; read after finish.
    int droppedFrames() const { return droppedFrames_.load(); }

    // On `queue()`: waits until the encoder can take another frame (or writing has stopped).
    // For feeding frames as fast as the writer goes, in tests and the benchmark; a recording
    // never waits.
    void waitUntilReadyForVideo();

private:
    class LevelClock;
    // A pause, from the moment it was asked for to the moment the resume was.
    struct Pause {
        std::int64_t startNs = 0;
        std::optional<std::int64_t> endNs;
    };

    WriterService(Configuration config, Environment environment, bool openNow);
    void open();

    // Where a host time falls on the file's time line; a time within a pause falls where the
    // pause began. Once the first frame has arrived.
    std::int64_t recordingTime(std::int64_t hostNs) const;
    bool isPaused() const { return !pauses_.empty() && !pauses_.back().endNs; }
    // Whether what was captured at `hostNs` is recorded: not in a pause, not after the end.
    bool isRecordedAt(std::int64_t hostNs) const;
    void holdEarlySound(const AudioBuffer& buffer, AudioSource source);
    // Lays the parts of the buffer that were captured while recording into the mix.
    void laySound(const AudioBuffer& buffer, AudioSource source);
    void mix(const AudioBuffer& buffer, AudioSource source);
    void checkSoundComplete();
    void checkWriterFailure();
    // What the writer's encoder thread or a write told of, on the queue.
    void writerProblem();
    WriterError removedError();
    // Once: stops taking samples and tells the owner.
    void reportFailure(const QString& message);
    void reportFailure(const WriterError& error);
    void drainAudio(bool final);
    void emitLevel();
    void emitPreview(const AVFrame* canvas);
    void appendSound(const AudioBuffer& buffer, AudioSource source);
    QString finishOnQueue();
    void stopLevelClock();
    void setOutputURL(const QString& path);

    Configuration config_;
    Environment env_;
    mutable std::mutex pathMutex_;
    QString outputURL_;
    std::unique_ptr<media::Mp4Writer> mp4_;
    std::unique_ptr<AudioMixer> mixer_;
    std::unique_ptr<FrameCompositor> compositor_;
    // Made while the encoder opens; taken by start.
    std::future<std::unique_ptr<FrameCompositor>> composing_;

    std::mutex callbackMutex_;
    std::function<void(float)> onLevel_;
    std::function<void(const QImage&)> onPreview_;
    std::function<void(const WriterError&)> onFailure_;

    // Set when the end has been given and the sound up to it is in (or cannot come).
    std::mutex soundMutex_;
    std::condition_variable soundChanged_;
    bool soundComplete_ = false;

    // Everything below is touched only on the queue (the level clock also by start; didFail_
    // also by the level clock's thread and by a source that finds the queue full of sound).
    std::optional<std::int64_t> t0_;
    std::vector<Pause> pauses_;
    std::optional<std::int64_t> endNs_;
    std::deque<std::pair<AudioBuffer, AudioSource>> earlySound_;
    bool isFinishing_ = false;
    std::atomic<bool> didFail_ { false };
    std::optional<std::int64_t> lastVideoTicks_;
    std::optional<std::int64_t> lastPreviewNs_;
    std::optional<std::int64_t> lastLevelNs_;
    SoundLevels levels_;
    std::unique_ptr<LevelClock> levelClock_;
    media::SwsPtr previewScaler_;
    int previewKey_[4] = {};
    std::atomic<int> droppedFrames_ { 0 };

    // Last, so it is the first to go: its jobs run while the rest still exists.
    std::unique_ptr<SerialQueue> queue_;
};

} // namespace bastovin
