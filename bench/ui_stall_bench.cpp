// How long the program's main thread is ever kept from its events. The whole program (its
// models, its main window and pages) runs on the test desktop while a 5 ms timer on the main
// thread notes how late each tick fires, through these phases:
//   launch     the program starts and lists 36 fixture windows
//   refresh    the window list is refreshed
//   settings   the Settings page is shown
//   record     a recording with the microphone is started and stopped
//   library    the Recordings page shows N recordings until every one has its row and details
// It runs once with the desktop's sound server and once with one that takes connections and
// never answers (PULSE_SERVER pointing at a silent socket), each in a process of its own.
//
//   ui_stall_bench [--recordings N] [--sound both|normal|silent] [--keep DIR] [--why]
//
// Prints the longest stall of each phase for each sound server; the last line is
// `longest main-thread stall ms: X` over all of them. With --why, a watchdog thread samples the
// main thread's stack whenever a tick is over 50 ms late and prints each such stall's stacks at
// the end, so that a stall names its own source. With UI_STALL_TRACE set in the environment,
// each stall over 15 ms is printed with its start and end on the monotonic clock.
#include "MediaBenchSupport.h"

#include "BenchProcess.h"
#include "common/Fixtures.h"
#include "library/RecordingRow.h"
#include "library/RecordingsViewModel.h"
#include "model/RecordingItem.h"
#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"
#include "shell/AppModel.h"
#include "shell/BastovinApp.h"
#include "shell/MainWindow.h"
#include "workflow/Detach.h"
#include "workflow/RecorderViewModel.h"
#include "workflow/RecorderWindows.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <ctime>
#include <dlfcn.h>
#include <execinfo.h>
#include <map>
#include <pthread.h>
#include <thread>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <vector>

using namespace bastovin;
using shell::SidebarItem;

namespace {

constexpr int kWindows = 36;
constexpr int kTickMs = 5;
// Each phase runs this long after its own end, so that work it left behind is measured too.
constexpr int kDwellMs = 1500;
const QString kFixturePrefix = QStringLiteral("ui_stall_bench window ");

// ---- Where a stall comes from ----------------------------------------------------------------

// A watchdog thread that, while the main thread has not ticked for longer than the threshold,
// takes its stack every 25 ms through a signal; the stacks are printed, named, at the end.
class StallSampler {
public:
    static constexpr qint64 thresholdMs = 50;

    void start()
    {
        mainThread_ = ::pthread_self();
        struct sigaction action {};
        action.sa_handler = &StallSampler::onSignal;
        action.sa_flags = SA_RESTART;
        ::sigemptyset(&action.sa_mask);
        ::sigaction(SIGPROF, &action, nullptr);
        void* warm[4];
        ::backtrace(warm, 4); // loads the unwinder before a signal handler needs it
        ticked();
        watchdog_ = std::thread([this] { watch(); });
        watchdog_.detach();
    }

    void ticked() { lastTick_.store(nowMs(), std::memory_order_relaxed); }
    void setPhase(const char* phase) { phase_.store(phase, std::memory_order_relaxed); }

    void print()
    {
        std::lock_guard lock(mutex_);
        std::map<std::string, std::string> names;
        std::fprintf(stderr, "ui_stall_bench: %zu stack samples of stalls over %lld ms\n", samples_.size(),
            static_cast<long long>(thresholdMs));
        for (const Sample& sample : samples_) {
            std::fprintf(stderr, "-- %s, %lld ms into a stall\n", sample.phase, static_cast<long long>(sample.gapMs));
            // The first two frames are the handler and the signal trampoline.
            for (int i = 2; i < sample.depth; ++i)
                std::fprintf(stderr, "   %s\n", name(sample.frames[i], names).c_str());
        }
    }

private:
    struct Sample {
        const char* phase;
        qint64 gapMs;
        int depth;
        std::array<void*, 48> frames;
    };

    static qint64 nowMs()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    static void onSignal(int)
    {
        taken_.store(::backtrace(frames_.data(), int(frames_.size())), std::memory_order_release);
    }

    void watch()
    {
        qint64 sampledTick = -1, lastSampleGap = 0;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const qint64 tick = lastTick_.load(std::memory_order_relaxed);
            const qint64 gap = nowMs() - tick;
            if (gap < thresholdMs)
                continue;
            if (tick == sampledTick && gap - lastSampleGap < 25)
                continue;
            sampledTick = tick;
            lastSampleGap = gap;
            taken_.store(-1, std::memory_order_relaxed);
            ::pthread_kill(mainThread_, SIGPROF);
            for (int i = 0; i < 200 && taken_.load(std::memory_order_acquire) < 0; ++i)
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            const int depth = taken_.load(std::memory_order_acquire);
            if (depth < 0)
                continue;
            Sample sample { phase_.load(std::memory_order_relaxed), gap, depth, frames_ };
            std::lock_guard lock(mutex_);
            if (samples_.size() < 2000)
                samples_.push_back(sample);
        }
    }

    // A function's name: the executable's own through addr2line (it has no dynamic symbols),
    // a library's through its exported symbols.
    static std::string name(void* address, std::map<std::string, std::string>& cache)
    {
        Dl_info info {};
        if (::dladdr(address, &info) == 0 || !info.dli_fname)
            return "?";
        const auto offset = reinterpret_cast<quintptr>(address) - reinterpret_cast<quintptr>(info.dli_fbase) - 1;
        const std::string key = std::string(info.dli_fname) + "+" + std::to_string(offset);
        if (auto found = cache.find(key); found != cache.end())
            return found->second;
        std::string result;
        if (info.dli_sname) {
            QProcess demangle;
            demangle.start(QStringLiteral("c++filt"), { QString::fromUtf8(info.dli_sname) });
            demangle.waitForFinished(5000);
            result = demangle.readAllStandardOutput().trimmed().toStdString();
        } else {
            QProcess addr2line;
            addr2line.start(QStringLiteral("addr2line"),
                { QStringLiteral("-f"), QStringLiteral("-C"), QStringLiteral("-s"), QStringLiteral("-e"),
                    QString::fromUtf8(info.dli_fname), QStringLiteral("0x") + QString::number(offset, 16) });
            addr2line.waitForFinished(5000);
            result = addr2line.readAllStandardOutput().simplified().toStdString();
        }
        result = result.substr(0, 200) + "  [" + QFileInfo(QString::fromUtf8(info.dli_fname)).fileName().toStdString()
            + "]";
        return cache[key] = result;
    }

    pthread_t mainThread_ {};
    std::thread watchdog_;
    std::atomic<qint64> lastTick_ { 0 };
    std::atomic<const char*> phase_ { "launch" };
    std::mutex mutex_;
    std::vector<Sample> samples_;
    static inline std::array<void*, 48> frames_ {};
    static inline std::atomic<int> taken_ { -1 };
};

// ---- The program under measure (a child process) -------------------------------------------

struct Phase {
    const char* name;
    std::function<void()> begin;
    std::function<bool()> done;
    int limitMs;
    double longestMs = 0;
    bool timedOut = false;
};

class Driver : public QObject {
public:
    Driver(int recordings, StallSampler* sampler)
        : recordings_(recordings)
        , sampler_(sampler)
    {
        ticker_.setTimerType(Qt::PreciseTimer);
        ticker_.setInterval(kTickMs);
        connect(&ticker_, &QTimer::timeout, this, &Driver::tick);
        poller_.setInterval(20);
        connect(&poller_, &QTimer::timeout, this, &Driver::poll);
        buildPhases();
    }

    // From before the program is built: its construction counts towards the first phase.
    void startClock()
    {
        clock_.start();
        lastTick_ = 0;
        ticker_.start();
        phaseClock_.start();
        poller_.start();
    }

    void programBuilt(shell::BastovinApp& app) { app_ = &app; }

private:
    shell::AppModel& model() const { return app_->model(); }
    RecorderViewModel& recorder() const { return model().recorder(); }

    int fixturesListed() const
    {
        int count = 0;
        for (const CaptureWindow& window : recorder().catalogue().windows())
            count += window.title.startsWith(kFixturePrefix);
        return count;
    }

    void buildPhases()
    {
        phases_.push_back({ "launch", [] {},
            [this] {
                return app_ && shell::MainWindow::shared() && shell::MainWindow::shared()->isVisible()
                    && !recorder().catalogue().isLoadingWindows() && fixturesListed() >= kWindows;
            },
            180000 });
        phases_.push_back({ "refresh",
            [this] {
                refreshed_ = false;
                detach(refresh(&recorder(), &refreshed_));
            },
            [this] { return refreshed_; }, 180000 });
        phases_.push_back({ "settings", [this] { model().setSelection(SidebarItem::settings); }, [] { return true; },
            60000 });
        phases_.push_back({ "record", [this] { beginRecording(); }, [this] { return recordingDone(); }, 240000 });
        phases_.push_back({ "library", [this] { model().setSelection(SidebarItem::recordings); },
            [this] {
                // The recording made in the record phase is listed too.
                const RecordingsViewModel& library = model().recordings();
                if (library.isLoading() || library.items().size() < recordings_)
                    return false;
                if (!std::all_of(library.items().begin(), library.items().end(),
                        [](const RecordingItem& item) { return item.metadataLoaded; }))
                    return false;
                // And the page has a row for each.
                return shell::MainWindow::shared()->findChildren<RecordingRow*>().size() >= library.items().size();
            },
            900000 });
    }

    static QCoro::Task<> refresh(RecorderViewModel* recorder, bool* done)
    {
        co_await recorder->catalogue().refreshWindows();
        *done = true;
    }

    void beginRecording()
    {
        model().setSelection(SidebarItem::windows);
        SettingsStore& settings = model().settings();
        settings.set(keys::micEnabled, true);
        settings.set(keys::countdownEnabled, false);
        for (const CaptureWindow& window : recorder().catalogue().windows())
            if (window.title == kFixturePrefix + QStringLiteral("0"))
                recorder().catalogue().selectWindow(window);
        recordingStep_ = 0;
        recorder().toggleRecording();
    }

    // Started, held for two seconds and stopped; or refused or failed, with a notice.
    bool recordingDone()
    {
        const RecorderState state = recorder().state();
        switch (recordingStep_) {
        case 0:
            if (state.is(RecorderState::Kind::recording)) {
                recordingStep_ = 1;
                recordedFor_.start();
                startOutcome_ = "recorded";
            } else if (state.is(RecorderState::Kind::idle) && recorder().notice()) {
                startOutcome_ = "refused or failed: " + recorder().notice()->title.toStdString();
                return true;
            }
            return false;
        case 1:
            if (recordedFor_.elapsed() >= 2000) {
                recordingStep_ = 2;
                recorder().toggleRecording();
            }
            return false;
        default:
            return state.is(RecorderState::Kind::idle);
        }
    }

    void tick()
    {
        const qint64 now = clock_.nsecsElapsed();
        const double late = (now - lastTick_) / 1e6 - kTickMs;
        lastTick_ = now;
        if (sampler_)
            sampler_->ticked();
        if (current_ < phases_.size())
            phases_[current_].longestMs = std::max(phases_[current_].longestMs, late);
        // Each stall over 15 ms with its start and end on the monotonic clock, to cut a profile
        // taken with `perf record -k CLOCK_MONOTONIC` to the stall.
        static const bool trace = qEnvironmentVariableIsSet("UI_STALL_TRACE");
        if (trace && late > 15 && current_ < phases_.size()) {
            timespec ts {};
            ::clock_gettime(CLOCK_MONOTONIC, &ts);
            const double end = ts.tv_sec + ts.tv_nsec / 1e9;
            std::fprintf(stderr, "stall %s %.1f ms from %.6f to %.6f\n", phases_[current_].name, late, end - (late + kTickMs) / 1e3, end);
        }
    }

    void poll()
    {
        if (current_ >= phases_.size())
            return;
        Phase& phase = phases_[current_];
        if (!begun_) {
            if (current_ > 0 || app_) {
                begun_ = true;
                phase.begin();
            }
            return;
        }
        if (!ended_) {
            if (phase.done()) {
                ended_ = true;
                dwell_.start();
            } else if (phaseClock_.elapsed() > phase.limitMs) {
                phase.timedOut = true;
                ended_ = true;
                dwell_.start();
            }
            return;
        }
        if (dwell_.elapsed() < kDwellMs)
            return;
        std::printf("phase %-9s %8.1f ms longest stall, %6.1f s%s%s\n", phase.name, phase.longestMs,
            phaseClock_.elapsed() / 1000.0, phase.timedOut ? " (did not finish)" : "",
            std::string(phase.name) == "record" ? (" (" + startOutcome_ + ")").c_str() : "");
        std::fflush(stdout);
        ++current_;
        begun_ = ended_ = false;
        phaseClock_.start();
        if (sampler_ && current_ < phases_.size())
            sampler_->setPhase(phases_[current_].name);
        if (current_ == phases_.size()) {
            double longest = 0;
            for (const Phase& p : phases_)
                longest = std::max(longest, p.longestMs);
            std::printf("longest stall ms: %.1f\n", longest);
            std::fflush(stdout);
            if (sampler_)
                sampler_->print();
            // Threads still waiting on a silent sound server would hold the exit up.
            ::_exit(0);
        }
    }

    int recordings_;
    StallSampler* sampler_;
    shell::BastovinApp* app_ = nullptr;
    QTimer ticker_, poller_;
    QElapsedTimer clock_, phaseClock_, dwell_, recordedFor_;
    qint64 lastTick_ = 0;
    std::vector<Phase> phases_;
    std::size_t current_ = 0;
    bool begun_ = false, ended_ = false, refreshed_ = false;
    int recordingStep_ = 0;
    std::string startOutcome_ = "not started";
};

int runProgram(int argc, char** argv, int recordings, bool why)
{
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    StallSampler sampler;
    if (why)
        sampler.start();
    QApplication app(argc, argv);
    shell::BastovinApp::describeApplication();
    Driver driver(recordings, why ? &sampler : nullptr);
    driver.startClock();
    return shell::BastovinApp::exec([&driver](shell::BastovinApp& built) { driver.programBuilt(built); });
}

// ---- The runner ----------------------------------------------------------------------------

struct Options {
    int recordings = 1000;
    QString sound = QStringLiteral("both");
    QString keep;
    bool child = false;
    bool why = false;
};

[[noreturn]] void usage(const char* problem)
{
    std::fprintf(stderr,
        "ui_stall_bench: %s\nusage: ui_stall_bench [--recordings N] [--sound both|normal|silent] [--keep DIR] [--why]\n",
        problem);
    std::exit(2);
}

Options parse(const QStringList& args)
{
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString name = args[i];
        if (name == QLatin1String("--child")) {
            o.child = true;
            continue;
        }
        if (name == QLatin1String("--why")) {
            o.why = true;
            continue;
        }
        if (i + 1 >= args.size())
            usage("every option takes a value");
        const QString value = args[++i];
        bool ok = true;
        if (name == QLatin1String("--recordings"))
            o.recordings = value.toInt(&ok);
        else if (name == QLatin1String("--sound"))
            o.sound = value;
        else if (name == QLatin1String("--keep"))
            o.keep = value;
        else
            usage("unknown option");
        if (!ok || o.recordings < 1
            || !QStringList { QStringLiteral("both"), QStringLiteral("normal"), QStringLiteral("silent") }.contains(
                o.sound))
            usage("bad value");
    }
    return o;
}

// A home of its own for one run: settings, and N recordings in its save folder (links to one
// file: the same bytes, each opened as a file of its own).
bool prepareHome(const QString& home, const QString& source, int recordings)
{
    QDir(home).removeRecursively();
    const QString folder = home + QStringLiteral("/Videos/Bastovin");
    if (!QDir().mkpath(folder) || !QDir().mkpath(home + QStringLiteral("/.config")))
        return false;
    for (int i = 0; i < recordings; ++i) {
        const QString name = folder + QStringLiteral("/Recording %1.mp4").arg(i, 4, 10, QLatin1Char('0'));
        if (::link(QFile::encodeName(source).constData(), QFile::encodeName(name).constData()) != 0)
            return false;
    }
    return true;
}

// Runs the program in a child process, printing its phase lines as they come; the longest
// stall, or a negative number when it did not finish.
double measure(const QString& home, const QString& pulseServer, int recordings, bool why, bool* complete)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("BASTOVIN_NO_MOTION"), QStringLiteral("1"));
    if (!pulseServer.isEmpty())
        environment.insert(QStringLiteral("PULSE_SERVER"), pulseServer);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments { QStringLiteral("--child"), QStringLiteral("--recordings"), QString::number(recordings) };
    if (why)
        arguments << QStringLiteral("--why");
    child.start(QCoreApplication::applicationFilePath(), arguments);
    double longest = -1;
    QElapsedTimer limit;
    limit.start();
    const auto readLines = [&] {
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith("longest stall ms: ")) {
                longest = line.mid(18).toDouble();
            } else if (line.startsWith("phase ")) {
                std::printf("  %s\n", line.constData());
                std::fflush(stdout);
                *complete = *complete && !line.contains("did not finish");
            }
        }
    };
    while (child.state() != QProcess::NotRunning && limit.elapsed() < 1800000) {
        child.waitForReadyRead(1000);
        readLines();
    }
    child.waitForFinished(1000);
    readLines();
    if (child.state() != QProcess::NotRunning || child.exitCode() != 0 || longest < 0) {
        std::fprintf(stderr, "ui_stall_bench: the program did not finish its phases\n");
        child.kill();
        child.waitForFinished(5000);
        *complete = false;
        return -1;
    }
    return longest;
}

} // namespace

int main(int argc, char** argv)
{
    const Options o = parse(bench::commandLine(argc, argv));
    if (o.child)
        return runProgram(argc, argv, o.recordings, o.why);

    bench::prepareProcess(0);
    QGuiApplication app(argc, argv);
    const QString root = o.keep.isEmpty() ? QString() : QFileInfo(o.keep).absoluteFilePath();
    QTemporaryDir temporary;
    const QString base = root.isEmpty() ? temporary.path() : root;
    QDir().mkpath(base);
    const QString source = bench::benchRecording(base, QStringLiteral("recording.mp4"), 1280, 720, 3);
    if (source.isEmpty())
        return 1;

    // Nine columns of four, each half covered by its neighbour.
    std::vector<std::unique_ptr<test::FixtureWindow>> fixtures;
    for (int i = 0; i < kWindows; ++i)
        fixtures.push_back(std::make_unique<test::FixtureWindow>(QStringList { QStringLiteral("--title"),
            kFixturePrefix + QString::number(i), QStringLiteral("--size"), QStringLiteral("400x300"),
            QStringLiteral("--pos"), QStringLiteral("%1,%2").arg(20 + (i % 9) * 190).arg(20 + (i / 9) * 250) }));

    std::printf("ui_stall_bench: %d fixture windows, %d recordings, a %d ms tick; %d ms after each phase\n",
        kWindows, o.recordings, kTickMs, kDwellMs);
    std::fflush(stdout);
    double longest = -1;
    bool complete = true;
    for (const QString& sound : { QStringLiteral("normal"), QStringLiteral("silent") }) {
        if (o.sound != QLatin1String("both") && o.sound != sound)
            continue;
        std::unique_ptr<test::SilentSoundServer> silent;
        if (sound == QLatin1String("silent"))
            silent = std::make_unique<test::SilentSoundServer>();
        const QString home = base + QStringLiteral("/home-") + sound;
        if (!prepareHome(home, source, o.recordings)) {
            std::fprintf(stderr, "ui_stall_bench: could not prepare %s\n", qPrintable(home));
            return 1;
        }
        std::printf("%s sound server:\n", sound == QLatin1String("normal") ? "the desktop's" : "a silent");
        std::fflush(stdout);
        const double stall = measure(home, silent ? silent->address() : QString(), o.recordings, o.why, &complete);
        longest = std::max(longest, stall);
    }
    if (!complete)
        std::printf("(a phase did not finish)\n");
    std::printf("longest main-thread stall ms: %.1f\n", longest);
    return longest < 0 ? 1 : 0;
}
