// Takes the pictures of the window list the way the recorder's window list takes them (six at a
// time, 520 pixels wide) for 36 fixture windows on the test desktop, most of them partly covered
// by their neighbours, and prints the milliseconds each picture took from the start of its batch.
// Beside it, the same windows read one by one at full size (the snapshot path), measured in the
// same run. Each picture is checked to show its own window's colour.
//
//   thumbnail_bench [--cores N] [--rounds N]
//
// The last line is `total N ms for 36 thumbnails` (the first round: the one a user waits for
// when the list opens).
#include "engine/CaptureService.h"

#include "BenchProcess.h"
#include "common/AwaitTask.h"
#include "common/Fixtures.h"
#include "platform/Processors.h"

#include <QColor>
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

using namespace bastovin;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWindows = 36;
constexpr int kAtOnce = 6; // as the window list takes them
constexpr double kWidth = 520;

struct Options {
    int cores = 0;
    int rounds = 2;
};

[[noreturn]] void usage(const char* problem)
{
    std::fprintf(stderr, "thumbnail_bench: %s\nusage: thumbnail_bench [--cores N] [--rounds N]\n", problem);
    std::exit(2);
}

Options parse(const QStringList& args)
{
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        bool ok = i + 1 < args.size();
        const int value = ok ? args[i + 1].toInt(&ok) : 0;
        if (!ok || value < 1)
            usage("every option takes a number of at least 1");
        if (args[i] == QLatin1String("--cores"))
            o.cores = value;
        else if (args[i] == QLatin1String("--rounds"))
            o.rounds = value;
        else
            usage("unknown option");
        ++i;
    }
    return o;
}

QRgb colourOf(int i)
{
    return QColor::fromHsv((i * 360 / kWindows) % 360, 200, 220).rgb() & 0xffffff;
}

struct Taken {
    double ms = -1; // from the start of its batch; -1 when it failed
    bool right = false; // shows the window's own colour
};

QCoro::Task<> takeOne(CaptureHandle window, QRgb colour, Clock::time_point batchStart, Taken* into)
{
    try {
        const QImage picture = co_await CaptureService::thumbnail(window, kWidth);
        into->ms = std::chrono::duration<double, std::milli>(Clock::now() - batchStart).count();
        const QRgb middle = picture.pixel(picture.width() / 2, picture.height() / 2) & 0xffffff;
        into->right = std::abs(qRed(middle) - qRed(colour)) < 8 && std::abs(qGreen(middle) - qGreen(colour)) < 8
            && std::abs(qBlue(middle) - qBlue(colour)) < 8;
    } catch (const std::exception&) {
        into->ms = -1;
    }
}

// Batches one after the other; within a batch every picture is asked for at once.
QCoro::Task<> takeAll(std::vector<CaptureHandle> windows, std::vector<QRgb> colours, std::vector<Taken>* taken)
{
    for (std::size_t first = 0; first < windows.size(); first += kAtOnce) {
        const std::size_t end = std::min(windows.size(), first + kAtOnce);
        const Clock::time_point start = Clock::now();
        std::vector<QCoro::Task<>> batch;
        for (std::size_t i = first; i < end; ++i)
            batch.push_back(takeOne(windows[i], colours[i], start, &(*taken)[i]));
        for (QCoro::Task<>& child : batch)
            co_await std::move(child);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const Options o = parse(bench::commandLine(argc, argv));
    bench::prepareProcess(o.cores);
    QGuiApplication app(argc, argv);

    // A desktop of overlapping windows: nine columns of four, each window half covered by its
    // right-hand neighbour and a little by the one below.
    const QString prefix = QStringLiteral("thumbnail_bench %1 ").arg(QCoreApplication::applicationPid());
    std::vector<std::unique_ptr<test::FixtureWindow>> fixtures;
    std::vector<QRgb> colours;
    for (int i = 0; i < kWindows; ++i) {
        colours.push_back(colourOf(i));
        fixtures.push_back(std::make_unique<test::FixtureWindow>(QStringList {
            QStringLiteral("--title"), prefix + QString::number(i), QStringLiteral("--size"),
            QStringLiteral("400x300"), QStringLiteral("--pos"),
            QStringLiteral("%1,%2").arg(20 + (i % 9) * 190).arg(20 + (i / 9) * 250), QStringLiteral("--color"),
            QStringLiteral("%1").arg(colours.back(), 6, 16, QLatin1Char('0')) }));
    }
    std::vector<CaptureHandle> windows(kWindows);
    int found = 0;
    for (const CaptureWindow& w : CaptureService::listWindowsNow()) {
        if (!w.title.startsWith(prefix))
            continue;
        const int i = w.title.mid(prefix.size()).toInt();
        windows[i] = w.scWindow;
        ++found;
    }
    if (found != kWindows) {
        std::fprintf(stderr, "thumbnail_bench: %d of %d fixture windows listed\n", found, kWindows);
        return 1;
    }
    std::printf("thumbnail_bench: %d windows of 400x300, %d at once, %g pixels wide, %d cores\n", kWindows,
        kAtOnce, kWidth, usableProcessors());

    // The peer: the same windows read one after the other at full size, as a snapshot is.
    const Clock::time_point peerStart = Clock::now();
    int peerRead = 0;
    for (const CaptureHandle& w : windows) {
        try {
            peerRead += !CaptureService::snapshotNow(w).image.isNull();
        } catch (const std::exception&) {
        }
    }
    const double peerMs = std::chrono::duration<double, std::milli>(Clock::now() - peerStart).count();

    double firstTotal = 0;
    for (int round = 0; round < o.rounds; ++round) {
        std::vector<Taken> taken(kWindows);
        const Clock::time_point start = Clock::now();
        test::await(takeAll(windows, colours, &taken));
        const double total = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (round == 0)
            firstTotal = total;
        int failed = 0, wrong = 0;
        double slowest = 0;
        std::printf("round %d, ms per thumbnail from the start of its batch:", round + 1);
        for (int i = 0; i < kWindows; ++i) {
            std::printf("%s%.0f", i % 12 == 0 ? "\n  " : " ", taken[i].ms);
            failed += taken[i].ms < 0;
            wrong += taken[i].ms >= 0 && !taken[i].right;
            slowest = std::max(slowest, taken[i].ms);
        }
        std::printf("\nround %d: %.0f ms in all, %.1f ms a thumbnail, slowest %.0f ms; %d failed, %d with another "
                    "window's pixels\n",
            round + 1, total, total / kWindows, slowest, failed, wrong);
    }
    std::printf("peer, full-size pictures one by one: %.0f ms for %d (%.1f ms each); thumbnails took %.2fx its time\n",
        peerMs, peerRead, peerMs / std::max(1, peerRead), firstTotal / std::max(1.0, peerMs));
    std::printf("total %.0f ms for %d thumbnails\n", firstTotal, kWindows);
    std::fflush(stdout);
    return 0;
}
