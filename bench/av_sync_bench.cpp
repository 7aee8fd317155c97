// Whether a recording's sound is in step with its picture and as long as it, through the whole
// engine, for each kind of sound source.
//
//   av_sync_bench [--seconds S] [--fps 30|60] [--runs monitor,app,sine,system] [--keep DIR]
//
// A beacon window turns white for 100 ms every second while it plays a 100 ms 1 kHz tone into
// the desktop's sound server at the same moments (the picture follows the server's playback
// clock), over a quiet 300 Hz hum that plays all along. It is recorded for --seconds (10) from
// its first frame, once per run, each with a beacon of its own:
//   monitor  the microphone is a remapped monitor of the sink the tone plays on: a source that
//            hands over its sound in small pieces, as a real microphone does;
//   app      the window's application sound, the beacon writing its sound two seconds ahead as
//            media players do (a sound server hands over the first sound of such an output
//            late);
//   sine     the test desktop's sine source as the microphone: it hands over its sound in pieces
//            of seconds and carries no tone, so only the durations and the start are measured;
//   system   (not run unless asked) the whole system's sound, the beacon as for app.
// The remapped monitor is made first and used once before the recording: the sound server
// hands over nothing of a source it has just made for most of a second.
// The flashes (picture brightness) and the tones (sound level at 1 kHz) are found in each file;
// every flash's offset (its tone less the flash, positive when the sound is late) and each
// run's stream durations are printed, and when the sound begins in the file (the hum, or the
// sine source's 440 Hz). A flash without a tone of its own is measured against the nearest
// tone, a second away. The last line is
//   av offset ms: max |X|; duration gap ms: Y
// X over every flash of every run, Y the largest picture-minus-sound gap of the runs.
#include "engine/RecordingGeometry.h"
#include "engine/RecordingSession.h"

#include "BenchProcess.h"
#include "common/AvCheck.h"
#include "common/AwaitTask.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <thread>

using namespace bastovin;

namespace {

constexpr double kToneHz = 1000;
constexpr double kHumHz = 300;
constexpr double kSineHz = 440; // the test desktop's sine source

struct Options {
    double seconds = 10;
    int fps = 60;
    QStringList runs { QStringLiteral("monitor"), QStringLiteral("app"), QStringLiteral("sine") };
    QString keep;
};

[[noreturn]] void usage(const QString& problem)
{
    std::fprintf(stderr,
        "av_sync_bench: %s\nusage: av_sync_bench [--seconds S] [--fps 30|60] "
        "[--runs monitor,app,sine,system] [--keep DIR]\n",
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
        if (a == QLatin1String("--seconds")) {
            o.seconds = value().toDouble(&ok);
            ok = ok && o.seconds >= 2;
        } else if (a == QLatin1String("--fps")) {
            o.fps = value().toInt(&ok);
            ok = ok && (o.fps == 30 || o.fps == 60);
        } else if (a == QLatin1String("--runs")) {
            o.runs = value().split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (const QString& run : o.runs)
                ok = ok
                    && (run == QLatin1String("monitor") || run == QLatin1String("app")
                        || run == QLatin1String("sine") || run == QLatin1String("system"));
        } else if (a == QLatin1String("--keep")) {
            o.keep = value();
        } else {
            usage(QStringLiteral("unknown argument ") + a);
        }
        if (!ok)
            usage(QStringLiteral("bad value for ") + a);
    }
    return o;
}

struct Result {
    test::StreamDurations durations;
    std::vector<double> offsets; // seconds
    double soundBegins = 0; // seconds
    int flashes = 0;
    int tones = 0;
};

std::optional<QString> record(const CaptureWindow& window, const RecordingOptions& options, const QString& path,
    double seconds)
{
    try {
        RecordingSession recording(
            writerConfiguration(options, window, path), RecordingSources::forOptions(options, window));
        recording.startNow();
        // The file starts with the first frame; it runs `seconds` from then.
        if (!test::waitUntil([&] { return recording.hasStarted(); }, 10000)) {
            std::fprintf(stderr, "av_sync_bench: no frame arrived\n");
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        // As the recorder stops: the sources, then the file.
        test::await(recording.stopSources());
        return test::await(recording.finish());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "av_sync_bench: the recording failed: %s\n", e.what());
        return std::nullopt;
    }
}

Result measure(const QString& path, bool tones)
{
    Result result;
    result.durations = test::streamDurations(path);
    const std::vector<float> sound = test::monoSound(path);
    const double start = test::soundStartTime(path);
    result.soundBegins = test::soundBegins(sound, tones ? kHumHz : kSineHz, start);
    if (!tones)
        return result;
    const std::vector<double> flashes = test::flashOnsets(test::pictureBrightness(path));
    const std::vector<double> found = test::toneOnsets(sound, kToneHz, start);
    result.flashes = int(flashes.size());
    result.tones = int(found.size());
    result.offsets = test::toneOffsets(flashes, found);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    const Options o = parse(bench::commandLine(argc, argv));
    bench::prepareProcess(0);
    QGuiApplication app(argc, argv);

    QTemporaryDir temporary;
    const QDir folder(o.keep.isEmpty() ? temporary.path() : o.keep);
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "av_sync_bench: cannot make %s\n", qPrintable(folder.path()));
        return 1;
    }
    std::printf("av_sync_bench: %g s at %d fps; a 100 ms flash with a 1 kHz tone every second\n", o.seconds, o.fps);

    const QString title = QStringLiteral("av_sync_bench beacon %1").arg(QCoreApplication::applicationPid());
    double worstOffset = 0;
    std::optional<double> widestGap;
    for (const QString& run : o.runs) {
        RecordingOptions options;
        options.quality = QualityPreset::p720;
        options.fps = o.fps;
        std::optional<test::MonitorMicrophone> monitor;
        if (run == QLatin1String("monitor")) {
            monitor.emplace();
            if (!monitor->ready()) {
                std::fprintf(stderr, "av_sync_bench: no remapped monitor could be made\n");
                return 1;
            }
            options.micEnabled = true;
            options.micDeviceID = test::MonitorMicrophone::name();
        } else if (run == QLatin1String("app")) {
            options.audioMode = AudioMode::app;
        } else if (run == QLatin1String("system")) {
            options.audioMode = AudioMode::system;
        } else {
            options.micEnabled = true;
            options.micDeviceID = QStringLiteral("sine");
        }
        const bool buffered = options.audioMode != AudioMode::none;
        test::Beacon beacon({ QStringLiteral("--title"), title, QStringLiteral("--size"), QStringLiteral("640x360"),
            QStringLiteral("--pos"), QStringLiteral("60,60"), QStringLiteral("--freq"), QString::number(kToneHz),
            QStringLiteral("--at"), QStringLiteral("0.3"), QStringLiteral("--every"), QStringLiteral("1"),
            QStringLiteral("--flash"), QStringLiteral("0.1"), QStringLiteral("--hum"), QStringLiteral("0.05"),
            QStringLiteral("--latency"), buffered ? QStringLiteral("2000") : QStringLiteral("30") });
        const std::optional<CaptureWindow> window = beacon.listed();
        if (!window) {
            std::fprintf(stderr, "av_sync_bench: the beacon's window is not listed\n");
            return 1;
        }
        // Its sound plays well before the recording starts.
        beacon.waitForLine("heard", 15000);
        const QString path = folder.filePath(QStringLiteral("av_sync_%1.mp4").arg(run));
        const std::optional<QString> written = record(*window, options, path, o.seconds);
        if (!written)
            return 1;
        const bool tones = run != QLatin1String("sine");
        const Result result = measure(*written, tones);
        const double gap = result.durations.video - result.durations.audio;
        std::printf("%-8s video %.3f s, sound %.3f s, picture less sound %+.0f ms; sound from %+.0f ms\n",
            qPrintable(run), result.durations.video, result.durations.audio, gap * 1000, result.soundBegins * 1000);
        if (std::isnan(gap)) {
            std::fprintf(stderr, "av_sync_bench: %s has no sound or no picture\n", qPrintable(run));
            return 1;
        }
        widestGap = widestGap ? std::max(*widestGap, gap) : gap;
        if (tones) {
            std::printf("%-8s %d flashes, %d tones; offsets ms:", qPrintable(run), result.flashes, result.tones);
            for (double offset : result.offsets) {
                std::printf(" %+.0f", offset * 1000);
                worstOffset = std::max(worstOffset, std::abs(offset));
            }
            std::printf("\n");
            if (result.flashes == 0 || result.offsets.empty()) {
                std::fprintf(stderr, "av_sync_bench: %s: no flash or no tone found\n", qPrintable(run));
                return 1;
            }
        }
        std::fflush(stdout);
    }
    std::printf("av offset ms: %.0f; duration gap ms: %.0f\n", worstOffset * 1000, widestGap.value_or(0) * 1000);
    return 0;
}
