// The GIF export against the ffmpeg command line making the same kind of GIF (a palette of
// its own for every frame, no dithering), on the same 30 s of a 1080p recording at 15 fps,
// 800 pixels wide.
//
//   gif_bench [--runs N] [--keep DIR]
//
// Ours and the peer take turns for N runs each (2 by default) and the faster run of each
// counts. Prints the times, the sizes and the PSNR of each GIF against the source pictures
// it stands for; the last line is `ratio ours/peer throughput: X.XX`.
#include "MediaBenchSupport.h"
#include "common/MediaFixtures.h"
#include "library/ExportFunctions.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>

using namespace bastovin;
using namespace bastovin::bench;
using media::TimeRange;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int runs = 2;
    QString keep;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--keep") && i + 1 < args.size())
            keep = args[++i];
        else {
            std::fprintf(stderr, "usage: gif_bench [--runs N] [--keep DIR]\n");
            return 2;
        }
    }
    QTemporaryDir temporary;
    const QString folder = keep.isEmpty() ? temporary.path() : keep;
    QDir().mkpath(folder);
    test::SourceSpec spec;
    spec.width = 1920;
    spec.height = 1080;
    spec.seconds = 40;
    const QString source = folder + QStringLiteral("/source.mp4");
    if (!QFileInfo::exists(source) && test::makeSource(source, spec).isEmpty())
        return 1;

    const double start = 5, seconds = 30;
    const QString ours = folder + QStringLiteral("/ours.gif"), peer = folder + QStringLiteral("/peer.gif");
    double oursBest = 1e9, peerBest = 1e9;
    for (int run = 0; run < runs; ++run) {
        const auto begin = Clock::now();
        try {
            runExportGIF(source, TimeRange::fromSeconds(start, seconds), 15, 800, ours, {});
        } catch (const std::exception& e) {
            std::fprintf(stderr, "ours: %s\n", e.what());
            return 1;
        }
        oursBest = std::min(oursBest, secondsSince(begin));
        const double peerTime = timedFfmpeg({ QStringLiteral("-seek_timestamp"), QStringLiteral("1"),
            QStringLiteral("-ss"), QString::number(start), QStringLiteral("-t"), QString::number(seconds),
            QStringLiteral("-i"), source, QStringLiteral("-vf"),
            QStringLiteral(
                "fps=15,scale=800:450:flags=bicubic,split[a][b];[a]palettegen=stats_mode=single[p];"
                "[b][p]paletteuse=new=1:dither=none"),
            peer });
        if (peerTime < 0)
            return 1;
        peerBest = std::min(peerBest, peerTime);
    }
    // Frame by frame against the source's pictures at the same times, both in RGB.
    auto psnr = [&](const QString& gif) {
        return filterScore({ QStringLiteral("-i"), gif, QStringLiteral("-seek_timestamp"),
                               QStringLiteral("1"), QStringLiteral("-ss"), QString::number(start),
                               QStringLiteral("-t"), QString::number(seconds), QStringLiteral("-i"), source },
            QStringLiteral("[0:v]format=rgb24,setpts=N/(15*TB)[gif];"
                           "[1:v]fps=15,scale=800:450:flags=bicubic,format=rgb24,setpts=N/(15*TB)[ref];"
                           "[gif][ref]psnr=shortest=1"));
    };
    const double oursPsnr = psnr(ours), peerPsnr = psnr(peer);
    std::printf(
        "gif_bench: 30 s of a 1920x1080 30 fps recording at 15 fps, 800x450, best of %d runs each\n", runs);
    std::printf("%-14s %9s %9s %10s\n", "", "time s", "size MB", "PSNR dB");
    std::printf("%-14s %9.2f %9.2f %10.2f\n", "ours", oursBest, megabytes(ours), oursPsnr);
    std::printf("%-14s %9.2f %9.2f %10.2f\n", "peer (ffmpeg)", peerBest, megabytes(peer), peerPsnr);
    std::printf("PSNR ours - peer: %+.2f dB\n", oursPsnr - peerPsnr);
    std::printf("ratio ours/peer throughput: %.2f\n", peerBest / oursBest);
    return 0;
}
