// Every MP4 export against the ffmpeg command line at the same settings, on the same 1080p
// recording (30 fps, a keyframe every 2 s, AAC, fragmented like the recorder's).
//
//   export_bench [--runs N] [--keep DIR]
//
// Times are the file's own (the player's): the peer seeks with -seek_timestamp, as its -ss
// would otherwise count from the sound's early start and cut one picture early.
//
// For each job, ours and the peer take turns for N runs each (2 by default) and the faster
// run of each counts. Prints per job the times, the sizes and the SSIM of each output against
// the source picture it stands for (scaled the same way); the last line is
// `ratio ours/peer throughput: X.XX`, the ratio of the slowest job.
#include "MediaBenchSupport.h"
#include "exports/ExportFunctions.h"

#include <QCoreApplication>
#include <algorithm>
#include <functional>

using namespace bastovin;
using namespace bastovin::bench;
using media::TimeRange;

namespace {

struct Job {
    const char* name;
    double start;
    double seconds;
    int width; // of the output; 0 for a copy
    int height;
    std::function<void(const QString& source, const QString& out)> ours;
    QStringList peer; // ffmpeg's output options
};

QStringList x264(int crf)
{
    return { QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-crf"), QString::number(crf),
        QStringLiteral("-preset"), QStringLiteral("medium"), QStringLiteral("-profile:v"),
        QStringLiteral("high"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p") };
}

QStringList aac(int kbits)
{
    return { QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"),
        QStringLiteral("%1k").arg(kbits), QStringLiteral("-ar"), QStringLiteral("48000"),
        QStringLiteral("-ac"), QStringLiteral("2") };
}

QStringList scaled(int width, int height, bool steady)
{
    QStringList args { QStringLiteral("-vf"),
        QStringLiteral("scale=%1:%2:flags=bicubic").arg(width).arg(height) };
    if (steady)
        args << QStringLiteral("-r") << QStringLiteral("30");
    return args;
}

const QStringList kFastStart { QStringLiteral("-movflags"), QStringLiteral("+faststart") };

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const BenchArguments arguments
        = parseBenchArguments(app.arguments(), "export_bench [--runs N] [--keep DIR]");
    const int runs = arguments.runs;
    const QString folder = arguments.folder;
    const QString source = benchRecording(folder, QStringLiteral("source.mp4"), 1920, 1080, 40);
    if (source.isEmpty())
        return 1;

    auto mp4 = [](ExportPreset preset) {
        return [preset](double start, double seconds) {
            return [=](const QString& from, const QString& out) {
                runExportMP4(from, TimeRange::fromSeconds(start, seconds), preset, out, {});
            };
        };
    };
    auto atHeight = [](int height, bool hevc) {
        return [=](double start, double seconds) {
            return [=](const QString& from, const QString& out) {
                runExportScaled(from, TimeRange::fromSeconds(start, seconds), height, hevc, out, {});
            };
        };
    };
    const QStringList hevc { QStringLiteral("-c:v"), QStringLiteral("libx265"), QStringLiteral("-crf"),
        QStringLiteral("22"), QStringLiteral("-preset"), QStringLiteral("fast"), QStringLiteral("-tag:v"),
        QStringLiteral("hvc1"), QStringLiteral("-x265-params"), QStringLiteral("log-level=error"),
        QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p") };
    const std::vector<Job> jobs {
        { "fast trim 30 s", 5, 30, 0, 0, mp4(ExportPreset::Passthrough)(5, 30),
            QStringList { QStringLiteral("-c"), QStringLiteral("copy") } + kFastStart },
        { "precise trim 10 s", 5, 10, 1920, 1080, mp4(ExportPreset::HighestQuality)(5, 10),
            x264(18) + aac(192) + kFastStart },
        { "1080p 10 s", 5, 10, 1920, 1080, atHeight(1080, false)(5, 10),
            scaled(1920, 1080, true) + x264(18) + aac(192) + kFastStart },
        { "1440p 5 s", 5, 5, 2560, 1440, atHeight(1440, false)(5, 5),
            scaled(2560, 1440, true) + x264(18) + aac(192) + kFastStart },
        { "2160p 5 s", 5, 5, 3840, 2160, atHeight(2160, false)(5, 5),
            scaled(3840, 2160, true) + x264(18) + aac(192) + kFastStart },
        { "2160p HEVC 5 s", 5, 5, 3840, 2160, atHeight(2160, true)(5, 5),
            scaled(3840, 2160, true) + hevc + aac(192) + kFastStart },
        { "small 720p 10 s", 5, 10, 1280, 720, mp4(ExportPreset::Preset1280x720)(5, 10),
            scaled(1280, 720, false) + x264(23) + aac(128) + kFastStart },
    };

    std::printf("export_bench: 1920x1080 30 fps source, best of %d runs each\n", runs);
    std::printf("%-18s %9s %9s %7s %9s %9s %6s %8s %8s\n", "job", "ours s", "peer s", "ratio", "ours MB",
        "peer MB", "size", "ours SSIM", "peer SSIM");
    double slowest = 1e9;
    bool failed = false;
    for (const Job& job : jobs) {
        const QString ours = folder + QStringLiteral("/ours.mp4"),
                      peer = folder + QStringLiteral("/peer.mp4");
        double oursBest = 1e9, peerBest = 1e9;
        for (int run = 0; run < runs; ++run) {
            const auto start = Clock::now();
            try {
                job.ours(source, ours);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s: %s\n", job.name, e.what());
                failed = true;
                break;
            }
            oursBest = std::min(oursBest, secondsSince(start));
            const double peerTime
                = timedFfmpeg(QStringList { QStringLiteral("-seek_timestamp"), QStringLiteral("1"),
                                  QStringLiteral("-ss"), QString::number(job.start), QStringLiteral("-i"),
                                  source, QStringLiteral("-t"), QString::number(job.seconds) }
                    + job.peer + QStringList { peer });
            if (peerTime < 0) {
                failed = true;
                break;
            }
            peerBest = std::min(peerBest, peerTime);
        }
        if (failed)
            break;
        double oursSsim = 0, peerSsim = 0;
        if (job.width > 0) {
            // Each output against the source's own pictures of the range, scaled as the job scales.
            auto score = [&](const QString& out) {
                return filterScore(
                    { QStringLiteral("-i"), out, QStringLiteral("-seek_timestamp"), QStringLiteral("1"),
                        QStringLiteral("-ss"), QString::number(job.start), QStringLiteral("-t"),
                        QString::number(job.seconds), QStringLiteral("-i"), source },
                    QStringLiteral("[1:v]scale=%1:%2:flags=bicubic,setpts=PTS-STARTPTS[ref];"
                                   "[0:v]setpts=PTS-STARTPTS[out];[out][ref]ssim=shortest=1")
                        .arg(job.width)
                        .arg(job.height));
            };
            oursSsim = score(ours);
            peerSsim = score(peer);
        }
        const double ratio = peerBest / oursBest;
        slowest = std::min(slowest, ratio);
        std::printf("%-18s %9.2f %9.2f %7.2f %9.2f %9.2f %5.1f%% %8.4f %8.4f\n", job.name, oursBest, peerBest,
            ratio, megabytes(ours), megabytes(peer), 100.0 * (megabytes(ours) / megabytes(peer) - 1),
            oursSsim, peerSsim);
        std::fflush(stdout);
    }
    if (failed)
        return 1;
    std::printf("ratio ours/peer throughput: %.2f\n", slowest);
    return 0;
}
