// Records one real window with the whole engine: window stream, application or system sound,
// microphone, webcam, tracker and writer, with the options a recording has.
//
//   record_window [--window ID|TITLE | --fixture beacon|square] [--size WxH] [--seconds S]
//                 [--fps 30|60] [--quality p720|p1080|p1440|p2160|native] [--codec h264|hevc]
//                 [--styled] [--audio none|app|system] [--mic none|default|NAME] [--clicks]
//                 [--cursor] [--keys] [--webcam none|test] [--out FILE] [--cores N] [--peer]
//                 [--while-exporting]
//
// Without --window it starts a fixture window of --size (default 1600x900) and records that:
// the beacon (the default) moves every frame and plays a tone; the square moves a square about
// 58 times a second and plays nothing. --cores limits this process (the encoder included) to N
// cores. Prints the frames expected (ticks at which the window had changed), captured (handed
// to the writer), written (in the file) and dropped (by the capture and by the writer), the CPU
// seconds, the peak resident memory and the output path; the last line is `dropped N of M`, M
// being the frames expected.
//
// --peer (square fixture only) first lets ffmpeg's own X grabber read the fixture's place on the
// screen for the same time and rate, and counts the distinct pictures it saw in the square's
// band: how often the window really changed on this machine right now. The recording's figures
// are then also printed as ratios against it.
//
// --while-exporting runs a 2160p HEVC export of another recording (1080p, 30 fps) through the
// program's own export function for the whole time, as a user exporting while recording would.
// Every run prints how long the start and the stop took (`start ms`, `stop ms`).
#include "engine/RecordingGeometry.h"
#include "engine/RecordingSession.h"

#include "common/AwaitTask.h"
#include "common/Fixtures.h"
#include "common/MediaFixtures.h"
#include "common/MediaProbe.h"
#include "common/TestCamera.h"
#include "BenchProcess.h"
#include "exports/ExportError.h"
#include "exports/ExportFunctions.h"
#include "platform/Processors.h"
#include "platform/x11/Connection.h"
#include "platform/x11/Windows.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <stop_token>
#include <sys/resource.h>
#include <thread>

using namespace bastovin;

namespace {

struct Options {
    QString window;
    QString fixture = QStringLiteral("beacon");
    QString size = QStringLiteral("1600x900");
    double seconds = 10;
    int fps = 30;
    QualityPreset quality = QualityPreset::p1080;
    VideoCodec codec = VideoCodec::h264;
    bool styled = false;
    AudioMode audio = AudioMode::none;
    std::optional<QString> mic; // none; "" is the default microphone
    bool clicks = false, cursor = false, keys = false, webcam = false;
    QString out;
    int cores = 0;
    bool peer = false;
    bool whileExporting = false;
};

[[noreturn]] void usage(const QString& problem)
{
    std::fprintf(stderr,
        "record_window: %s\n"
        "usage: record_window [--window ID|TITLE | --fixture beacon|square] [--size WxH] [--seconds S] "
        "[--fps 30|60] "
        "[--quality p720|p1080|p1440|p2160|native] [--codec h264|hevc] [--styled] "
        "[--audio none|app|system] [--mic none|default|NAME] [--clicks] [--cursor] [--keys] "
        "[--webcam none|test] [--out FILE] [--cores N] [--peer] [--while-exporting]\n",
        qPrintable(problem));
    std::exit(2);
}

Options parse(const QStringList& args)
{
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        auto value = [&]() -> QString {
            if (i + 1 >= args.size())
                usage(a + QStringLiteral(" needs a value"));
            return args[++i];
        };
        bool ok = true;
        if (a == QLatin1String("--window")) {
            o.window = value();
        } else if (a == QLatin1String("--fixture")) {
            o.fixture = value();
            ok = o.fixture == QLatin1String("beacon") || o.fixture == QLatin1String("square");
        } else if (a == QLatin1String("--size")) {
            o.size = value();
            static const QRegularExpression size(QStringLiteral("^[1-9][0-9]*x[1-9][0-9]*$"));
            ok = size.match(o.size).hasMatch();
        } else if (a == QLatin1String("--seconds")) {
            o.seconds = value().toDouble(&ok);
            ok = ok && o.seconds > 0;
        } else if (a == QLatin1String("--fps")) {
            o.fps = value().toInt(&ok);
            ok = ok && (o.fps == 30 || o.fps == 60);
        } else if (a == QLatin1String("--quality")) {
            const auto q = fromRawValue<QualityPreset>(value());
            ok = q.has_value();
            o.quality = q.value_or(QualityPreset::p1080);
        } else if (a == QLatin1String("--codec")) {
            const auto c = fromRawValue<VideoCodec>(value());
            ok = c.has_value();
            o.codec = c.value_or(VideoCodec::h264);
        } else if (a == QLatin1String("--styled")) {
            o.styled = true;
        } else if (a == QLatin1String("--audio")) {
            const auto m = fromRawValue<AudioMode>(value());
            ok = m.has_value();
            o.audio = m.value_or(AudioMode::none);
        } else if (a == QLatin1String("--mic")) {
            const QString v = value();
            if (v == QLatin1String("none"))
                o.mic.reset();
            else
                o.mic = v == QLatin1String("default") ? QString() : v;
        } else if (a == QLatin1String("--clicks")) {
            o.clicks = true;
        } else if (a == QLatin1String("--cursor")) {
            o.cursor = true;
        } else if (a == QLatin1String("--keys")) {
            o.keys = true;
        } else if (a == QLatin1String("--webcam")) {
            const QString v = value();
            ok = v == QLatin1String("none") || v == QLatin1String("test");
            o.webcam = v == QLatin1String("test");
        } else if (a == QLatin1String("--out")) {
            o.out = value();
        } else if (a == QLatin1String("--peer")) {
            o.peer = true;
        } else if (a == QLatin1String("--while-exporting")) {
            o.whileExporting = true;
        } else if (a == QLatin1String("--cores")) {
            o.cores = value().toInt(&ok);
            ok = ok && o.cores > 0;
        } else {
            usage(QStringLiteral("unknown argument ") + a);
        }
        if (!ok)
            usage(QStringLiteral("bad value for ") + a);
    }
    if (o.peer && (!o.window.isEmpty() || o.fixture != QLatin1String("square")))
        usage(QStringLiteral("--peer needs the square fixture"));
    return o;
}

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec
        + usage.ru_stime.tv_usec / 1e6;
}

double peakResidentMB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// The window asked for: by id (decimal or 0x hex), else by exact title, else by a title that
// contains the text.
std::optional<CaptureWindow> findWindow(const QString& wanted)
{
    const auto windows = CaptureService::listWindowsNow();
    bool isNumber = false;
    const quint32 id = wanted.toUInt(&isNumber, 0);
    for (const auto& w : windows)
        if ((isNumber && w.id == id) || w.title == wanted)
            return w;
    for (const auto& w : windows)
        if (w.title.contains(wanted))
            return w;
    return std::nullopt;
}

// The moving window recorded when none is named.
class Fixture {
public:
    Fixture(const QString& kind, const QString& size)
    {
        title_ = QStringLiteral("record_window fixture %1").arg(QCoreApplication::applicationPid());
        if (kind == QLatin1String("square"))
            process_.start(QStringLiteral(BASTOVIN_FIXTURE_DIR "/fixture_window"),
                { QStringLiteral("--title"), title_, QStringLiteral("--size"), size, QStringLiteral("--pos"),
                    QStringLiteral("0,0"), QStringLiteral("--pattern"), QStringLiteral("square") });
        else
            process_.start(QStringLiteral(BASTOVIN_FIXTURE_DIR "/fixture_beacon"),
                { QStringLiteral("--title"), title_, QStringLiteral("--size"), size, QStringLiteral("--pos"),
                    QStringLiteral("0,0"), QStringLiteral("--freq"), QStringLiteral("660"), QStringLiteral("--at"),
                    QStringLiteral("0.5") });
        process_.waitForReadyRead(15000);
    }
    ~Fixture()
    {
        process_.terminate();
        process_.waitForFinished(5000);
    }
    const QString& title() const { return title_; }

private:
    QProcess process_;
    QString title_;
};

// What ffmpeg's X grabber made of the window: pictures read, and how many of them differed from
// the one before in the band the square moves along.
struct PeerCount {
    int pictures = 0;
    int distinct = 0;
};

// Grabs the window's place on the screen (the part of it on the screen) at `fps` for `seconds`,
// hashing only the square's band so that the hashing does not slow the grabber down.
std::optional<PeerCount> peerGrab(const CaptureWindow& window, int fps, double seconds)
{
    QSize screen;
    {
        x11::Connection c;
        const auto sizes = x11::screenSizes(c);
        if (!sizes.empty())
            screen = sizes.front();
    }
    const QRect area
        = QRect(int(window.frame.x), int(window.frame.y), int(window.frame.w), int(window.frame.h))
        & QRect(QPoint(0, 0), screen);
    const int band = int(window.frame.h) / 2 - 20 - (area.y() - int(window.frame.y));
    if (area.width() < 2 || band < 0 || band + 40 > area.height())
        return std::nullopt;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        { QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
            QStringLiteral("-f"), QStringLiteral("x11grab"), QStringLiteral("-draw_mouse"),
            QStringLiteral("0"), QStringLiteral("-framerate"), QString::number(fps),
            QStringLiteral("-video_size"),
            QStringLiteral("%1x%2").arg(area.width() & ~1).arg(area.height() & ~1), QStringLiteral("-i"),
            QStringLiteral("%1+%2,%3").arg(qEnvironmentVariable("DISPLAY")).arg(area.x()).arg(area.y()),
            QStringLiteral("-t"), QString::number(seconds), QStringLiteral("-vf"),
            QStringLiteral("crop=iw:40:0:%1").arg(band), QStringLiteral("-f"), QStringLiteral("framemd5"),
            QStringLiteral("-") });
    if (!ffmpeg.waitForFinished(int(seconds * 1000) + 30000) || ffmpeg.exitCode() != 0)
        return std::nullopt;
    PeerCount count;
    QByteArray last;
    for (const QByteArray& line : ffmpeg.readAllStandardOutput().split('\n')) {
        if (line.startsWith('#') || line.trimmed().isEmpty())
            continue;
        const QByteArray hash = line.mid(line.lastIndexOf(',') + 1).trimmed();
        ++count.pictures;
        if (hash != last)
            ++count.distinct;
        last = hash;
    }
    return count;
}

// The export that runs beside the recording: the program's own, of a file made for it, until
// it is stopped.
class BesideExport {
public:
    BesideExport()
    {
        test::SourceSpec spec;
        spec.width = 1920;
        spec.height = 1080;
        spec.seconds = 20;
        source_ = test::makeSource(folder_.filePath(QStringLiteral("export source.mp4")), spec);
    }
    bool ready() const { return !source_.isEmpty(); }
    void start()
    {
        task_.emplace(exportScaled(source_, media::TimeRange::fromSeconds(0, 20), 2160, true,
            folder_.filePath(QStringLiteral("export.mp4")), stop_.get_token(), [this](double fraction) {
                progress_.store(fraction);
            }));
    }
    double progress() const { return progress_.load(); }
    // How far it came; it is stopped if it has not finished.
    double finish()
    {
        stop_.request_stop();
        try {
            test::await(std::move(*task_));
        } catch (const ExportCancelled&) {
        } catch (const std::exception& e) {
            std::fprintf(stderr, "record_window: the export failed: %s\n", e.what());
        }
        return progress_.load();
    }

private:
    QTemporaryDir folder_;
    QString source_;
    std::stop_source stop_;
    std::atomic<double> progress_ { 0 };
    std::optional<QCoro::Task<>> task_;
};

const char* onOff(bool on, const char* name)
{
    return on ? name : "";
}

} // namespace

int main(int argc, char** argv)
{
    const Options o = parse(bench::commandLine(argc, argv));
    bench::prepareProcess(o.cores); // before any thread starts, so that every thread inherits it
    QGuiApplication app(argc, argv);

    std::unique_ptr<Fixture> fixture;
    QString wanted = o.window;
    if (wanted.isEmpty()) {
        fixture = std::make_unique<Fixture>(o.fixture, o.size);
        wanted = fixture->title();
    }
    std::optional<CaptureWindow> window;
    for (int attempt = 0; attempt < 50 && !window; ++attempt) {
        window = findWindow(wanted);
        if (!window)
            QThread::msleep(100);
    }
    if (!window) {
        std::fprintf(stderr, "record_window: no window %s\n", qPrintable(wanted));
        return 1;
    }

    std::optional<PeerCount> peer;
    if (o.peer) {
        peer = peerGrab(*window, o.fps, o.seconds);
        if (!peer) {
            std::fprintf(stderr, "record_window: ffmpeg could not grab the fixture\n");
            return 1;
        }
    }

    const QString outputPath = o.out.isEmpty()
        ? QDir::temp().filePath(
            QStringLiteral("record_window-%1.mp4").arg(QCoreApplication::applicationPid()))
        : QFileInfo(o.out).absoluteFilePath();
    RecordingOptions r;
    r.quality = o.quality;
    r.fps = o.fps;
    r.codec = o.codec;
    r.style.enabled = o.styled;
    r.audioMode = o.audio;
    r.micEnabled = o.mic.has_value();
    r.micDeviceID = o.mic.value_or(QString());
    r.showClicks = o.clicks;
    r.highlightCursor = o.cursor;
    r.showKeystrokes = o.keys;
    r.webcamEnabled = o.webcam;
    RecordingSession::Environment environment;
    environment.writer.encoderCores = o.cores;
    environment.camera = test::testCameraBackend();

    std::unique_ptr<BesideExport> exporting;
    if (o.whileExporting) {
        exporting = std::make_unique<BesideExport>();
        if (!exporting->ready()) {
            std::fprintf(stderr, "record_window: could not make the file to export\n");
            return 1;
        }
        exporting->start();
        // Well under way before the recording starts.
        if (!test::waitUntil([&] { return exporting->progress() >= 0.02; }, 120000)) {
            std::fprintf(stderr, "record_window: the export beside the recording did not get going\n");
            return 1;
        }
    }

    const double cpuBefore = cpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    auto recording = std::make_unique<RecordingSession>(writerConfiguration(r, *window, outputPath),
        RecordingSources::forOptions(r, *window), std::move(environment));
    try {
        test::await(recording->start());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "record_window: Couldn't start recording: %s\n", e.what());
        return 1;
    }
    const double startMs
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallBefore).count();
    const auto& layout = recording->configuration().layout;
    std::printf("record_window: window 0x%x \"%s\" %gx%g -> %gx%g %s at %d fps, %s%s%s%s%s%s, %d cores\n",
        window->id, qPrintable(window->title), window->frame.w, window->frame.h, layout.canvas.w,
        layout.canvas.h, o.codec == VideoCodec::hevc ? "hevc" : "h264", o.fps, o.styled ? "styled" : "plain",
        o.audio == AudioMode::none      ? ""
            : o.audio == AudioMode::app ? ", app sound"
                                        : ", system sound",
        o.mic ? ", microphone" : "", onOff(o.clicks, ", clicks"), onOff(o.cursor, ", cursor"),
        onOff(o.keys, ", keys"), usableProcessors());
    if (o.webcam)
        std::printf("record_window: with the test camera in the bubble\n");
    std::fflush(stdout);

    // The file starts with the first frame; it runs --seconds from then.
    for (int i = 0; i < 100 && !recording->hasStarted(); ++i)
        QThread::msleep(50);
    std::this_thread::sleep_for(std::chrono::duration<double>(o.seconds));

    QString path;
    const auto stopBegan = std::chrono::steady_clock::now();
    try {
        path = test::await(recording->finish());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "record_window: the file could not be finished: %s\n", e.what());
        return 1;
    }
    const double stopMs
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stopBegan).count();
    const double cpu = cpuSeconds() - cpuBefore;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    const double peak = peakResidentMB();
    const RecordingSession::FrameCounts counts = recording->frameCounts();

    const QJsonObject probe = test::ffprobe(path,
        { QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-count_packets"),
            QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_packets:format=duration") });
    const auto streams = probe.value(QLatin1String("streams")).toArray();
    const int written = streams.isEmpty()
        ? -1
        : streams[0].toObject().value(QLatin1String("nb_read_packets")).toString().toInt();
    const double duration = probe.value(QLatin1String("format"))
                                .toObject()
                                .value(QLatin1String("duration"))
                                .toString()
                                .toDouble();

    auto n = [](std::int64_t v) { return static_cast<long long>(v); };
    const std::int64_t dropped = counts.droppedByCapture + counts.droppedByWriter;
    std::printf("frames expected:      %lld (ticks at which the window had changed)\n", n(counts.expected));
    std::printf("frames captured:      %lld\n", n(counts.captured));
    std::printf("frames written:       %d (file %.2f s)\n", written, duration);
    std::printf("frames dropped:       %lld (%lld by the capture, %lld by the writer)\n", n(dropped),
        n(counts.droppedByCapture), n(counts.droppedByWriter));
    if (counts.expected > 0)
        std::printf("share of expected:    %.1f%% captured, %.1f%% written\n",
            100.0 * double(counts.captured) / double(counts.expected),
            100.0 * written / double(counts.expected));
    std::printf("capture rate:         %.1f frames a second (%d asked)\n",
        duration > 0 ? counts.captured / duration : 0.0, o.fps);
    std::printf("cpu seconds:          %.1f (%.0f%% of one core over %.1f s)\n", cpu, 100 * cpu / wall, wall);
    std::printf("peak resident memory: %.0f MB\n", peak);
    std::printf("output:               %s\n", qPrintable(path));
    std::printf("start ms: %.0f\n", startMs);
    std::printf("stop ms: %.0f\n", stopMs);
    if (exporting)
        std::printf("beside it: a 2160p HEVC export, %.0f%% done when the recording ended\n",
            100 * exporting->finish());
    if (peer) {
        auto ratio = [&](double v) { return peer->distinct > 0 ? v / peer->distinct : 0.0; };
        std::printf("peer (ffmpeg x11grab): %d distinct of %d pictures in %g s\n", peer->distinct,
            peer->pictures, o.seconds);
        std::printf("ratio to the peer:    expected %.3f, captured %.3f, written %.3f\n",
            ratio(double(counts.expected)), ratio(double(counts.captured)), ratio(double(written)));
    }
    std::printf("dropped %lld of %lld\n", n(dropped), n(counts.expected));
    return 0;
}
