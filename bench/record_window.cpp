// Records one real window with the whole engine: window stream, application or system sound,
// microphone, webcam, tracker and writer, with the options a recording has.
//
//   record_window [--window ID|TITLE | --fixture beacon|square] [--size WxH] [--seconds S]
//                 [--fps 30|60] [--quality p720|p1080|p1440|p2160|native] [--codec h264|hevc]
//                 [--styled] [--audio none|app|system] [--mic none|default|NAME] [--clicks]
//                 [--cursor] [--keys] [--webcam none|test] [--out FILE] [--cores N] [--peer]
//                 [--countdown S] [--while-exporting]
//
// Without --window it starts a fixture window of --size (default 1600x900) and records that:
// the beacon (the default) moves every frame and plays a tone; the square moves a square about
// 58 times a second and plays nothing. --cores limits this process (the encoder included) to N
// cores. Prints the frames expected (ticks at which the window had changed), captured (handed
// to the writer), written (in the file) and dropped (by the capture and by the writer), the CPU
// seconds, the peak resident memory and the output path, the same counts for the file's first two
// seconds (where a slow start shows), the file's video bit rate against the one asked for, then
// `dropped N of M`, M being the frames expected; the last line is `first frame ms: N`, from the
// start call to the first picture the encoder was given. --countdown S prepares the recording
// and waits S seconds before that start call, as the recorder does while its countdown runs.
//
// --peer (square fixture only) first lets ffmpeg record the fixture's place on the screen for the
// same time and rate with its own X grabber, converted and encoded as ours is (libx264 with the
// same preset and bit rate). The screen must show the whole window: for one bigger than the test
// desktop's 1920x1080, set BASTOVIN_TEST_SCREEN (e.g. 3840x2160x24). The distinct pictures in its file tell how often the window really
// changed on this machine right now; the recording's frame counts are also printed as ratios
// against them. Before the last line come `cpu ratio peer/ours: X` (CPU seconds per picture in
// the file), `rss ratio peer/ours: Y` (peak resident memory) and `ssim ours/peer: A/B`: the
// luma SSIM around the square against the ideal picture (a black window with a white square),
// ours only when the recording shows the window as it is (plain, at its own size).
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
#include "platform/HostClock.h"
#include "platform/Processors.h"
#include "platform/media/Mp4Writer.h"
#include "platform/x11/Connection.h"
#include "platform/x11/Windows.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <stop_token>
#include <sys/resource.h>
#include <thread>
#include <vector>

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
    double countdown = 0;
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
        "[--webcam none|test] [--out FILE] [--cores N] [--peer] [--countdown S] [--while-exporting]\n",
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
        } else if (a == QLatin1String("--countdown")) {
            o.countdown = value().toDouble(&ok);
            ok = ok && o.countdown >= 0;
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

// The square fixture as it looked in one picture: where its square was, and how close the
// picture came to the ideal one (a black window with a white square) around it.
struct SquareLook {
    bool found = false;
    int x = 0;
    int y = 0;
    double ssim = 0;
};

// Luma SSIM (8 × 8 windows every 4 pixels, as ffmpeg's ssim filter takes them) of `plane` against
// the ideal picture over the area around the square: black (16) with the 40-pixel square white
// (235). Finds the square first, within rows [bandTop − 8, bandTop + 48) of the picture.
SquareLook lookAtSquare(const std::uint8_t* plane, int width, int height, int bandTop)
{
    constexpr int side = 40, threshold = (16 + 235) / 2;
    SquareLook look;
    const int rowFrom = std::max(0, bandTop - 8), rowTo = std::min(height, bandTop + side + 8);
    for (int y = rowFrom; y < rowTo && !look.found; ++y) {
        const std::uint8_t* row = plane + std::ptrdiff_t(y) * width;
        for (int x = 0; x < width; ++x)
            if (row[x] > threshold) {
                look.found = true;
                look.x = x;
                look.y = y;
                break;
            }
    }
    if (!look.found)
        return look;
    // The left edge on the square's middle row: the top row may be cut by the band.
    const std::uint8_t* middle = plane + std::ptrdiff_t(std::min(height - 1, look.y + side / 2)) * width;
    for (int x = 0; x < width; ++x)
        if (middle[x] > threshold) {
            look.x = x;
            break;
        }
    const QRect square(look.x, look.y, side, side);
    const QRect area = QRect(look.x - 24, look.y - 16, side + 48, side + 32) & QRect(0, 0, width, height);
    const double c1 = (0.01 * 255) * (0.01 * 255), c2 = (0.03 * 255) * (0.03 * 255);
    double sum = 0;
    int windows = 0;
    for (int wy = area.top(); wy + 8 <= area.bottom() + 1; wy += 4)
        for (int wx = area.left(); wx + 8 <= area.right() + 1; wx += 4) {
            double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
            for (int y = wy; y < wy + 8; ++y)
                for (int x = wx; x < wx + 8; ++x) {
                    const double a = plane[std::ptrdiff_t(y) * width + x];
                    const double b = square.contains(x, y) ? 235 : 16;
                    sa += a;
                    sb += b;
                    saa += a * a;
                    sbb += b * b;
                    sab += a * b;
                }
            const double n = 64, ma = sa / n, mb = sb / n;
            const double va = saa / n - ma * ma, vb = sbb / n - mb * mb, cov = sab / n - ma * mb;
            sum += (2 * ma * mb + c1) * (2 * cov + c2) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
            ++windows;
        }
    look.ssim = windows > 0 ? sum / windows : 0;
    return look;
}

// What a recording of the square fixture holds: its pictures, how many of them show the square
// elsewhere than the one before (how often the window changed, as this recording saw it), and
// the mean luma SSIM around the square against the ideal picture.
struct SquareFile {
    int pictures = 0;
    int distinct = 0;
    double ssim = 0;
};

std::optional<SquareFile> readSquareFile(const QString& path, int bandTop)
{
    const QJsonObject stream = test::ffprobe(path,
        { QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
            QStringLiteral("stream=width,height") })
                                   .value(QLatin1String("streams"))
                                   .toArray()
                                   .at(0)
                                   .toObject();
    const int width = stream.value(QLatin1String("width")).toInt();
    const int height = stream.value(QLatin1String("height")).toInt();
    if (width <= 0 || height <= 0)
        return std::nullopt;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        { QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
            QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-f"), QStringLiteral("rawvideo"),
            QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-fps_mode"),
            QStringLiteral("passthrough"), QStringLiteral("-") });
    if (!ffmpeg.waitForStarted())
        return std::nullopt;
    // Whole YUV 4:2:0 pictures, of which only the luma is read: as the file holds it, in
    // limited range.
    const qint64 frameBytes = qint64(width) * height + 2 * (qint64((width + 1) / 2) * ((height + 1) / 2));
    QByteArray pending;
    SquareFile file;
    double ssimSum = 0;
    int measured = 0;
    std::optional<int> lastX;
    auto take = [&](bool all) {
        if (!all)
            pending += ffmpeg.readAllStandardOutput();
        while (pending.size() >= frameBytes) {
            const SquareLook look = lookAtSquare(
                reinterpret_cast<const std::uint8_t*>(pending.constData()), width, height, bandTop);
            ++file.pictures;
            if (look.found) {
                if (!lastX || *lastX != look.x)
                    ++file.distinct;
                lastX = look.x;
                ssimSum += look.ssim;
                ++measured;
            }
            pending.remove(0, frameBytes);
        }
    };
    while (ffmpeg.state() != QProcess::NotRunning) {
        ffmpeg.waitForReadyRead(1000);
        take(false);
    }
    pending += ffmpeg.readAllStandardOutput();
    take(true);
    if (ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0 || measured == 0)
        return std::nullopt;
    file.ssim = ssimSum / measured;
    return file;
}

// ffmpeg's own recording of the window's place on the screen (which must show nearly all of it):
// its X grabber at `fps` for `seconds`, converted and encoded as ours is (libx264 with our
// preset, bit rate, key frame interval and colour tags, no B-frames, fragmented MP4), on the
// same cores. Its CPU time and peak memory are what ffmpeg itself reports.
struct PeerRecording {
    double cpuSeconds = 0;
    double peakMB = 0;
    SquareFile file;
};

std::optional<PeerRecording> peerRecord(
    const CaptureWindow& window, int fps, double seconds, std::int64_t bitrate, const QString& path)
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
    // ffmpeg grabs only what is on the screen, while ours takes the whole window: against a
    // window the screen cuts, the peer would be measured on fewer pixels (on a 1920x1080 test
    // screen a 2560x1440 window shows 1918x1060 of itself, about half) and the ratios would
    // flatter it.
    const double shown = double(area.width()) * area.height() / (window.frame.w * window.frame.h);
    if (shown < 0.95) {
        std::fprintf(stderr,
            "record_window: the screen (%dx%d) shows %.0f%% of the window: run with "
            "BASTOVIN_TEST_SCREEN=WxHx24 larger than %dx%d so the peer grabs all of it\n",
            screen.width(), screen.height(), shown * 100, int(window.frame.w), int(window.frame.h) + 60);
        return std::nullopt;
    }
    const int band = int(window.frame.h) / 2 - 20 - (area.y() - int(window.frame.y));
    if (area.width() < 2 || band < 0 || band + 40 > area.height())
        return std::nullopt;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        { QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-nostats"),
            QStringLiteral("-y"), QStringLiteral("-benchmark"), QStringLiteral("-f"), QStringLiteral("x11grab"),
            QStringLiteral("-draw_mouse"), QStringLiteral("0"), QStringLiteral("-framerate"),
            QString::number(fps), QStringLiteral("-video_size"),
            QStringLiteral("%1x%2").arg(area.width() & ~1).arg(area.height() & ~1), QStringLiteral("-i"),
            QStringLiteral("%1+%2,%3").arg(qEnvironmentVariable("DISPLAY")).arg(area.x()).arg(area.y()),
            QStringLiteral("-t"), QString::number(seconds), QStringLiteral("-vf"),
            QStringLiteral("scale=out_color_matrix=bt709:out_range=tv:flags=bicubic,format=yuv420p"),
            QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
            QString::fromLatin1(media::Mp4Writer::defaultPreset(media::VideoEncoding::H264)),
            QStringLiteral("-profile:v"), QStringLiteral("high"), QStringLiteral("-b:v"), QString::number(bitrate),
            QStringLiteral("-g"), QString::number(2 * fps), QStringLiteral("-bf"), QStringLiteral("0"),
            QStringLiteral("-colorspace"), QStringLiteral("bt709"), QStringLiteral("-color_primaries"),
            QStringLiteral("bt709"), QStringLiteral("-color_trc"), QStringLiteral("bt709"),
            QStringLiteral("-color_range"), QStringLiteral("tv"), QStringLiteral("-movflags"),
            QStringLiteral("+empty_moov+default_base_moof+delay_moov"), QStringLiteral("-frag_duration"),
            QStringLiteral("5000000"), path });
    if (!ffmpeg.waitForFinished(int(seconds * 1000) + 60000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "record_window: ffmpeg: %s\n", ffmpeg.readAllStandardError().right(2000).constData());
        return std::nullopt;
    }
    const QString errors = QString::fromLocal8Bit(ffmpeg.readAllStandardError());
    const auto times = QRegularExpression(QStringLiteral(R"(bench: utime=([0-9.]+)s stime=([0-9.]+)s)")).match(errors);
    const auto rss = QRegularExpression(QStringLiteral(R"(bench: maxrss=([0-9]+)kB)")).match(errors);
    if (!times.hasMatch() || !rss.hasMatch())
        return std::nullopt;
    PeerRecording peer;
    peer.cpuSeconds = times.captured(1).toDouble() + times.captured(2).toDouble();
    peer.peakMB = rss.captured(1).toDouble() / 1024.0;
    const auto file = readSquareFile(path, band);
    if (!file)
        return std::nullopt;
    peer.file = *file;
    return peer;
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

// Where the counts are taken a second time, from the file's start.
constexpr double kEarlySeconds = 2;

// The file's video packets: how many, when, and how many bytes.
struct VideoPackets {
    int count = -1;
    double fileSeconds = 0;
    std::vector<double> times; // seconds, in file order
    std::int64_t bytes = 0;
    double lastDuration = 0;

    int before(double seconds) const
    {
        return int(std::count_if(times.begin(), times.end(), [&](double t) { return t < seconds; }));
    }
    // From the first picture to the end of the last.
    double videoSeconds() const { return times.empty() ? 0 : times.back() + lastDuration - times.front(); }
    double bitsPerSecond() const { return videoSeconds() > 0 ? 8.0 * double(bytes) / videoSeconds() : 0; }
};

VideoPackets readVideoPackets(const QString& path)
{
    VideoPackets p;
    const QJsonObject probe = test::ffprobe(path,
        { QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
            QStringLiteral("packet=pts_time,duration_time,size:format=duration") });
    if (probe.isEmpty())
        return p;
    p.fileSeconds = probe.value(QLatin1String("format")).toObject().value(QLatin1String("duration")).toString().toDouble();
    const QJsonArray list = probe.value(QLatin1String("packets")).toArray();
    p.count = int(list.size());
    for (const auto& item : list) {
        const QJsonObject packet = item.toObject();
        p.times.push_back(packet.value(QLatin1String("pts_time")).toString().toDouble());
        p.bytes += packet.value(QLatin1String("size")).toString().toLongLong();
        p.lastDuration = packet.value(QLatin1String("duration_time")).toString().toDouble();
    }
    return p;
}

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
    WriterConfiguration config = writerConfiguration(r, *window, outputPath);
    const std::int64_t videoBitrate = config.videoBitrate;
    if (o.peer) {
        // The pointer rests near the window's top-left corner, away from the square's band: ours
        // draws it (the peer does not), and the picture is compared along the band.
        x11::Connection c;
        xcb_warp_pointer(c.get(), XCB_NONE, c.root(), 0, 0, 0, 0, std::int16_t(window->frame.x + 40),
            std::int16_t(window->frame.y + 40));
        // Its reply comes once the server has moved the pointer.
        x11::Reply<xcb_query_pointer_reply_t> where(
            xcb_query_pointer_reply(c.get(), xcb_query_pointer(c.get(), c.root()), nullptr));
    }

    // The peer records first, at the bit rate ours is given, into a file beside ours.
    std::optional<PeerRecording> peer;
    const QString peerPath = outputPath.left(outputPath.size() - 4) + QStringLiteral("-peer.mp4");
    if (o.peer) {
        peer = peerRecord(*window, o.fps, o.seconds, config.videoBitrate, peerPath);
        if (!peer) {
            std::fprintf(stderr, "record_window: ffmpeg could not record the fixture\n");
            return 1;
        }
    }

    RecordingSession::Environment environment;
    environment.writer.encoderCores = o.cores;
    environment.camera = test::testCameraBackend();
    // When the encoder is given its first picture, on the host clock.
    auto firstPicture = std::make_shared<std::atomic<std::int64_t>>(0);
    environment.writer.beforeEncode = [firstPicture] {
        std::int64_t none = 0;
        firstPicture->compare_exchange_strong(none, hostclock::nowNs());
    };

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
    auto recording = std::make_unique<RecordingSession>(
        std::move(config), RecordingSources::forOptions(r, *window), std::move(environment));
    if (o.countdown > 0) {
        recording->prepare();
        std::this_thread::sleep_for(std::chrono::duration<double>(o.countdown));
    }
    const std::int64_t startCall = hostclock::nowNs();
    try {
        test::await(recording->start());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "record_window: Couldn't start recording: %s\n", e.what());
        return 1;
    }
    // The window's stream starts last in the start call: the file's time runs from about here.
    const auto startedAt = std::chrono::steady_clock::now();
    const double startMs
        = std::chrono::duration<double, std::milli>(startedAt - wallBefore).count();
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

    // The file starts with the first frame; it runs --seconds from then. The counts are also
    // taken two seconds after the start, where a slow start shows.
    for (int i = 0; i < 2000 && firstPicture->load() == 0; ++i)
        QThread::msleep(5);
    const auto fileBegan = std::chrono::steady_clock::now();
    const double early = std::min(kEarlySeconds, o.seconds);
    std::this_thread::sleep_until(startedAt + std::chrono::duration<double>(early));
    const RecordingSession::FrameCounts earlyCounts = recording->frameCounts();
    std::this_thread::sleep_until(fileBegan + std::chrono::duration<double>(o.seconds));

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

    const VideoPackets packets = readVideoPackets(path);
    const int written = packets.count;
    const double duration = packets.fileSeconds;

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
    std::printf("first %g s:           %lld expected, %lld captured, %d written\n", early,
        n(earlyCounts.expected), n(earlyCounts.captured), packets.before(early));
    std::printf("video bit rate:       %.0f kbit/s over %.2f s (%.0f asked, %.2f of it)\n",
        packets.bitsPerSecond() / 1000, packets.videoSeconds(), double(videoBitrate) / 1000,
        videoBitrate > 0 ? packets.bitsPerSecond() / double(videoBitrate) : 0.0);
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
    // The ideal picture is known only where the recording shows the window as it is.
    std::optional<SquareFile> ours;
    const bool asItIs = !o.styled && int(layout.canvas.w) == (int(window->frame.w) & ~1)
        && int(layout.canvas.h) == (int(window->frame.h) & ~1);
    if (peer && asItIs)
        ours = readSquareFile(path, int(window->frame.h) / 2 - 20);
    if (peer) {
        auto ratio = [&](double v) { return peer->file.distinct > 0 ? v / peer->file.distinct : 0.0; };
        std::printf("peer (ffmpeg x11grab): %d distinct of %d pictures in %g s, %.1f cpu seconds, %.0f MB peak\n",
            peer->file.distinct, peer->file.pictures, o.seconds, peer->cpuSeconds, peer->peakMB);
        std::printf("peer output:          %s\n", qPrintable(peerPath));
        std::printf("ratio to the peer:    expected %.3f, captured %.3f, written %.3f\n",
            ratio(double(counts.expected)), ratio(double(counts.captured)), ratio(double(written)));
    }
    std::printf("dropped %lld of %lld\n", n(dropped), n(counts.expected));
    if (peer) {
        // Per picture in the file: the peer writes one for every tick, ours one for every change.
        const double peerPerPicture = peer->cpuSeconds / std::max(1, peer->file.pictures);
        const double oursPerPicture = cpu / std::max(1, written);
        std::printf("cpu ratio peer/ours: %.2f\n", oursPerPicture > 0 ? peerPerPicture / oursPerPicture : 0.0);
        std::printf("rss ratio peer/ours: %.2f\n", peak > 0 ? peer->peakMB / peak : 0.0);
        if (ours)
            std::printf("ssim ours/peer: %.4f/%.4f\n", ours->ssim, peer->file.ssim);
        else
            std::printf("ssim ours/peer: -/%.4f (ours is not the window as it is)\n", peer->file.ssim);
    }
    const std::int64_t first = firstPicture->load();
    if (first > 0)
        std::printf("first frame ms: %.0f\n", double(first - startCall) / 1e6);
    else
        std::printf("first frame ms: -\n");
    return 0;
}
