// The library over a folder of 300 recordings (1080p, 10 s, fragmented like the recorder's):
// how soon the list stands (names, sizes, dates: before any file is opened), how long each
// file's details take (duration and thumbnail), against running ffprobe on each file, and
// the memory the thumbnails hold.
//
//   library_bench [--files N] [--runs N] [--keep DIR]
//
// Each run uses a new model (an empty cache); the faster run counts, for ours and the peer.
// The last line is `ratio ours/peer throughput: X.XX` (files a second).
#include "MediaBenchSupport.h"
#include "library/RecordingsViewModel.h"
#include "model/SaveFolder.h"
#include "model/SettingsStore.h"
#include "platform/desktop/PathBookmarks.h"

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <qcoro/qcorotask.h>
#include <unistd.h>

using namespace bastovin;
using namespace bastovin::bench;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const BenchArguments arguments = parseBenchArguments(app.arguments(),
        "library_bench [--files N] [--runs N] [--keep DIR]", { { QStringLiteral("files"), 300 } });
    const int files = arguments.numbers.at(QStringLiteral("files")), runs = arguments.runs, peerFiles = 30;
    const QString base = arguments.folder;
    const QString folder = base + QStringLiteral("/Recordings");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString source = benchRecording(base, QStringLiteral("recording.mp4"), 1920, 1080, 10);
    if (source.isEmpty())
        return 1;
    // Links to one file: the same bytes for every recording, opened each time as a file of its own.
    for (int i = 0; i < files; ++i) {
        const QString name = folder + QStringLiteral("/Recording %1.mp4").arg(i, 3, 10, QLatin1Char('0'));
        if (::link(QFile::encodeName(source).constData(), QFile::encodeName(name).constData()) != 0)
            return 1;
    }

    SettingsStore store(base + QStringLiteral("/settings.json"));
    PathBookmarks bookmarks;
    SaveFolder saveFolder(store, bookmarks, folder, base);

    double listBest = 1e9, detailsBest = 1e9, cachedBest = 1e9;
    qint64 thumbnailBytes = 0;
    for (int run = 0; run < runs; ++run) {
        RecordingsViewModel library(saveFolder);
        Clock::time_point listed;
        QObject::connect(&library, &RecordingsViewModel::itemsChanged, &library, [&] {
            if (listed == Clock::time_point())
                listed = Clock::now();
        });
        const auto start = Clock::now();
        QCoro::waitFor(library.reload());
        const double total = secondsSince(start);
        if (library.items().size() != files) {
            std::fprintf(stderr, "listed %d of %d\n", int(library.items().size()), files);
            return 1;
        }
        const double list = std::chrono::duration<double>(listed - start).count();
        listBest = std::min(listBest, list);
        detailsBest = std::min(detailsBest, (total - list) / files);
        thumbnailBytes = 0;
        for (const auto& item : library.items())
            thumbnailBytes += item.thumbnail ? item.thumbnail->sizeInBytes() : 0;
        const auto again = Clock::now();
        QCoro::waitFor(library.reload());
        cachedBest = std::min(cachedBest, secondsSince(again));
    }

    double peerBest = 1e9;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        for (int i = 0; i < peerFiles; ++i)
            runProgram(QStringLiteral("ffprobe"),
                { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_format"),
                    QStringLiteral("-show_streams"),
                    folder + QStringLiteral("/Recording %1.mp4").arg(i, 3, 10, QLatin1Char('0')) });
        peerBest = std::min(peerBest, secondsSince(start) / peerFiles);
    }

    std::printf("library_bench: %d recordings of 1920x1080, 10 s; best of %d runs\n", files, runs);
    std::printf("first list (before any file is opened): %8.1f ms\n", listBest * 1000);
    std::printf("details per file (ours):                %8.1f ms\n", detailsBest * 1000);
    std::printf("ffprobe per file (peer, %d files):      %8.1f ms\n", peerFiles, peerBest * 1000);
    std::printf("second reload (all from the cache):     %8.1f ms\n", cachedBest * 1000);
    std::printf("thumbnails: %.1f MB for %d, %.1f MB for 1000\n", double(thumbnailBytes) / 1e6, files,
        double(thumbnailBytes) / files * 1000 / 1e6);
    std::printf("ratio ours/peer throughput: %.2f\n", peerBest / detailsBest);
    return 0;
}
