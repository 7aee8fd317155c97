#pragma once

#include "model/CaptureWindow.h"
#include "model/Notice.h"
#include "model/RecordingOptions.h"
#include "workflow/Clock.h"
#include "workflow/RecorderState.h"

#include <QFuture>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace bastovin {

class Completion;
class EarlySound;
class INotifier;
class IRecordingSession;
class MainThreadRelay;
class PermissionService;
class PlatformError;
class RecorderTabs;
class RecorderWindows;
class WriterError;
struct RecorderSeams;

// The one recorder of the process: takes the user from a chosen window (and, for a browser, a
// tab) to a saved file. Every surface that starts, watches or stops a recording talks to it;
// what is chosen before a start lives in its two collaborators, `catalogue()` (the windows) and
// `tabs()` (a browser window's tabs), which the pages use directly. Lives on the main thread;
// every observed property has its own change signal, emitted only on a real change.
//
// Operations called in a state where they do not apply do nothing and report nothing; the
// model reports failures only through `notice`.
class RecorderViewModel : public QObject {
    Q_OBJECT
public:
    using State = RecorderState;
    using Step = RecorderStep;
    using OptionalNotice = std::optional<Notice>;
    using OptionalText = std::optional<QString>;

private:
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY stateChanged)
    Q_PROPERTY(double elapsed READ elapsed NOTIFY elapsedChanged)
    Q_PROPERTY(qint64 fileSize READ fileSize NOTIFY fileSizeChanged)
    Q_PROPERTY(float audioLevel READ audioLevel NOTIFY audioLevelChanged)
    Q_PROPERTY(QImage livePreview READ livePreview NOTIFY livePreviewChanged)
    Q_PROPERTY(OptionalNotice notice READ notice NOTIFY noticeChanged)
    Q_PROPERTY(OptionalText lastRecording READ lastRecording NOTIFY lastRecordingChanged)

public:
    // Idle on the window step, nothing listed yet. `permissions` is shared with the application
    // model and outlives the recorder.
    RecorderViewModel(PermissionService& permissions, RecorderSeams seams, QObject* parent = nullptr);
    ~RecorderViewModel() override;

    // ---- Observed ----
    State state() const { return state_; }
    // Recorded seconds, paused time left out.
    double elapsed() const { return elapsed_; }
    // Bytes of the file being written, real or estimated.
    qint64 fileSize() const { return fileSize_; }
    // 0 to 1.
    float audioLevel() const { return audioLevel_; }
    // The newest composed frame; null when there is none.
    const QImage& livePreview() const { return livePreview_; }
    const OptionalNotice& notice() const { return notice_; }
    // The path of the last file saved.
    const OptionalText& lastRecording() const { return lastRecording_; }

    // ---- Derived (they follow the observed fields they are made of) ----
    QString statusText() const { return state_.statusText(); }
    // The file being written while the recorder holds a writer, for the library to leave out.
    std::optional<QString> activeRecordingPath() const;

    PermissionService& permissions() const { return permissions_; }

    // ---- Hooks of the application model (called on the main thread) ----
    // After a recording's file was kept; the writer is still held.
    void setOnRecordingFinished(std::function<void()> hook) { onRecordingFinished_ = std::move(hook); }
    // After the start checks refused a start (the notice is set), and after an area selection.
    void setBringAppToFront(std::function<void()> hook) { bringAppToFront_ = std::move(hook); }
    void bringAppToFront() const
    {
        if (bringAppToFront_)
            bringAppToFront_();
    }

    // ---- Recording ----
    // The one start-or-stop request: idle starts, recording or paused stops (both after this
    // returns), a countdown is cancelled at once, starting and stopping ignore it.
    void toggleRecording();
    // Only when idle and no other start is being prepared.
    QCoro::Task<> start();
    // The same for the window `windowID`, chosen before something the start waited for (an
    // area drawn on screen): nothing happens when another window is chosen by the time the
    // start would take it.
    QCoro::Task<> start(quint32 windowID);
    // Only while recording or paused with a writer. Awaitable, so quitting can wait for it: a
    // call while a stop is under way returns when that stop has handled its file.
    QCoro::Task<> stop();
    // An automatic stop: while recording or paused, stops with `reason` in the final notice.
    // A reason that comes while the recording is still starting is kept until it runs.
    QCoro::Task<> stopWithReason(QString reason);
    // Only while recording, and only once the writer has its first frame: a writer ignores a
    // pause before that, and the recorder must not say "Paused" while frames are still written.
    void pause();
    // Only while paused.
    void resume();
    // The banner's close button.
    void dismissNotice() { setNotice(std::nullopt); }

    // ---- The collaborators the pages use for what is not the recording itself ----
    // The windows, their pictures, the chosen window, the microphones and the set-up step.
    RecorderWindows& catalogue() const { return *catalogue_; }
    // The chosen browser window's tabs, their previews and the toolbar cut.
    RecorderTabs& tabs() const { return *tabs_; }

    // ---- The countdown: 3, 2, 1 over the chosen window ----
    // True when it ran to its end (the state is still countdown(1)), false when cancelled.
    QCoro::Task<bool> runCountdown();

signals:
    void stateChanged(RecorderState state);
    void elapsedChanged(double seconds);
    void fileSizeChanged(qint64 bytes);
    void audioLevelChanged(float level);
    void livePreviewChanged();
    void noticeChanged();
    void lastRecordingChanged();

private:
    friend struct RecorderTestAccess;
    friend class RecorderTabs;
    friend class RecorderWindows;
    struct PreparingStart;

    // The one place the state changes.
    void setState(State state);
    void setElapsed(double seconds);
    void setFileSize(qint64 bytes);
    void setAudioLevel(float level);
    void setLivePreview(const QImage& image);
    void setNotice(const OptionalNotice& notice);
    void setLastRecording(const OptionalText& path);

    // ---- Start, running recording and stop (RecorderStart/Running/Stop.cpp) ----
    struct StartChoice {
        RecordingOptions options;
        quint32 windowID = 0;
    };
    // The start checks, in order; what the start goes on with, or none after a refusal.
    // `expected`: the window the start is for, when the caller chose it; another selected
    // window ends the start without a word.
    QCoro::Task<> startFor(std::optional<quint32> expected);
    QCoro::Task<std::optional<StartChoice>> preflightStart(std::optional<quint32> expected);
    // A start is being prepared or a recording runs: nothing may change what is in front.
    bool startHasBegun() const { return isPreparingStart_ || !state_.is(State::Kind::idle); }
    void refuseStart(const Notice& notice);
    // The chosen window as a fresh listing gives it, brought forward from another workspace;
    // none ends the start.
    QCoro::Task<std::optional<CaptureWindow>> switchToWindowSpace(quint32 windowID);
    // The part of a start after the fresh listing: the file and the session.
    // `early`: the window's sound started during the countdown.
    QCoro::Task<> beginRecording(RecordingOptions options, CaptureWindow window, std::shared_ptr<EarlySound> early = {});
    // A session of a recording of `window` under a name no file has yet, its callbacks set,
    // with the file's expected growth in bits a second; none, with the reason in
    // `folderError`, when the save folder cannot be had or does not answer.
    struct NewSession {
        std::shared_ptr<IRecordingSession> session;
        qint64 bitrate = 0;
    };
    // The save folder is asked off the main thread, and the session made once it answered.
    struct MadeSession {
        std::optional<NewSession> made;
        QString folderError;
    };
    QCoro::Task<MadeSession> makeRecordingSession(
        RecordingOptions options, CaptureWindow window, std::shared_ptr<EarlySound> early);
    // The session made during the countdown, when the window is still where it was then.
    std::optional<NewSession> takePreparedSession(const CaptureWindow& window);
    // Cancels the session prepared during a countdown that did not end in a start.
    QCoro::Task<> dropPreparedSession();
    // Hands `session` its callbacks: the engine's reports, each brought to the main thread and
    // acted on only while `session` is the model's.
    void connectSession(const std::shared_ptr<IRecordingSession>& session);
    bool isCurrent(const std::weak_ptr<IRecordingSession>& session) const;
    // The recording runs from here: clocks reset, the state becomes recording.
    void recordingBegan(std::shared_ptr<IRecordingSession> session);
    void startTicker();
    void stopTicker();
    void tick();
    // The size of the recording's file and, with `withSpace`, its volume's figures, asked off
    // the main thread; taken in when they come within the folder's limit and `session` is still
    // the one recording.
    QCoro::Task<> readFileFigures(std::weak_ptr<IRecordingSession> session, QString path, bool withSpace);
    // `size`: the kept file's size as the folder gave it; none when it did not answer.
    void didFinishWriting(const QString& path, std::int64_t droppedFrames, std::optional<qint64> size);
    void didFailWriting(const WriterError& error, std::optional<qint64> size);
    static QCoro::Task<> notifyRecordingSaved(QPointer<RecorderViewModel> model,
        std::shared_ptr<INotifier> notifier, QString path, double elapsed, qint64 size, QString note);
    // Recorded seconds up to now, paused time left out.
    double recordedSeconds() const;
    // The microphone or the camera of `session` stopped on its own; the first loss is kept.
    void deviceStopped(const std::weak_ptr<IRecordingSession>& session, bool microphone,
        const std::optional<PlatformError>& error);
    // What the end notice and the notification add about a lost device; empty when none was.
    QString deviceLossNote() const;

    PermissionService& permissions_;
    // Held apart so the pages that include this header need not know the engine's parts.
    std::unique_ptr<RecorderSeams> seams_;

    // The windows to choose from and the chosen one, which the tabs and the recording share.
    std::unique_ptr<RecorderWindows> catalogue_;
    // The browser tabs of the chosen window.
    std::unique_ptr<RecorderTabs> tabs_;

    // Observed.
    State state_ = State::idle();
    double elapsed_ = 0;
    qint64 fileSize_ = 0;
    float audioLevel_ = 0;
    QImage livePreview_;
    OptionalNotice notice_;
    OptionalText lastRecording_;

    // Plain.
    std::function<void()> onRecordingFinished_;
    std::function<void()> bringAppToFront_;
    // The recording being started, run or finished; kept until its outcome is handled.
    std::shared_ptr<IRecordingSession> session_;
    // Made and prepared while the countdown shows, for the window as it was then.
    struct PreparedSession {
        NewSession made;
        CaptureWindow window;
    };
    std::optional<PreparedSession> prepared_;
    // Carries the engine's reports to this model while it lives.
    std::shared_ptr<MainThreadRelay> relay_;
    QPointer<QTimer> ticker_;
    // The stop under way, for a second caller to wait on.
    std::shared_ptr<Completion> stopping_;
    qint64 tickCount_ = 0;
    // A tick's question to the folder is under way: the ticks ask no other meanwhile. Nor while
    // the folder's call itself still runs after its answer was given up: a folder that stopped
    // answering holds one thread, not one more each tick.
    bool readingFigures_ = false;
    QFuture<void> figuresCall_;
    bool isPreparingStart_ = false;
    IClock::TimePoint recordingStart_;
    bool watchdogArmed_ = false; // the recording's first frame is yet to be checked for
    double pausedAccum_ = 0;
    std::optional<IClock::TimePoint> pauseBegan_;
    qint64 estimatedBitrate_ = 0;
    std::optional<QString> stopReason_;
    // The cause of an automatic stop that came while the recording was starting.
    std::optional<QString> pendingStopReason_;
    // The first device the recording lost: the microphone or the camera, and when.
    struct DeviceLoss {
        bool microphone = true;
        double at = 0;
    };
    std::optional<DeviceLoss> deviceLoss_;
};

} // namespace bastovin
