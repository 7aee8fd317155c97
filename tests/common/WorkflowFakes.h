#pragma once

// Stand-ins for everything the recorder model and the permission service reach outside
// themselves. Each keeps a log of its calls, in order, so a test can tell what was started.

#include "common/AwaitTask.h"
#include "common/Fixtures.h"
#include "common/FolderCalls.h"
#include "engine/EarlySound.h"
#include "model/BackgroundImageStore.h"
#include "model/CropMemory.h"
#include "model/RecordingOptions.h"
#include "model/SaveFolder.h"
#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"
#include "platform/PlatformError.h"
#include "platform/FolderWork.h"
#include "platform/SerialQueue.h"
#include "platform/desktop/PathBookmarks.h"
#include "workflow/PermissionService.h"
#include "workflow/RecorderTabs.h"
#include "workflow/RecorderViewModel.h"
#include "workflow/RecorderSeams.h"
#include "workflow/RecorderWindows.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSemaphore>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <ostream>
#include <qcoro/qcorosignal.h>

namespace bastovin {

// What tests may reach inside the recorder.
struct RecorderTestAccess {
    static void setState(RecorderViewModel& model, RecorderState state) { model.setState(state); }
    static void setElapsed(RecorderViewModel& model, double seconds) { model.setElapsed(seconds); }
    static void setFileSize(RecorderViewModel& model, qint64 bytes) { model.setFileSize(bytes); }
    // The recording runs with this session, as the start leaves it.
    static void recordingBegan(RecorderViewModel& model, std::shared_ptr<IRecordingSession> session)
    {
        model.recordingBegan(std::move(session));
    }
    // One tick, and the folder's answer to it taken in.
    static void tick(RecorderViewModel& model)
    {
        model.tick();
        test::waitUntil([&] { return !model.readingFigures_; });
    }
    static void setFolderAnswerLimit(RecorderViewModel& model, std::chrono::milliseconds limit)
    {
        model.seams_->folderAnswerLimit = limit;
    }
    static void setEstimatedBitrate(RecorderViewModel& model, qint64 bitsPerSecond)
    {
        model.estimatedBitrate_ = bitsPerSecond;
    }
    static const std::optional<QString>& stopReason(const RecorderViewModel& model) { return model.stopReason_; }
    static bool holdsSession(const RecorderViewModel& model) { return model.session_ != nullptr; }
    // Whether the recording's first frame has been written.
    static bool hasFirstFrame(const RecorderViewModel& model)
    {
        return model.session_ && model.session_->hasStarted();
    }
    static bool isPreparingStart(const RecorderViewModel& model) { return model.isPreparingStart_; }
    // What a recording, a listing and a finished file leave, for screens that show them.
    static void setFigures(RecorderViewModel& model, double elapsed, qint64 bytes)
    {
        model.setElapsed(elapsed);
        model.setFileSize(bytes);
    }
    static void setWindows(RecorderViewModel& model, const QList<CaptureWindow>& windows)
    {
        model.catalogue_->setWindows(windows);
    }
    static void setLastRecording(RecorderViewModel& model, const std::optional<QString>& path)
    {
        model.setLastRecording(path);
    }
    // What the recorder tells its owner once a recording's file has been handled.
    static void recordingFinished(RecorderViewModel& model)
    {
        if (model.onRecordingFinished_)
            model.onRecordingFinished_();
    }
    static std::optional<IClock::TimePoint> lastWindowRefresh(const RecorderViewModel& model)
    {
        return model.catalogue_->lastWindowRefresh_;
    }
    static double pausedAccum(const RecorderViewModel& model) { return model.pausedAccum_; }
    static void applicationBecameActive(RecorderViewModel& model) { model.catalogue_->applicationBecameActive(); }
    // Whether the live window updates run (between startLiveUpdates and stopLiveUpdates).
    static bool followsLiveUpdates(const RecorderViewModel& model) { return !model.catalogue_->liveTimer_.isNull(); }
    static void setNotice(RecorderViewModel& model, const RecorderViewModel::OptionalNotice& notice)
    {
        model.setNotice(notice);
    }
    // The fields a running recording and the window list fill in, for the screens' tests.
    static void storeThumbnail(RecorderViewModel& model, quint32 windowID, const QImage& image)
    {
        model.catalogue_->storeThumbnail(windowID, image);
    }
    // The browser-tab fields, as the tab operations leave them.
    static void setTabsState(RecorderViewModel& model, const TabsState& state) { model.tabs_->setTabsState(state); }
    static void setChromeTabs(RecorderViewModel& model, const RecorderTabs::OptionalChromeWindow& window)
    {
        model.tabs_->setChromeTabs(window);
    }
    static void setActivatingTabID(RecorderViewModel& model, const RecorderViewModel::OptionalText& id)
    {
        model.tabs_->setActivatingTabID(id);
    }
    static void setIsCapturingTabPreviews(RecorderViewModel& model, bool capturing)
    {
        model.tabs_->setIsCapturingTabPreviews(capturing);
    }
    static void setTabPreviewProgress(RecorderViewModel& model, const RecorderTabs::OptionalProgress& progress)
    {
        model.tabs_->setTabPreviewProgress(progress);
    }
    static void storeTabThumbnail(RecorderViewModel& model, const QString& previewKey, const QImage& image)
    {
        model.tabs_->storeTabThumbnail(previewKey, image);
    }
    static void setLivePreview(RecorderViewModel& model, const QImage& image) { model.setLivePreview(image); }
    // A recording's state with its time and size, as the screens show it.
    static void show(RecorderViewModel& model, RecorderState state, double elapsed, qint64 bytes)
    {
        model.setElapsed(elapsed);
        model.setFileSize(bytes);
        model.setState(state);
    }
    static void choose(RecorderViewModel& model, const CaptureWindow& window)
    {
        model.catalogue_->setWindows({ window });
        model.catalogue().selectWindow(window);
    }
    static void setProgress(RecorderViewModel& model, double elapsed, qint64 bytes, float level)
    {
        model.setElapsed(elapsed);
        model.setFileSize(bytes);
        model.setAudioLevel(level);
    }
    static void setToolbarDetection(RecorderViewModel& model, bool detecting, const RecorderViewModel::OptionalText& note)
    {
        model.tabs_->setIsDetectingToolbar(detecting);
        model.tabs_->setToolbarNote(note);
    }
    // What the live timer does when it fires; whether the timer runs again afterwards.
    static bool livePass(RecorderViewModel& model)
    {
        QPointer<QTimer> timer = model.catalogue_->liveTimer_;
        if (!timer)
            return false;
        timer->stop();
        test::await(model.catalogue_->livePass(timer));
        return timer && timer->isActive();
    }
};

namespace test {

// Something a fake holds back until the test lets it go.
class Gate : public QObject {
    Q_OBJECT
public:
    void open() { emit opened(); }
signals:
    void opened();
};

// Runs the events posted so far (and those they post), so posted tasks get going.
inline void drainEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Time that moves only when the test says so; sleepers wake in the order of their deadlines.
class FakeClock final : public IClock {
public:
    TimePoint now() const override { return now_; }
    QCoro::Task<> sleep(Duration duration) override
    {
        auto sleeper = std::make_shared<Sleeper>();
        sleeper->until = now_ + duration;
        sleepers_.push_back(sleeper);
        co_await qCoro(&sleeper->gate, &Gate::opened);
    }
    // Moves time on by `duration`, waking each sleeper at its deadline in turn (a sleeper that
    // sleeps again counts from the moment it woke).
    void advance(Duration duration)
    {
        const TimePoint until = now_ + duration;
        for (;;) {
            drainEvents();
            auto next = std::min_element(sleepers_.begin(), sleepers_.end(),
                [](const std::shared_ptr<Sleeper>& a, const std::shared_ptr<Sleeper>& b) { return a->until < b->until; });
            if (next == sleepers_.end() || (*next)->until > until)
                break;
            now_ = std::max(now_, (*next)->until);
            const auto sleeper = *next;
            sleepers_.erase(next);
            sleeper->gate.open();
        }
        now_ = until;
        drainEvents();
    }
    std::size_t sleeping() const { return sleepers_.size(); }

private:
    struct Sleeper {
        TimePoint until;
        Gate gate;
    };
    TimePoint now_ = TimePoint(std::chrono::hours(1000));
    std::vector<std::shared_ptr<Sleeper>> sleepers_;
};

class FakeWindowSource final : public IWindowSource {
public:
    std::vector<CaptureWindow> windows;
    std::optional<PlatformError> listError;
    // Hold listings until the gate opens.
    bool holdListing = false;
    Gate listingGate;
    int listCalls = 0;

    // Thumbnails: taken at once unless held; held ones end through finishThumbnail.
    bool holdThumbnails = false;
    std::vector<quint32> thumbnailCalls;
    int inFlight = 0;
    int maxInFlight = 0;
    QSet<quint32> failing;

    std::optional<CaptureService::Screenshot> screenshot; // none: a snapshot fails
    int snapshotCalls = 0;
    // Hold snapshots until the gate opens.
    bool holdSnapshots = false;
    Gate snapshotGate;
    QStringList* log = nullptr;

    QCoro::Task<std::vector<CaptureWindow>> listWindows() override
    {
        ++listCalls;
        if (log)
            log->append(QStringLiteral("listWindows"));
        if (holdListing)
            co_await qCoro(&listingGate, &Gate::opened);
        if (listError)
            throw *listError;
        // QCoro moves from what co_return names, so members go out as copies.
        co_return std::vector<CaptureWindow>(windows);
    }

    QCoro::Task<QImage> thumbnail(const CaptureWindow& window, int width) override
    {
        const quint32 id = window.id;
        thumbnailCalls.push_back(id);
        ++inFlight;
        maxInFlight = std::max(maxInFlight, inFlight);
        if (holdThumbnails) {
            auto gate = std::make_shared<Gate>();
            held_.insert(id, gate);
            co_await qCoro(gate.get(), &Gate::opened);
        }
        --inFlight;
        if (failing.contains(id))
            throw PlatformError(QStringLiteral("x11"), 1, QStringLiteral("not shown"));
        QImage image(width, width / 2, QImage::Format_RGB32);
        image.fill(QColor::fromRgb(id & 0xff, 0, 0));
        co_return image;
    }

    // Lets one held thumbnail finish.
    void finishThumbnail(quint32 id)
    {
        const auto gate = held_.take(id);
        if (gate)
            gate->open();
    }
    QList<quint32> heldThumbnails() const { return held_.keys(); }

    QCoro::Task<CaptureService::Screenshot> snapshot(const CaptureWindow&) override
    {
        ++snapshotCalls;
        if (log)
            log->append(QStringLiteral("snapshot"));
        if (holdSnapshots)
            co_await qCoro(&snapshotGate, &Gate::opened);
        if (!screenshot)
            throw PlatformError(QStringLiteral("x11"), 1, QStringLiteral("not shown"));
        co_return CaptureService::Screenshot(*screenshot);
    }

private:
    QHash<quint32, std::shared_ptr<Gate>> held_;
};

class FakeDeviceCatalog final : public IDeviceCatalog {
public:
    std::vector<AudioService::Device> list;
    // Hold listings until the gate opens (a sound server that does not answer).
    bool holdListing = false;
    Gate listingGate;
    QCoro::Task<std::vector<AudioService::Device>> microphones() override
    {
        if (holdListing)
            co_await qCoro(&listingGate, &Gate::opened);
        co_return std::vector<AudioService::Device>(list);
    }
};

// A browser as the tab service shows it: listings of `result` (or `error`), switches that
// remember which tab each window shows, and a stacking order.
class FakeTabService final : public browser::ITabService {
public:
    using TabError = browser::TabError;

    std::optional<TabError> error = TabError::notRunning(browser::BrowserNaming::Generic);
    std::vector<browser::ChromeWindow> result;
    QHash<quint32, int> order;
    QStringList* log = nullptr;
    int windowsCalls = 0;
    // Hold listings until the gate opens.
    bool holdListing = false;
    Gate listingGate;

    struct Switch {
        qint64 windowId = 0;
        qint64 tabIndex = 0;
        QString targetId;
        friend bool operator==(const Switch&, const Switch&) = default;
    };
    std::vector<Switch> switches; // every switch asked for, in order
    // Switches fail with this error: the one numbered `failingSwitch` (from 0), or every one.
    std::optional<TabError> switchError;
    std::optional<size_t> failingSwitch;
    // Hold switches until the gate opens.
    bool holdSwitches = false;
    Gate switchGate;
    // The tab index each browser window shows after the switches that worked.
    QHash<qint64, qint64> shownTab;

    QCoro::Task<std::vector<browser::ChromeWindow>> windows(QString) override
    {
        ++windowsCalls;
        if (log)
            log->append(QStringLiteral("tabs"));
        if (holdListing)
            co_await qCoro(&listingGate, &Gate::opened);
        if (error)
            throw *error;
        co_return std::vector<browser::ChromeWindow>(result);
    }
    QCoro::Task<> switchTab(QString, qint64 windowId, qint64 tabIndex, QString targetId) override
    {
        const size_t number = switches.size();
        switches.push_back({ windowId, tabIndex, targetId });
        if (log)
            log->append(QStringLiteral("switch %1").arg(tabIndex));
        if (holdSwitches)
            co_await qCoro(&switchGate, &Gate::opened);
        if (switchError && (!failingSwitch || *failingSwitch == number))
            throw *switchError;
        shownTab.insert(windowId, tabIndex);
    }
    QCoro::Task<QHash<quint32, int>> windowOrder() override
    {
        // A copy: this compiler moves a member named in co_return.
        QHash<quint32, int> now = order;
        co_return now;
    }
};

// A browser window with tabs "Tab 1" to "Tab <count>", the one at `active` (from 1) in front.
inline browser::ChromeWindow fakeBrowserWindow(qint64 chromeID, int count, int active, const QRect& bounds = {})
{
    browser::ChromeWindow window;
    window.chromeID = chromeID;
    window.bounds = bounds;
    for (int i = 1; i <= count; ++i) {
        browser::Tab tab;
        tab.id = QStringLiteral("%1-%2").arg(chromeID).arg(i);
        tab.index = i;
        tab.title = QStringLiteral("Tab %1").arg(i);
        tab.url = QStringLiteral("https://example.org/%1/%2").arg(chromeID).arg(i);
        tab.isActive = i == active;
        tab.targetId = QStringLiteral("TARGET%1X%2").arg(chromeID).arg(i);
        if (tab.isActive)
            window.activeTitle = tab.title;
        window.tabs.push_back(tab);
    }
    return window;
}

class FakeCountdown final : public ICountdownOverlay {
public:
    QStringList calls;
    std::optional<RectD> lastOver;
    void show(int value, const std::optional<RectD>& over) override
    {
        calls << QStringLiteral("show(%1)").arg(value);
        lastOver = over;
    }
    void hide() override { calls << QStringLiteral("hide()"); }
};

// One recording's session in the engine's place: it logs its calls, leaves a small file where
// the writer would, and fails or holds back where a test says so.
class FakeRecordingSession final : public IRecordingSession {
public:
    explicit FakeRecordingSession(WriterConfiguration configuration = {}, RecordingSources recorded = {})
        : config(std::move(configuration))
        , sources(std::move(recorded))
    {
        if (config.outputURL.isEmpty())
            config.outputURL = QStringLiteral("/tmp/Recording.mp4");
    }

    WriterConfiguration config;
    RecordingSources sources;
    Callbacks callbacks;
    QStringList calls;
    QStringList* log = nullptr; // shared with other fakes, each call as "session.<call>"

    bool started = true; // the first frame has come
    std::exception_ptr startError;
    std::exception_ptr finishError;
    std::int64_t dropped = 0;
    QByteArray contents = QByteArray(1000, 'x'); // what start leaves in the file
    // Hold start or finish until the gate opens.
    bool holdStart = false;
    Gate startGate;
    bool holdFinish = false;
    Gate finishGate;

    void setCallbacks(Callbacks c) override { callbacks = std::move(c); }
    QCoro::Task<> start() override
    {
        note(QStringLiteral("start"));
        if (holdStart)
            co_await qCoro(&startGate, &Gate::opened);
        if (startError)
            std::rethrow_exception(startError);
        QFile file(config.outputURL);
        if (file.open(QIODevice::WriteOnly))
            file.write(contents);
    }
    // Made ready during a countdown, and let go without a start (kept out of `calls`, which
    // tests compare whole).
    bool prepared = false;
    bool cancelled = false;
    void prepare() override { prepared = true; }
    QCoro::Task<> cancel() override
    {
        cancelled = true;
        co_return;
    }
    void pause() override { note(QStringLiteral("pause")); }
    void resume() override { note(QStringLiteral("resume")); }
    QCoro::Task<> stopSources() override
    {
        note(QStringLiteral("stopSources"));
        co_return;
    }
    QCoro::Task<QString> finish() override
    {
        note(QStringLiteral("finish"));
        if (holdFinish)
            co_await qCoro(&finishGate, &Gate::opened);
        if (finishError)
            std::rethrow_exception(finishError);
        co_return QString(config.outputURL);
    }
    bool hasStarted() override { return started; }
    std::int64_t droppedFrames() const override { return dropped; }
    QString outputURL() const override { return config.outputURL; }

private:
    void note(const QString& call)
    {
        calls << call;
        if (log)
            log->append(QStringLiteral("session.") + call);
    }
};

class FakeNotifier final : public INotifier {
public:
    struct Posted {
        QString title;
        QString body;
        QString path;
    };
    bool allowed = true;
    int asked = 0;
    std::vector<Posted> posted;

    QCoro::Task<bool> isAllowed() override
    {
        ++asked;
        co_return allowed;
    }
    void notifyRecordingSaved(const QString& title, const QString& body, const QString& path) override
    {
        posted.push_back({ title, body, path });
    }
};

class FakeClipboard final : public IClipboard {
public:
    QStringList copied;
    void copyFile(const QString& path) override { copied << path; }
};

class FakeActivator final : public IWindowActivator {
public:
    QStringList* log = nullptr;
    void activate(const CaptureWindow& window) override
    {
        if (log)
            log->append(QStringLiteral("activate %1").arg(window.id));
    }
};

// The calls a fake answered on another thread, in order; read and cleared from the test's.
class CallLog {
public:
    void append(const QString& call)
    {
        std::lock_guard lock(mutex_);
        calls_ << call;
    }
    QStringList list() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    void clear()
    {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }
    qsizetype count(const QString& call) const { return list().count(call); }
    bool contains(const QString& call) const { return list().contains(call); }
    QStringList filter(const QString& part) const { return list().filter(part); }
    QString join(const QString& separator) const { return list().join(separator); }
    friend bool operator==(const CallLog& log, const QStringList& calls) { return log.list() == calls; }
    friend void PrintTo(const CallLog& log, std::ostream* out) { *out << log.join(QStringLiteral(", ")).toStdString(); }

private:
    mutable std::mutex mutex_;
    QStringList calls_;
};

// Probes the test sets, which the permission service may ask on its own thread.
class FakeProbes final : public IPermissionProbes {
public:
    std::atomic<bool> screen = true;
    std::atomic<bool> input = true;
    std::atomic<bool> browserReachable = false;
    std::atomic<AccessStatus> mic = AccessStatus::authorized;
    std::atomic<AccessStatus> cam = AccessStatus::authorized;
    // What the status becomes after a prompt, and the prompt's answer.
    std::atomic<AccessStatus> afterPrompt = AccessStatus::authorized;
    // Answered on the service's caller's thread, as a stand-in may be; false has the service
    // ask on its probe thread, as it does the desktop's probes.
    std::atomic<bool> atOnce = true;
    CallLog calls;

    bool answersAtOnce() const override { return atOnce; }

    bool screenCapture() override
    {
        calls.append(QStringLiteral("screen"));
        return screen;
    }
    AccessStatus microphone() override
    {
        calls.append(QStringLiteral("microphone"));
        return mic;
    }
    AccessStatus camera() override
    {
        calls.append(QStringLiteral("camera"));
        return cam;
    }
    bool inputMonitoring() override
    {
        calls.append(QStringLiteral("input"));
        return input;
    }
    bool automation() override
    {
        calls.append(QStringLiteral("automation"));
        return browserReachable;
    }
    QCoro::Task<bool> promptMicrophone() override
    {
        calls.append(QStringLiteral("prompt microphone"));
        mic = afterPrompt.load();
        co_return afterPrompt == AccessStatus::authorized;
    }
    QCoro::Task<bool> promptCamera() override
    {
        calls.append(QStringLiteral("prompt camera"));
        cam = afterPrompt.load();
        co_return afterPrompt == AccessStatus::authorized;
    }
};

class FakeOpener final : public IUrlOpener {
public:
    QStringList installed; // program names findProgram knows
    QStringList calls;
    QStringList helpTexts; // the texts of the help shown, in order

    void openUrl(const QUrl& url) override { calls << QStringLiteral("open ") + url.toString(); }
    QString findProgram(const QString& name) override
    {
        return installed.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
    }
    bool startProgram(const QString& path, const QStringList& arguments) override
    {
        calls << (QStringList { QStringLiteral("run"), path } + arguments).join(QLatin1Char(' '));
        return true;
    }
    void showHelp(const QString& title, const QString& text) override
    {
        calls << QStringLiteral("help ") + title;
        helpTexts << text;
    }
};

class FakeRelauncher final : public IRelauncher {
public:
    bool canStart = true;
    // The new instance comes up (or fails to) only when the test opens the gate.
    bool holdStart = false;
    test::Gate startGate;
    QStringList calls;

    QCoro::Task<bool> startNewInstance() override
    {
        calls << QStringLiteral("start");
        if (holdStart)
            co_await qCoro(&startGate, &test::Gate::opened);
        co_return canStart;
    }
    void requestQuit() override { calls << QStringLiteral("quit"); }
};

// A listed window for fakes.
inline CaptureWindow fakeWindow(quint32 id, const QString& bundleID, bool onScreen = true, const QString& title = {})
{
    CaptureWindow w;
    w.id = id;
    w.scWindow = { id, 0 };
    w.title = title.isEmpty() ? QStringLiteral("Window %1").arg(id) : title;
    w.appName = bundleID;
    w.bundleID = bundleID;
    w.pid = 100;
    w.frame = { 10, 20, 640, 480 };
    w.isOnScreen = onScreen;
    return w;
}

// The recorder's seams and the permission service's probes as fakes, for any owner of a
// recorder.
struct RecorderFakes {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeWindowSource> source = std::make_shared<FakeWindowSource>();
    std::shared_ptr<FakeDeviceCatalog> devices = std::make_shared<FakeDeviceCatalog>();
    std::shared_ptr<FakeTabService> tabs = std::make_shared<FakeTabService>();
    std::shared_ptr<FakeCountdown> countdown = std::make_shared<FakeCountdown>();
    std::shared_ptr<FakeProbes> probes = std::make_shared<FakeProbes>();
    std::shared_ptr<FakeOpener> opener = std::make_shared<FakeOpener>();
    QHash<QString, AppCategory> categories; // anything else is `other`
    bool applicationActive = true;

    // The recording: its disk, the sessions made, the desktop's parts, and one log of the calls
    // of the window source, the sessions and the activator, in order.
    std::optional<DiskSpace> disk = DiskSpace { 100'000'000'000, 10'000'000'000, 10'000'000'000 };
    int diskQueries = 0;
    // The threads the disk's seams were called on, and their hold (a folder that does not
    // answer). The recorder waits a minute for their answers, unless told otherwise.
    ThreadLog folderThreads;
    FolderHold folderHold;
    std::optional<QDateTime> date; // none: the system's
    std::vector<std::shared_ptr<FakeRecordingSession>> sessions;
    std::function<void(FakeRecordingSession&)> prepareSession; // for each new session
    std::shared_ptr<FakeNotifier> notifier = std::make_shared<FakeNotifier>();
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<FakeActivator> activator = std::make_shared<FakeActivator>();
    QStringList log;
    // The window's sound started with a countdown: for which window and sound, and what was
    // handed back (a real one that records nothing).
    std::vector<std::pair<quint32, AudioMode>> earlySoundAsked;
    std::vector<std::shared_ptr<EarlySound>> earlySounds;

    std::shared_ptr<FakeRelauncher> relauncher = std::make_shared<FakeRelauncher>();

    std::unique_ptr<PermissionService> makePermissions()
    {
        return std::make_unique<PermissionService>(probes, opener, relauncher);
    }
    // Waits for what the service reads when it is made (a read queued behind it), then forgets
    // the calls, so a test starts from the states it arranged.
    void settlePermissions(PermissionService& service)
    {
        await(service.reread(PermissionService::Scope::everything));
        probes->calls.clear();
    }

    // `overlay`: the countdown badge, the logging fake unless given.
    RecorderSeams seams(SettingsStore& settings, CropMemory& crops, std::shared_ptr<ICountdownOverlay> overlay = nullptr)
    {
        RecorderSeams seams;
        seams.settings = &settings;
        seams.crops = &crops;
        seams.clock = clock;
        seams.windowSource = source;
        seams.devices = devices;
        seams.tabs = tabs;
        seams.countdown = overlay ? overlay : std::shared_ptr<ICountdownOverlay>(countdown);
        seams.categoryOf = [this](const QString& id) { return categories.value(id, AppCategory::other); };
        seams.isApplicationActive = [this] { return applicationActive; };
        seams.diskSpace = [this](const QString&) {
            folderThreads.note();
            folderHold.pass();
            ++diskQueries;
            return disk;
        };
        seams.fileSize = [this](const QString& path) -> std::optional<qint64> {
            folderThreads.note();
            folderHold.pass();
            const QFileInfo file(path);
            return file.exists() ? std::optional(file.size()) : std::nullopt;
        };
        seams.folderAnswerLimit = std::chrono::minutes(1);
        seams.currentDate = [this] { return date.value_or(QDateTime::currentDateTime()); };
        seams.makeSession = [this](WriterConfiguration config, RecordingSources recorded) {
            auto session = std::make_shared<FakeRecordingSession>(std::move(config), std::move(recorded));
            session->log = &log;
            if (prepareSession)
                prepareSession(*session);
            sessions.push_back(session);
            return std::shared_ptr<IRecordingSession>(session);
        };
        seams.startEarlySound = [this](const CaptureWindow& window, AudioMode audioMode) {
            earlySoundAsked.emplace_back(window.id, audioMode);
            earlySounds.push_back(EarlySound::start(window, AudioMode::none));
            return earlySounds.back();
        };
        seams.notifier = notifier;
        seams.clipboard = clipboard;
        seams.activator = activator;
        source->log = &log;
        activator->log = &log;
        return seams;
    }
};

// The recorder model over fakes, with its own settings file and save folder.
struct RecorderHarness : RecorderFakes {
    QTemporaryDir folder;
    SettingsStore settings { folder.filePath(QStringLiteral("settings.json")) };
    CropMemory crops { settings };
    NotingBookmarks bookmarks;
    SaveFolder saveFolder { settings, bookmarks, folder.filePath(QStringLiteral("Recordings")), folder.path() };
    std::unique_ptr<PermissionService> permissions;
    std::unique_ptr<RecorderViewModel> model;
    int broughtToFront = 0;
    int finishedHooks = 0;

    // The folder's calls use the fakes above: none may outlive them.
    ~RecorderHarness()
    {
        folderHold.release();
        bookmarks.hold.release();
        folderPool()->waitForDone();
    }

    // `overlay`: the countdown badge, a logging fake unless given; `asked`: the probes the
    // permission service asks, the fake ones unless given (the desktop's, say).
    explicit RecorderHarness(
        std::shared_ptr<ICountdownOverlay> overlay = nullptr, std::shared_ptr<IPermissionProbes> asked = nullptr)
    {
        RecordingOptions::registerDefaults(settings);
        permissions = asked ? std::make_unique<PermissionService>(asked, opener, std::make_shared<FakeRelauncher>())
                            : makePermissions();
        RecorderSeams recorderSeams = seams(settings, crops, std::move(overlay));
        recorderSeams.saveFolder = &saveFolder;
        recorderSeams.backgroundPicture = [this](int version) { return backgroundImages().cachedImage(version); };
        model = std::make_unique<RecorderViewModel>(*permissions, std::move(recorderSeams));
        model->setBringAppToFront([this] { ++broughtToFront; });
        model->setOnRecordingFinished([this] { ++finishedHooks; });
        settlePermissions(*permissions);
    }

    // A listed window, chosen, on the options step, ready to be recorded without a countdown.
    CaptureWindow chooseWindow()
    {
        set(keys::countdownEnabled, false);
        source->windows = { fakeWindow(7, QStringLiteral("org.example.Editor")) };
        refresh();
        model->catalogue().pickWindow(source->windows[0]);
        log.clear();
        return source->windows[0];
    }
    // Starts a recording of the chosen window and runs it until it records.
    std::shared_ptr<FakeRecordingSession> record()
    {
        test::await(model->start());
        return sessions.empty() ? nullptr : sessions.back();
    }

    void set(QLatin1StringView key, const QJsonValue& value) { settings.set(key, value); }
    // The frame's background picture, kept in this harness's own folder.
    BackgroundImageStore backgroundImages() { return BackgroundImageStore(settings, folder.filePath(QStringLiteral("data"))); }
    // Runs a refresh to its end.
    void refresh() { test::await(model->catalogue().refreshWindows()); }
};

} // namespace test
} // namespace bastovin
