#include "library/RecordingsViewModel.h"

#include "common/FifoRescue.h"
#include "common/FolderCalls.h"
#include "common/HeldPool.h"
#include "common/Fixtures.h"
#include "common/MediaFixtures.h"
#include "common/MediaProbe.h"
#include "common/Watchdog.h"
#include "model/SaveFolder.h"
#include "model/SettingsStore.h"
#include "platform/desktop/PathBookmarks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace bastovin;
using namespace bastovin::test;

namespace {

// Details handed out when the test says so, each load noted.
struct DelayedLoader {
    QStringList asked;
    QList<std::shared_ptr<QPromise<RecordingDetails>>> pending;

    QFuture<RecordingDetails> load(const QString& path)
    {
        asked.append(QFileInfo(path).fileName());
        auto promise = std::make_shared<QPromise<RecordingDetails>>();
        promise->start();
        pending.append(promise);
        return promise->future();
    }
    // Hands out the oldest waiting load.
    void answer(std::optional<double> duration)
    {
        auto promise = pending.takeFirst();
        promise->addResult(RecordingDetails { QImage(4, 4, QImage::Format_RGB32), duration, false, -1, {} });
        promise->finish();
    }
};

// Details known at once, each load counted; a file named "bad…" has none.
struct CountingLoader {
    QStringList asked;
    QFuture<RecordingDetails> load(const QString& path)
    {
        const QString name = QFileInfo(path).fileName();
        asked.append(name);
        RecordingDetails details;
        if (!name.startsWith(QLatin1String("bad"))) {
            details.duration = 12.5;
            details.thumbnail = QImage(8, 8, QImage::Format_RGB32);
        }
        return QtFuture::makeReadyFuture(details);
    }
};

// For the calling thread, while it lives: without the powers that let root read any folder
// (they come back afterwards). Nothing for any other user.
class WithoutReadingEverything {
public:
    WithoutReadingEverything()
    {
        if (::geteuid() != 0)
            return;
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        if (::syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct reduced[2] = { saved_[0], saved_[1] };
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        dropped_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~WithoutReadingEverything()
    {
        if (dropped_)
            ::syscall(SYS_capset, &header_, saved_);
    }
    WithoutReadingEverything(const WithoutReadingEverything&) = delete;
    WithoutReadingEverything& operator=(const WithoutReadingEverything&) = delete;

private:
    __user_cap_header_struct header_ {};
    __user_cap_data_struct saved_[2] {};
    bool dropped_ = false;
};

class RecordingsViewModelTest : public ::testing::Test {
protected:
    QString folder() const { return dir.filePath(QStringLiteral("home/Videos/Bastovin")); }
    QString file(const QString& name) const { return folder() + u'/' + name; }

    void SetUp() override { ASSERT_TRUE(QDir().mkpath(folder())); }

    void touch(const QString& name, const QByteArray& contents = "not a video")
    {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contents);
    }
    void setModified(const QString& name, const QDateTime& when)
    {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    static QStringList names(const QList<RecordingItem>& items)
    {
        QStringList list;
        for (const auto& item : items)
            list.append(QFileInfo(item.url).fileName());
        return list;
    }

    // A model over the folder, with creation dates from `created` (none for a file not in it).
    std::unique_ptr<RecordingsViewModel> model(RecordingsViewModel::Environment environment = {})
    {
        if (!environment.creationDate)
            environment.creationDate = [this](const QFileInfo& f) -> std::optional<QDateTime> {
                return created.contains(f.fileName()) ? std::optional(created.value(f.fileName()))
                                                      : std::nullopt;
            };
        if (!environment.beep)
            environment.beep = [this] { ++beeps; };
        if (!environment.diskSpace)
            environment.diskSpace = [](const QString&) {
                return std::optional(DiskSpace { 1000, 600, 500 });
            };
        // A folder that answers is waited for as long as a loaded machine needs.
        if (environment.folderAnswerLimit == kFolderAnswerLimit)
            environment.folderAnswerLimit = std::chrono::minutes(1);
        return std::make_unique<RecordingsViewModel>(saveFolder, environment);
    }

    template <typename Loader> std::unique_ptr<RecordingsViewModel> modelLoadingWith(Loader& loader)
    {
        RecordingsViewModel::Environment environment;
        environment.loadDetails = [&loader](const QString& path) { return loader.load(path); };
        return model(environment);
    }

    QTemporaryDir dir;
    SettingsStore store { dir.filePath(QStringLiteral("settings.json")) };
    NotingBookmarks bookmarks;
    SaveFolder saveFolder { store, bookmarks, folder(), dir.filePath(QStringLiteral("home")) };
    QHash<QString, QDateTime> created;
    int beeps = 0;
    const QDateTime base = QDateTime::fromSecsSinceEpoch(1'700'000'000);
};

} // namespace

// Only mp4, mov and m4v files (any case) directly in the folder, hidden ones and folders named
// like a video left out.
TEST_F(RecordingsViewModelTest, ListsTheVideosOfTheFolderNewestFirst)
{
    for (const char* name : { "a.MP4", "b.mov", "c.m4v", "d.avi", ".e.mp4", "f.mp4.txt" })
        touch(QString::fromUtf8(name));
    ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("x.mp4"))));
    ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("sub"))));
    touch(QStringLiteral("sub/deep.mp4"));
    created = { { QStringLiteral("a.MP4"), base.addSecs(1) }, { QStringLiteral("b.mov"), base.addSecs(4) },
        { QStringLiteral("c.m4v"), base.addSecs(3) }, { QStringLiteral("x.mp4"), base.addSecs(2) } };

    auto library = model();
    await(library->reload());
    EXPECT_EQ(names(library->items()),
        (QStringList { QStringLiteral("b.mov"), QStringLiteral("c.m4v"), QStringLiteral("a.MP4") }));
    EXPECT_FALSE(library->isLoading());
    for (const auto& item : library->items()) {
        EXPECT_TRUE(item.metadataLoaded);
        EXPECT_FALSE(item.duration);
        EXPECT_FALSE(item.thumbnail);
    }
    EXPECT_EQ(library->items()[0].size, 11);
    EXPECT_EQ(library->items()[0].date, base.addSecs(4));
    EXPECT_EQ(library->totalBytes(), 33);
    EXPECT_EQ(library->disk(), (DiskSpace { 1000, 600, 500 }));
    EXPECT_EQ(library->folderError(), QString());
}

TEST_F(RecordingsViewModelTest, DatesFallBackAndEqualDatesKeepTheNameOrder)
{
    for (const char* name : { "m.mp4", "n.mp4", "o.mp4", "p.mp4" })
        touch(QString::fromUtf8(name));
    created = { { QStringLiteral("m.mp4"), base }, { QStringLiteral("n.mp4"), base.addSecs(10) },
        { QStringLiteral("p.mp4"), base } };
    // No creation date: the modification date stands in.
    setModified(QStringLiteral("o.mp4"), base.addSecs(5));
    auto library = model();
    await(library->reload());
    EXPECT_EQ(names(library->items()),
        (QStringList { QStringLiteral("n.mp4"), QStringLiteral("o.mp4"), QStringLiteral("m.mp4"),
            QStringLiteral("p.mp4") }));
    EXPECT_EQ(library->items()[1].date, base.addSecs(5));
}

// Details are loaded once per modification date; a file that cannot be read is not tried
// again until it changes.
TEST_F(RecordingsViewModelTest, DetailsComeFromTheCacheUntilTheFileChanges)
{
    for (const char* name : { "one.mp4", "two.mp4", "bad.mp4" })
        touch(QString::fromUtf8(name));
    CountingLoader loader;
    auto library = modelLoadingWith(loader);

    await(library->reload());
    EXPECT_EQ(loader.asked.size(), 3);
    QSignalSpy changes(library.get(), &RecordingsViewModel::itemsChanged);
    await(library->reload());
    EXPECT_EQ(loader.asked.size(), 3);
    EXPECT_EQ(changes.count(), 0); // nothing new, nothing announced
    for (const auto& item : library->items()) {
        EXPECT_TRUE(item.metadataLoaded);
        EXPECT_EQ(
            item.duration.has_value(), !QFileInfo(item.url).fileName().startsWith(QLatin1String("bad")));
    }

    setModified(QStringLiteral("two.mp4"), base);
    await(library->reload());
    EXPECT_EQ(loader.asked.mid(3), QStringList { QStringLiteral("two.mp4") });
}

// A first load tells the list once and then each recording as its details come, by its place:
// N recordings cost N small updates, never N copies of the whole list.
TEST_F(RecordingsViewModelTest, DetailsArePublishedOneItemAtATime)
{
    for (int i = 0; i < 5; ++i)
        touch(QStringLiteral("r%1.mp4").arg(i));
    CountingLoader loader;
    auto library = modelLoadingWith(loader);
    QSignalSpy lists(library.get(), &RecordingsViewModel::itemsChanged);
    QStringList told;
    QObject::connect(library.get(), &RecordingsViewModel::itemChanged, [&](int index) {
        const RecordingItem& item = library->items().at(index);
        EXPECT_TRUE(item.metadataLoaded);
        told.append(QFileInfo(item.url).fileName());
    });
    await(library->reload());
    EXPECT_EQ(lists.count(), 1);
    EXPECT_EQ(told, names(library->items())) << "each once, in list order";
}

// A recording stops showing when its file is being written: given as a path through a link,
// it is still the same file. Its size counts towards the total while it grows.
TEST_F(RecordingsViewModelTest, TheFileBeingRecordedIsLeftOutButCounted)
{
    touch(QStringLiteral("done.mp4"));
    touch(QStringLiteral("Recording now.mp4"), QByteArray(100, 'x'));
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(folder(), link));
    CountingLoader loader;
    auto library = modelLoadingWith(loader);
    std::optional<QString> active = link + QStringLiteral("/Recording now.mp4");
    library->activeURL = [&] { return active; };

    await(library->reload());
    EXPECT_EQ(names(library->items()), QStringList { QStringLiteral("done.mp4") });
    EXPECT_EQ(loader.asked, QStringList { QStringLiteral("done.mp4") });
    EXPECT_EQ(library->inProgressBytes(), 100);
    EXPECT_EQ(library->totalBytes(), 111);

    touch(QStringLiteral("Recording now.mp4"), QByteArray(250, 'x'));
    await(library->refreshStorage());
    EXPECT_EQ(library->inProgressBytes(), 250);
    EXPECT_EQ(library->totalBytes(), 261);

    active.reset();
    await(library->refreshStorage());
    EXPECT_EQ(library->inProgressBytes(), 0);
    await(library->reload());
    EXPECT_EQ(library->items().size(), 2);

    // A file being written that does not exist yet is still recognised through the link.
    active = link + QStringLiteral("/not yet.mp4");
    touch(QStringLiteral("not yet.mp4"));
    await(library->reload());
    EXPECT_FALSE(names(library->items()).contains(QStringLiteral("not yet.mp4")));
}

TEST_F(RecordingsViewModelTest, MovesToTheTrashAllButTheFileBeingRecorded)
{
    // A data folder that does not exist yet is made, and the trash goes there, never into the
    // current directory.
    const QString trash = dir.filePath(QStringLiteral("data"));
    ScopedEnvironment data("XDG_DATA_HOME", QFile::encodeName(trash));
    const QString current = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    auto back = qScopeGuard([&] { QDir::setCurrent(current); });
    for (const char* name : { "keep.mp4", "old.mp4", "older.mp4", "live.mp4" })
        touch(QString::fromUtf8(name));
    CountingLoader loader;
    auto library = modelLoadingWith(loader);
    await(library->reload());
    ASSERT_EQ(library->items().size(), 4);

    QList<RecordingItem> chosen;
    for (const auto& item : library->items())
        if (QFileInfo(item.url).fileName() != QLatin1String("keep.mp4"))
            chosen.append(item);
    const QString live = file(QStringLiteral("live.mp4"));
    library->activeURL = [&] { return std::optional(live); };
    QSignalSpy changes(library.get(), &RecordingsViewModel::itemsChanged);
    await(library->moveToTrash(chosen));
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(changes.count(), 1);
    QStringList left = names(library->items());
    left.sort();
    EXPECT_EQ(left, (QStringList { QStringLiteral("keep.mp4"), QStringLiteral("live.mp4") }));
    for (const char* name : { "old.mp4", "older.mp4" }) {
        EXPECT_FALSE(QFileInfo::exists(file(QString::fromUtf8(name))));
        EXPECT_TRUE(QFileInfo::exists(trash + QStringLiteral("/Trash/files/") + QString::fromUtf8(name)));
        EXPECT_TRUE(QFileInfo::exists(
            trash + QStringLiteral("/Trash/info/") + QString::fromUtf8(name) + QStringLiteral(".trashinfo")));
    }
    EXPECT_TRUE(QFileInfo::exists(live));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("files"))));
    EXPECT_EQ(library->inProgressBytes(), 11);

    // A file gone from under the list cannot be trashed: one beep, and it stays listed.
    library->activeURL = [] { return std::optional<QString>(); };
    QFile::remove(file(QStringLiteral("keep.mp4")));
    for (const auto& item : library->items())
        if (item.url == file(QStringLiteral("keep.mp4")))
            await(library->moveToTrash({ item }));
    EXPECT_EQ(beeps, 2);
    EXPECT_TRUE(names(library->items()).contains(QStringLiteral("keep.mp4")));

    // A trashed file that comes back is loaded afresh, not taken from the cache.
    const int loads = int(loader.asked.size());
    touch(QStringLiteral("old.mp4"));
    await(library->reload());
    EXPECT_EQ(loader.asked.mid(loads), QStringList { QStringLiteral("old.mp4") });
}

// A network folder can stop answering, and every call into it would then hold the thread that
// made it: resolving the folder, listing it, its storage figures, the size of the file being
// recorded and moving to the trash all reach the disk off the main thread.
TEST_F(RecordingsViewModelTest, TheFolderIsReachedOnlyOffTheMainThread)
{
    for (const char* name : { "keep.mp4", "old.mp4", "live.mp4" })
        touch(QString::fromUtf8(name));
    ASSERT_TRUE(saveFolder.set(folder()));
    bookmarks.threads.clear();
    ThreadLog threads;
    QStringList trashed;
    std::mutex trashedMutex;
    RecordingsViewModel::Environment environment;
    CountingLoader loader;
    environment.loadDetails = [&](const QString& path) { return loader.load(path); };
    environment.diskSpace = [&](const QString&) {
        threads.note();
        return std::optional(DiskSpace { 1000, 600, 500 });
    };
    environment.fileSize = [&](const QString& path) -> std::optional<qint64> {
        threads.note();
        return QFileInfo(path).size();
    };
    environment.creationDate = [&](const QFileInfo&) -> std::optional<QDateTime> {
        threads.note();
        return std::nullopt;
    };
    environment.moveToTrash = [&](const QString& path) {
        threads.note();
        std::lock_guard lock(trashedMutex);
        trashed.append(QFileInfo(path).fileName());
        return true;
    };
    auto library = model(environment);
    const QString live = file(QStringLiteral("live.mp4"));
    library->activeURL = [&] { return std::optional(live); };

    await(library->reload());
    ASSERT_EQ(names(library->items()).size(), 2);
    EXPECT_EQ(library->inProgressBytes(), 11);
    await(library->refreshStorage());
    QList<RecordingItem> old;
    for (const RecordingItem& item : library->items())
        if (item.url == file(QStringLiteral("old.mp4")))
            old.append(item);
    RecordingItem recorded;
    recorded.url = live;
    old.append(recorded);
    await(library->moveToTrash(old));
    EXPECT_EQ(trashed, QStringList { QStringLiteral("old.mp4") }) << "never the file being recorded";
    EXPECT_EQ(names(library->items()), QStringList { QStringLiteral("keep.mp4") });

    EXPECT_GE(bookmarks.threads.count(), 3u) << "the reload's resolve and each storage refresh's";
    EXPECT_EQ(bookmarks.threads.onMainThread(), 0u);
    EXPECT_GE(threads.count(), 2u + 2u + 3u + 1u);
    EXPECT_EQ(threads.onMainThread(), 0u);
}

// A folder that does not answer within the limit shows as unavailable, and the window keeps its
// events meanwhile: no volume figures (and no second call while the first still hangs), a
// reload that shows why, and a move to the trash that keeps the files listed with a beep.
TEST_F(RecordingsViewModelTest, AFolderThatDoesNotAnswerShowsAsUnavailable)
{
    touch(QStringLiteral("a.mp4"));
    ASSERT_TRUE(saveFolder.set(folder()));
    FolderHold hold;
    std::atomic<int> diskCalls = 0;
    std::atomic<int> trashCalls = 0;
    RecordingsViewModel::Environment environment;
    CountingLoader loader;
    environment.loadDetails = [&](const QString& path) { return loader.load(path); };
    environment.diskSpace = [&](const QString&) {
        ++diskCalls;
        hold.pass();
        return std::optional(DiskSpace { 1000, 600, 500 });
    };
    environment.moveToTrash = [&](const QString&) {
        ++trashCalls;
        hold.pass();
        return true;
    };
    auto library = model(environment);
    await(library->reload());
    ASSERT_EQ(library->items().size(), 1);
    ASSERT_TRUE(library->disk());
    const auto release = qScopeGuard([&] {
        hold.release();
        bookmarks.hold.release();
        folderPool()->waitForDone();
    });
    RecordingsViewModel::Environment held = environment;
    held.folderAnswerLimit = std::chrono::milliseconds(200);
    library = model(held);
    await(library->reload());
    ASSERT_EQ(library->items().size(), 1);

    hold.hold();
    // A call that waited on the main thread would never let it come back: the test fails.
    Watchdog watchdog(std::chrono::seconds(120));
    watchdog.expect("the event loop answers while the folder does not");
    auto refreshing = library->refreshStorage();
    ASSERT_TRUE(waitUntil([&] { return diskCalls == 3; }));
    bool answered = false;
    QTimer::singleShot(0, [&] { answered = true; });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    watchdog.met();
    await(std::move(refreshing));
    EXPECT_FALSE(library->disk());
    await(library->refreshStorage());
    EXPECT_EQ(diskCalls, 3) << "no second call while the first hangs";

    const int beepsBefore = beeps;
    await(library->moveToTrash(library->items()));
    EXPECT_EQ(trashCalls, 1);
    EXPECT_EQ(beeps, beepsBefore + 1);
    EXPECT_EQ(library->items().size(), 1);

    bookmarks.hold.hold();
    await(library->reload());
    EXPECT_TRUE(library->items().isEmpty());
    EXPECT_FALSE(library->isLoading());
    EXPECT_EQ(library->folderError(),
        QStringLiteral("The folder ~/Videos/Bastovin didn't answer within a few seconds (a network folder or a disk "
                       "that stopped responding)."));
}

// Two reloads at once: each publishes its own list and merges its details into what the
// list holds then; the first to end clears the loading flag.
TEST_F(RecordingsViewModelTest, OverlappingReloadsBothFinish)
{
    touch(QStringLiteral("a.mp4"));
    created = { { QStringLiteral("a.mp4"), base } };
    DelayedLoader loader;
    auto library = modelLoadingWith(loader);

    auto first = library->reload();
    EXPECT_TRUE(library->isLoading());
    // The folder is listed off the main thread: the first run has listed it once it asks for a.mp4.
    ASSERT_TRUE(waitUntil([&] { return loader.asked.size() == 1; }));
    touch(QStringLiteral("b.mp4"));
    created.insert(QStringLiteral("b.mp4"), base.addSecs(1));
    auto second = library->reload();
    ASSERT_TRUE(waitUntil([&] { return loader.asked.size() == 2; }));
    ASSERT_EQ(loader.asked, (QStringList { QStringLiteral("a.mp4"), QStringLiteral("b.mp4") }));

    loader.answer(3.0); // the first run's a.mp4
    await(std::move(first));
    EXPECT_FALSE(library->isLoading());
    EXPECT_EQ(library->items()[1].duration, 3.0);
    EXPECT_FALSE(library->items()[0].metadataLoaded);

    loader.answer(4.0); // the second run's b.mp4; its a.mp4 comes from the cache by then? No: it
    // was listed before the first run stored it, so it is loaded again.
    ASSERT_TRUE(waitUntil([&] { return !loader.pending.isEmpty(); }));
    loader.answer(3.5);
    await(std::move(second));
    EXPECT_EQ(names(library->items()), (QStringList { QStringLiteral("b.mp4"), QStringLiteral("a.mp4") }));
    EXPECT_EQ(library->items()[0].duration, 4.0);
    EXPECT_EQ(library->items()[1].duration, 3.5);
    EXPECT_FALSE(library->isLoading());
}

// A save folder that cannot be made is an error the page shows, not an empty library.
TEST_F(RecordingsViewModelTest, AnUnusableSaveFolderIsAnErrorToShow)
{
    touch(QStringLiteral("a.mp4"));
    auto library = model();
    await(library->reload());
    ASSERT_EQ(library->items().size(), 1);
    const auto disk = library->disk();

    // The save folder's parent becomes a file.
    QDir(dir.filePath(QStringLiteral("home/Videos"))).removeRecursively();
    QFile blocker(dir.filePath(QStringLiteral("home/Videos")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QSignalSpy errors(library.get(), &RecordingsViewModel::folderErrorChanged);
    await(library->reload());
    EXPECT_TRUE(library->items().isEmpty());
    EXPECT_FALSE(library->isLoading());
    EXPECT_EQ(errors.count(), 1);
    EXPECT_TRUE(
        library->folderError().startsWith(QLatin1String("Couldn't create the folder ~/Videos/Bastovin:")))
        << library->folderError().toStdString();
    EXPECT_EQ(library->disk(), disk); // the volume's figures stay as they were

    QFile::remove(blocker.fileName());
    await(library->reload());
    EXPECT_EQ(library->folderError(), QString());
}

// Listing only reads. Copies cut short (in the first fragment, in a later one), a link to a cut
// copy outside the folder and a FIFO: the files keep every byte (and the link stays a link),
// each cut copy lists with what its data holds and is marked incomplete, and the FIFO is not
// listed, nor does anything wait on it. (Should an open wait after all, the test opens the
// FIFO's other end after a while, so that it fails instead of hanging.)
TEST_F(RecordingsViewModelTest, ListingNeverWritesAndNeverWaits)
{
    const QString own = writeOwnRecording(dir.filePath(QStringLiteral("own.mp4")), 12);
    ASSERT_FALSE(own.isEmpty());
    const QString first = cutInFragment(own, file(QStringLiteral("cut first.mp4")), 1, 3000);
    const QString later = cutInFragment(own, file(QStringLiteral("cut later.mp4")), 2, 3000);
    const QString outside = cutInFragment(own, dir.filePath(QStringLiteral("outside.mp4")), 2, 3000);
    ASSERT_FALSE(first.isEmpty() || later.isEmpty() || outside.isEmpty());
    const QString link = file(QStringLiteral("link.mp4"));
    ASSERT_TRUE(QFile::link(outside, link));
    const QByteArray fifo = QFile::encodeName(file(QStringLiteral("pipe.mp4")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    QHash<QString, QByteArray> before;
    for (const QString& path : { first, later, outside })
        before.insert(path, sha256(path));

    FifoRescue rescue(fifo.toStdString(), std::chrono::seconds(60));
    auto library = model({});
    await(library->reload());
    await(library->reload());
    rescue.done();
    EXPECT_FALSE(rescue.rescued()) << "listing waited on the FIFO";

    EXPECT_EQ(names(library->items()).size(), 3);
    EXPECT_FALSE(names(library->items()).contains(QStringLiteral("pipe.mp4")));
    for (const auto& item : library->items()) {
        const std::string name = QFileInfo(item.url).fileName().toStdString();
        EXPECT_TRUE(item.incomplete) << name;
        ASSERT_TRUE(item.duration) << name;
        EXPECT_GT(*item.duration, 0.0) << name;
        EXPECT_LT(*item.duration, 12.0) << name;
        EXPECT_TRUE(item.thumbnail) << name;
        EXPECT_EQ(item.size, QFileInfo(item.url).size()) << name;
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(sha256(it.key()), it.value()) << it.key().toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), outside);
}

// Listing and reading are blocking work: they need no thread of Qt's shared pool, which Qt's
// painter hands the parts of its fills to, so a paint never waits behind a slow folder.
TEST_F(RecordingsViewModelTest, ListsAndReadsWithEveryThreadOfQtsPoolBusy)
{
    ASSERT_FALSE(writeOwnRecording(file(QStringLiteral("own.mp4")), 2).isEmpty());
    auto library = model({});
    HeldPool shared(*QThreadPool::globalInstance());
    ASSERT_TRUE(shared.holding());
    auto reloading = library->reload();
    const bool readWhileHeld = waitUntil([&] {
        return !library->isLoading() && library->items().size() == 1 && library->items().front().metadataLoaded;
    });
    shared.release();
    await(std::move(reloading));
    EXPECT_TRUE(readWhileHeld);
    ASSERT_EQ(library->items().size(), 1);
    EXPECT_TRUE(library->items().front().thumbnail);
    EXPECT_EQ(library->items().front().duration, 2.0);
}

// A recording still being copied into the folder by another program (written at its own
// position, as a copy or a download does) is listed as far as it has come, read again each
// time it has grown, and ends byte for byte its source.
TEST_F(RecordingsViewModelTest, AFileStillBeingWrittenIsReadAsItGrowsAndComesOutWhole)
{
    const QString source = writeOwnRecording(dir.filePath(QStringLiteral("source.mp4")), 12);
    ASSERT_FALSE(source.isEmpty());
    std::vector<qint64> moofs;
    std::vector<qint64> mdats;
    for (const auto& box : topLevelBoxes(source)) {
        if (box.type == "moof")
            moofs.push_back(box.offset);
        if (box.type == "mdat")
            mdats.push_back(box.offset);
    }
    ASSERT_GE(moofs.size(), 2u);
    const QString copy = file(QStringLiteral("copy.mp4"));
    // In its description, in its first fragment's data, in the second fragment's header, in
    // the second fragment's data.
    const std::vector<qint64> steps { moofs[0] - 100, mdats[0] + 3000, moofs[1] + 30, mdats[1] + 5000 };

    FixtureProcess copier(QStringLiteral("fixture_appender"), { source, copy });
    auto library = model({});
    qint64 written = 0;
    for (const qint64 step : steps) {
        copier.send(QByteArray::number(step - written));
        written = step;
        ASSERT_EQ(copier.nextLine(), QStringLiteral("wrote %1").arg(step));
        await(library->reload());
        ASSERT_EQ(library->items().size(), 1);
        const RecordingItem& item = library->items().first();
        EXPECT_EQ(item.size, step);
        EXPECT_TRUE(item.metadataLoaded);
        if (step > moofs[0]) {
            EXPECT_TRUE(item.incomplete) << step;
            ASSERT_TRUE(item.duration) << step;
            EXPECT_NEAR(*item.duration * 30, std::max(decodedPictures(copy), 0), 1.0) << step;
        }
    }
    copier.closeInput();
    ASSERT_TRUE(copier.exitsCleanly());
    await(library->reload());
    ASSERT_EQ(library->items().size(), 1);
    EXPECT_FALSE(library->items().first().incomplete);
    EXPECT_EQ(library->items().first().duration, 12.0);
    EXPECT_EQ(sha256(copy), sha256(source));
}

// A save folder that exists but cannot be read is an error the page shows, not an empty
// library. (As root, which reads every folder, the test gives up that power for the listing.)
TEST_F(RecordingsViewModelTest, AFolderThatCannotBeReadIsAnErrorToShow)
{
    touch(QStringLiteral("a.mp4"));
    auto library = model();
    ASSERT_TRUE(QFile::setPermissions(folder(), QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    {
        const WithoutReadingEverything unprivileged;
        await(library->reload());
    }
    QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(library->items().isEmpty());
    EXPECT_FALSE(library->isLoading());
    EXPECT_TRUE(library->folderError().startsWith(QLatin1String("Couldn't read the folder ~/Videos/Bastovin: ")))
        << library->folderError().toStdString();

    await(library->reload());
    EXPECT_EQ(library->folderError(), QString());
    EXPECT_EQ(library->items().size(), 1);
}

TEST(RecordingsViewModelDetails, ThumbnailTimes)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ(RecordingsViewModel::thumbnailTime(30), 2.0);
    EXPECT_DOUBLE_EQ(RecordingsViewModel::thumbnailTime(1), 0.1);
    EXPECT_EQ(RecordingsViewModel::thumbnailTime(0.3), 0.05);
    EXPECT_TRUE(std::isnan(RecordingsViewModel::thumbnailTime(nan)));
    EXPECT_EQ(RecordingsViewModel::thumbnailTime(infinity), 2.0);
}

// Real files: our own recording, the same recording cut off mid-fragment (listed with the
// length of what its data holds, and left as it is), a turned one, and a missing one.
TEST(RecordingsViewModelDetails, LoadsRealRecordings)
{
    QTemporaryDir dir;
    const QString own = writeOwnRecording(dir.filePath(QStringLiteral("own.mp4")), 12);
    ASSERT_FALSE(own.isEmpty());
    const QString cut = cutInFragment(own, dir.filePath(QStringLiteral("cut.mp4")), 2, 3000);
    ASSERT_FALSE(cut.isEmpty());
    SourceSpec turnedSpec;
    turnedSpec.rotation = 90;
    const QString turned = makeSource(dir.filePath(QStringLiteral("turned.mp4")), turnedSpec);
    ASSERT_FALSE(turned.isEmpty());

    RecordingDetails details = RecordingsViewModel::loadDetails(own);
    EXPECT_EQ(details.duration, 12.0);
    ASSERT_TRUE(details.thumbnail);
    EXPECT_EQ(details.thumbnail->size(), QSize(96, 64)); // never enlarged
    EXPECT_FALSE(details.incomplete);
    EXPECT_EQ(details.size, QFileInfo(own).size());

    // The first fragment and what there is of the second: every picture the length promises
    // decodes, and the file keeps its bytes.
    const QByteArray before = sha256(cut);
    details = RecordingsViewModel::loadDetails(cut);
    ASSERT_TRUE(details.duration);
    EXPECT_GT(*details.duration, 5.0);
    EXPECT_LT(*details.duration, 12.0);
    EXPECT_TRUE(details.incomplete);
    EXPECT_TRUE(details.thumbnail);
    EXPECT_EQ(sha256(cut), before);
    const int pictures = decodedPictures(cut);
    EXPECT_GE(pictures, std::lround(*details.duration * 30));
    EXPECT_LE(pictures, std::lround(*details.duration * 30) + 1);

    details = RecordingsViewModel::loadDetails(turned);
    ASSERT_TRUE(details.duration);
    EXPECT_NEAR(*details.duration, 3.0, 1.0 / 30);
    ASSERT_TRUE(details.thumbnail);
    EXPECT_EQ(details.thumbnail->size(), QSize(92, 164));

    details = RecordingsViewModel::loadDetails(dir.filePath(QStringLiteral("missing.mp4")));
    EXPECT_FALSE(details.duration);
    EXPECT_FALSE(details.thumbnail);
}
