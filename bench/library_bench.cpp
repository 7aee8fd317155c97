// The library over a folder of 300 recordings (1080p, 10 s, fragmented like the recorder's):
// how soon the list stands (names, sizes, dates: before any file is opened), how long each
// file's details take (duration and thumbnail), against running ffprobe on each file, and
// the memory the thumbnails hold.
//
// Then the page: --page-files recordings (1,000 by default) shown on the Recordings page on the
// test desktop, timed until every row has its details and its thumbnail, against the same
// details loaded by the model alone (no page) just before; and the process's peak resident
// memory.
//
//   library_bench [--files N] [--page-files N] [--runs N] [--keep DIR]
//
// Each run uses a new model (an empty cache); the faster run counts, for ours and the peer.
// The last line is `ratio ours/peer throughput: X.XX` (files a second).
#include "MediaBenchSupport.h"
#include "library/RecordingRow.h"
#include "library/RecordingsView.h"
#include "library/RecordingsViewModel.h"
#include "model/PlayerItem.h"
#include "model/SaveFolder.h"
#include "model/SettingsStore.h"
#include "platform/desktop/PathBookmarks.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <qcoro/qcorotask.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace bastovin;
using namespace bastovin::bench;

namespace {

// Links to one file: the same bytes for every recording, opened each time as a file of its own.
bool fillFolder(const QString& folder, const QString& source, int files)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    for (int i = 0; i < files; ++i) {
        const QString name = folder + QStringLiteral("/Recording %1.mp4").arg(i, 4, 10, QLatin1Char('0'));
        if (::link(QFile::encodeName(source).constData(), QFile::encodeName(name).constData()) != 0)
            return false;
    }
    return true;
}

class NoShell final : public AppShell {
public:
    void setPlayerItem(const PlayerItem&) override { }
    void showMainWindow() override { }
};

double peakResidentMB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

bool complete(const RecordingItem& item)
{
    return item.metadataLoaded && item.thumbnail;
}

// Seconds until a fresh model has every recording's details, without a page.
double detailsAlone(SaveFolder& saveFolder, int files)
{
    RecordingsViewModel library(saveFolder);
    const auto start = Clock::now();
    QCoro::waitFor(library.reload());
    const double seconds = secondsSince(start);
    return library.items().size() == files ? seconds : -1;
}

// Seconds from showing the page over a fresh model until every row shows its details and
// thumbnail; -1 when that did not happen within ten minutes.
double pageComplete(SaveFolder& saveFolder, int files)
{
    RecordingsViewModel library(saveFolder);
    NoShell shell;
    RecordingsView::Services services;
    services.library = &library;
    services.saveFolder = &saveFolder;
    services.shell = &shell;
    services.openUrl = [](const QUrl&) { };
    RecordingsView page(services);
    page.resize(900, 700);
    const auto start = Clock::now();
    page.show();
    QEventLoop loop;
    QTimer check;
    bool done = false;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        const QList<RecordingRow*> rows = page.rows();
        done = rows.size() == files && std::all_of(rows.begin(), rows.end(), [](const RecordingRow* row) {
            return complete(row->item());
        });
        if (done || secondsSince(start) > 600)
            loop.quit();
    });
    check.start(10);
    loop.exec();
    return done ? secondsSince(start) : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const BenchArguments arguments = parseBenchArguments(app.arguments(),
        "library_bench [--files N] [--page-files N] [--runs N] [--keep DIR]",
        { { QStringLiteral("files"), 300 }, { QStringLiteral("page-files"), 1000 } });
    const int files = arguments.numbers.at(QStringLiteral("files")), runs = arguments.runs, peerFiles = 30;
    const int pageFiles = arguments.numbers.at(QStringLiteral("page-files"));
    const QString base = arguments.folder;
    const QString folder = base + QStringLiteral("/Recordings");
    const QString source = benchRecording(base, QStringLiteral("recording.mp4"), 1920, 1080, 10);
    if (source.isEmpty() || !fillFolder(folder, source, files))
        return 1;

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
                    folder + QStringLiteral("/Recording %1.mp4").arg(i, 4, 10, QLatin1Char('0')) });
        peerBest = std::min(peerBest, secondsSince(start) / peerFiles);
    }

    std::printf("library_bench: %d recordings of 1920x1080, 10 s; best of %d runs\n", files, runs);
    std::printf("first list (before any file is opened): %8.1f ms\n", listBest * 1000);
    std::printf("details per file (ours):                %8.1f ms\n", detailsBest * 1000);
    std::printf("ffprobe per file (peer, %d files):      %8.1f ms\n", peerFiles, peerBest * 1000);
    std::printf("second reload (all from the cache):     %8.1f ms\n", cachedBest * 1000);
    std::printf("thumbnails: %.1f MB for %d, %.1f MB for 1000\n", double(thumbnailBytes) / 1e6, files,
        double(thumbnailBytes) / files * 1000 / 1e6);

    // The page, over its own folder.
    const QString pageFolder = base + QStringLiteral("/Page");
    if (!fillFolder(pageFolder, source, pageFiles))
        return 1;
    SettingsStore pageStore(base + QStringLiteral("/page-settings.json"));
    SaveFolder pageSaveFolder(pageStore, bookmarks, pageFolder, base);
    double aloneBest = 1e9, pageBest = 1e9;
    for (int run = 0; run < runs; ++run) {
        const double alone = detailsAlone(pageSaveFolder, pageFiles);
        const double page = pageComplete(pageSaveFolder, pageFiles);
        if (alone < 0 || page < 0) {
            std::fprintf(stderr, "library_bench: the page did not complete its %d rows\n", pageFiles);
            return 1;
        }
        aloneBest = std::min(aloneBest, alone);
        pageBest = std::min(pageBest, page);
    }
    std::printf("page of %d recordings, every row complete:  %8.2f s\n", pageFiles, pageBest);
    std::printf("the same details without the page:        %8.2f s\n", aloneBest);
    std::printf("page / details alone:                     %8.2f\n", pageBest / aloneBest);
    std::printf("peak resident memory:                     %8.0f MB\n", peakResidentMB());
    std::printf("ratio ours/peer throughput: %.2f\n", peerBest / detailsBest);
    return 0;
}
