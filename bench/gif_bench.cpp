// The GIF export against the ffmpeg command line making the same kind of GIF (a palette of
// its own for every frame, no dithering), on the same 30 s of a 1080p recording at 15 fps,
// 800 pixels wide.
//
//   gif_bench [--runs N] [--keep DIR]
//
// Ours and the peer take turns for N runs each (2 by default) and the faster run of each
// counts. Prints the times, the sizes and the PSNR of each GIF against the source pictures
// it stands for, and the time ffmpeg takes only to decode the range (what neither side can
// go below); the last line is `ratio ours/peer throughput: X.XX`.
#include "MediaBenchSupport.h"
#include "exports/ExportFunctions.h"

#include <QCoreApplication>
#include <algorithm>

using namespace bastovin;
using namespace bastovin::bench;
using media::TimeRange;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const BenchArguments arguments
        = parseBenchArguments(app.arguments(), "gif_bench [--runs N] [--keep DIR]");
    const int runs = arguments.runs;
    const QString folder = arguments.folder;
    const QString source = benchRecording(folder, QStringLiteral("source.mp4"), 1920, 1080, 40);
    if (source.isEmpty())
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
    // What decoding the range alone costs (ffmpeg, no output): the floor for both sides.
    double decodeBest = 1e9;
    for (int run = 0; run < runs; ++run)
        decodeBest = std::min(decodeBest,
            timedFfmpeg({ QStringLiteral("-seek_timestamp"), QStringLiteral("1"), QStringLiteral("-ss"),
                QString::number(start), QStringLiteral("-t"), QString::number(seconds), QStringLiteral("-i"),
                source, QStringLiteral("-an"), QStringLiteral("-f"), QStringLiteral("null"),
                QStringLiteral("-") }));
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
    std::printf("%-14s %9.2f\n", "decoding alone", decodeBest);
    std::printf("PSNR ours - peer: %+.2f dB\n", oursPsnr - peerPsnr);
    std::printf("ratio ours/peer throughput: %.2f\n", peerBest / oursBest);
    return 0;
}
