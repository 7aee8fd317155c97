/*
 * Lists the videos of the save folder, fills in their durations and thumbnails, moves chosen files
 * to the trash and keeps the storage figures. Work that touches the folder runs on worker threads
 * and gives back plain values, while the coroutines resume to change the members and emit signals.
 * A reload refreshes the storage figures, finds the folder, lists it, then loads missing details
 * file by file into a cache that the next listing consults. The recording in progress is left out
 * of the list and out of trash moves, and its size is counted separately. A coroutine must check
 * that the object still exists after an await before it touches a member.
 */
#include "library/RecordingsViewModel.h"

#include "library/RecordingsTexts.h"
#include "model/SaveFolder.h"
#include "platform/FolderWork.h"
#include "platform/desktop/VolumeCapacity.h"
#include "platform/media/MediaInfo.h"
#include "platform/media/Thumbnail.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QScreen>
#include <QtMath>
#include <QSet>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <qcoro/qcorofuture.h>

namespace bastovin {

namespace {

// Messages start at info level, so the debug line for a file that cannot be read stays silent
// unless the category is enabled for debug.
Q_LOGGING_CATEGORY(lcLibrary, "bastovin.library", QtInfoMsg)

bool isVideoName(const QString& name)
{
    // The suffix is what follows the last dot, in lower case: "Clip.MP4" gives "mp4" and is
    // accepted, "clip.mp4.part" gives "part" and is not.
    const QString extension = QFileInfo(name).suffix().toLower();
    return extension == QLatin1String("mp4") || extension == QLatin1String("mov")
        || extension == QLatin1String("m4v");
}

// The path with every link resolved, also for a file that does not exist (yet).
std::filesystem::path resolved(const QString& path)
{
    // The error_code overload reports trouble instead of throwing on a worker thread. On an error
    // the path is used as spelled, so a comparison can then miss a link to the same file.
    std::error_code error;
    const std::filesystem::path local(QFile::encodeName(path).toStdString());
    auto result = std::filesystem::weakly_canonical(local, error);
    return error ? local : result;
}

// Qt 6.4 builds the home trash from the data folder without making that folder: when it is
// missing, "files/" and "info/" land in the current directory and the move counts as done.
bool moveFileToTrash(const QString& path)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // mkpath also succeeds when the folder is already there. A failure counts as a file that was
    // not moved, so it stays listed.
    if (data.isEmpty() || !QDir().mkpath(data))
        return false;
    return QFile::moveToTrash(path);
}

bool newerFirst(const RecordingItem& a, const RecordingItem& b)
{
    return a.date > b.date;
}

// Fills in just the members left empty, so a caller can replace a single one. The rest of the
// class calls them without testing them first.
RecordingsViewModel::Environment withDefaults(RecordingsViewModel::Environment environment)
{
    if (!environment.loadDetails)
        environment.loadDetails
            = [](const QString& path) {
                  // The thumbnail box is worked out here, on the calling thread, because it reads
                  // the application's screens; the worker is handed the finished size.
                  return QtConcurrent::run(
                      folderPool(), &RecordingsViewModel::loadDetails, path, RecordingsViewModel::thumbnailBox());
              };
    if (!environment.moveToTrash)
        environment.moveToTrash = &moveFileToTrash;
    if (!environment.beep)
        environment.beep = [] { QApplication::beep(); };
    if (!environment.diskSpace)
        environment.diskSpace = [](const QString& folder) { return diskSpaceFor(folder); };
    if (!environment.creationDate)
        environment.creationDate = [](const QFileInfo& file) -> std::optional<QDateTime> {
            const QDateTime born = file.birthTime();
            // File systems that keep no creation time give an invalid date; returning none makes
            // makeItem fall back to the modification time.
            return born.isValid() ? std::optional(born) : std::nullopt;
        };
    if (!environment.fileSize)
        environment.fileSize = &fileSizeAt;
    return environment;
}

// The save folder resolved off the main thread, and what the storage card shows of it.
struct FolderFigures {
    SaveFolder::Found found;
    // None when the folder was not found or its space is not known; activeSize is likewise none
    // when no recording is in progress.
    std::optional<DiskSpace> space;
    std::optional<qint64> activeSize;
};

QFuture<FolderFigures> askFolderFigures(
    SaveFolder& saveFolder, const RecordingsViewModel::Environment& environment, std::optional<QString> active)
{
    // The lookup is taken on the calling thread and the functions are captured by value, so the
    // job does not reach back into the view model, which may be destroyed before it ends.
    return askFolder([lookup = saveFolder.lookup(), diskSpace = environment.diskSpace,
                         fileSize = environment.fileSize, active] {
        FolderFigures figures { SaveFolder::find(lookup), std::nullopt, std::nullopt };
        if (figures.found.folder)
            figures.space = diskSpace(*figures.found.folder);
        if (active)
            figures.activeSize = fileSize(*active);
        return figures;
    });
}

QFuture<SaveFolder::Found> askFolderFound(SaveFolder& saveFolder)
{
    return askFolder([lookup = saveFolder.lookup()] { return SaveFolder::find(lookup); });
}

// Moves each file to the trash, except the one being written; the files moved.
QFuture<QSet<QString>> askToTrash(
    QStringList urls, std::optional<QString> active, std::function<bool(const QString&)> moveToTrash)
{
    return askFolder([urls = std::move(urls), active = std::move(active), moveToTrash] {
        // Both sides are compared with links resolved, so a link to the file being written is
        // skipped too. A skipped file is missing from the result and so counts as not moved.
        const std::optional<std::filesystem::path> written = active ? std::optional(resolved(*active)) : std::nullopt;
        QSet<QString> trashed;
        for (const QString& url : urls) {
            if (written && *written == resolved(url))
                continue;
            // One failure does not stop the others; the caller learns of it by the URL missing
            // from the set.
            if (moveToTrash(url))
                trashed.insert(url);
            else
                qCInfo(lcLibrary) << "could not move to the trash:" << url;
        }
        return trashed;
    });
}

} // namespace

RecordingsViewModel::RecordingsViewModel(SaveFolder& saveFolder, QObject* parent)
    : RecordingsViewModel(saveFolder, Environment {}, parent)
{
}

// The folder path is set directly, without a signal, so a first reload that finds the same path
// emits no folderPathChanged.
RecordingsViewModel::RecordingsViewModel(SaveFolder& saveFolder, Environment environment, QObject* parent)
    : QObject(parent)
    , activeURL([] { return std::optional<QString>(); })
    , saveFolder_(saveFolder)
    , environment_(withDefaults(std::move(environment)))
    , folderPath_(saveFolder.displayPath())
{
}

RecordingsViewModel::~RecordingsViewModel() = default;

// A tenth of the way in, held between 0.05 and 2 seconds: 10 s gives 1 s, 0.2 s gives 0.05 s
// instead of 0.02 s, and 60 s gives 2 s instead of 6 s.
double RecordingsViewModel::thumbnailTime(double duration)
{
    // std::max and std::min hand back their first argument when a comparison fails, so a
    // duration that is not a number gives a time that is not a number.
    return std::min(std::max(0.1 * duration, 0.05), 2.0);
}

QSize RecordingsViewModel::thumbnailBox()
{
    // Takes the sharpest screen, held between 1 and 2: screens of 1 and 3 give 2. Without a GUI
    // application there are no screens to ask and the ratio stays 1. Rounding up keeps the box
    // from falling short of the pixels needed.
    qreal ratio = 1;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        for (const QScreen* screen : QGuiApplication::screens())
            ratio = std::max(ratio, screen->devicePixelRatio());
    ratio = std::min(ratio, qreal(2));
    return { qCeil(kThumbnailShown.width() * ratio), qCeil(kThumbnailShown.height() * ratio) };
}

RecordingDetails RecordingsViewModel::loadDetails(const QString& path, QSize box)
{
    RecordingDetails details;
    const QFileInfo file(path);
    // Size and time are taken before the media is opened, so a file that changes during the read
    // no longer matches its cache entry.
    details.size = file.size();
    details.modified = file.lastModified();
    const std::string local = QFile::encodeName(path).toStdString();
    try {
        media::MediaInput input(local, {}, media::MediaInput::Probe::Header);
        const media::MediaInfo info = media::describeMedia(input);
        details.incomplete = info.cutShort;
        // A duration that is infinite or not a number leaves the field at its default. It is
        // stored before the thumbnail is made, so a failure there still keeps the duration.
        if (std::isfinite(info.duration))
            details.duration = info.duration;
        const double at = thumbnailTime(info.duration);
        // The time is counted from the media's own start: with a start of 5 s and a duration of 10
        // s, the frame is asked for at 6 s.
        details.thumbnail
            = media::makeThumbnail(input, info.start + at, { box.width(), box.height() });
    } catch (const std::exception& e) {
        // The details go back with whatever was read so far. They are still merged and cached as
        // loaded, so an unreadable file is not tried again until its size or time changes.
        qCDebug(lcLibrary) << "cannot read" << path << e.what();
    }
    return details;
}

RecordingItem RecordingsViewModel::makeItem(const ListingInput& input, const QFileInfo& file)
{
    RecordingItem item;
    item.url = file.absoluteFilePath();
    const QDateTime modified = file.lastModified();
    // The date shown is the creation time, else the modification time, else the present moment, so
    // sorting has a valid date when the file gives none.
    if (const auto created = input.creationDate(file))
        item.date = *created;
    else
        item.date = modified.isValid() ? modified : QDateTime::currentDateTime();
    const QDateTime reference = modified.isValid() ? modified : item.date;
    item.size = file.size();
    // A file that grew or changed since its details were read is read again.
    if (const auto cached = input.cache.constFind(item.url);
        cached != input.cache.constEnd() && cached->modified == reference && cached->size == item.size) {
        // A cache hit marks the item as loaded, which makes reload skip the costly read of the
        // file.
        item.thumbnail = cached->thumbnail;
        item.duration = cached->duration;
        item.incomplete = cached->incomplete;
        item.metadataLoaded = true;
    }
    return item;
}

RecordingsViewModel::Listing RecordingsViewModel::listFolder(const ListingInput& input)
{
    Listing listing;
    // A folder that exists but cannot be read is no empty library.
    std::error_code unreadable;
    // The iterator is made just to see whether the folder opens, since QDir's listing gives an
    // empty list for an unreadable folder without saying why.
    std::filesystem::directory_iterator(std::filesystem::path(QFile::encodeName(input.folder).toStdString()), unreadable);
    if (unreadable) {
        listing.error = QString::fromStdString(unreadable.message());
        return listing;
    }
    // The recording being written is left out here because totalBytes adds its size separately;
    // listing it too would count it twice.
    const std::optional<std::filesystem::path> active
        = input.active ? std::optional(resolved(*input.active)) : std::nullopt;
    // By name, so recordings of the same date keep a fixed order. Only regular files (or links
    // to them): opening a FIFO or a device named like a video could wait for ever.
    const QFileInfoList entries = QDir(input.folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (!entry.isFile() || !isVideoName(entry.fileName()))
            continue;
        if (active && *active == resolved(entry.absoluteFilePath()))
            continue;
        listing.items.append(makeItem(input, entry));
    }
    // The sort must be stable: newerFirst treats equal dates as ties, and the name order from the
    // listing then decides, "a.mp4" before "b.mp4".
    std::stable_sort(listing.items.begin(), listing.items.end(), newerFirst);
    return listing;
}

// Writes the details to the caller's item, to the cache and to the listed item of the same URL.
// The index is just a hint, as the list may have changed while the details were loading.
void RecordingsViewModel::mergeDetails(RecordingItem& item, const RecordingDetails& details, qsizetype at)
{
    item.thumbnail = details.thumbnail;
    item.duration = details.duration;
    item.incomplete = details.incomplete;
    item.metadataLoaded = true;
    // Kept for the file as it was before it was read: had it changed meanwhile, the next
    // listing finds it different and reads it again.
    const QFileInfo now(item.url);
    QDateTime modified = details.modified.isValid() ? details.modified : now.lastModified();
    if (!modified.isValid())
        modified = QDateTime::currentDateTime();
    const qint64 size = details.size >= 0 ? details.size : now.size();
    thumbCache_.insert(item.url, { modified, size, details.thumbnail, details.duration, details.incomplete });

    // Only this item is told about: a first load of N recordings costs N updates, not N².
    if (at < 0 || at >= items_.size() || items_[at].url != item.url)
        at = 0;
    // Starts at the hint and wraps round: with 5 items and a hint of 3 it looks at 3, 4, 0, 1, 2.
    // If the URL is no longer listed, no signal goes out, but the cache entry stays.
    for (qsizetype n = 0; n < items_.size(); ++n) {
        const qsizetype i = (at + n) % items_.size();
        if (items_[i].url != item.url)
            continue;
        if (items_[i] == item)
            return;
        items_[i] = item;
        emit itemChanged(int(i));
        return;
    }
}

QCoro::Task<> RecordingsViewModel::reload()
{
    // The object may be destroyed during an await; the pointer then turns null and the coroutine
    // ends without touching a member. An await added here needs the same check after it.
    QPointer<RecordingsViewModel> self(this);
    setIsLoading(true);
    setFolderPath(saveFolder_.displayPath());
    co_await refreshStorage();
    if (!self)
        co_return;
    const QFuture<SaveFolder::Found> asked = askFolderFound(saveFolder_);
    const std::optional<SaveFolder::Found> found = co_await answerWithin(asked, environment_.folderAnswerLimit);
    if (!self)
        co_return;
    // Preset for a folder that gave no answer in time. With an answer, adopt is handed the text to
    // replace.
    QString error = recordingsTexts::folderNotAnswering(saveFolder_.displayPath());
    const std::optional<QString> folder = found ? saveFolder_.adopt(*found, &error) : std::nullopt;
    if (!folder) {
        setFolderError(error);
        setItems({});
        setIsLoading(false);
        co_return;
    }
    // Listed off the main thread: a large or slow folder would keep the window from its events.
    ListingInput input { *folder, activeURL ? activeURL() : std::nullopt, thumbCache_, environment_.creationDate };
    Listing listing = co_await QtConcurrent::run(folderPool(), &RecordingsViewModel::listFolder, std::move(input));
    if (!self)
        co_return;
    if (!listing.error.isEmpty()) {
        setFolderError(recordingsTexts::folderUnreadable(saveFolder_.shown(*folder), listing.error));
        setItems({});
        setIsLoading(false);
        co_return;
    }
    // The old error is cleared before the items are set, so a slot of itemsChanged does not see
    // new items beside an outdated error.
    setFolderError(QString());

    QList<RecordingItem> list = std::move(listing.items);
    // The loop below works on its own list, because items_ can be changed by a trash move or
    // another reload during the awaits.
    setItems(list);
    for (qsizetype i = 0; i < list.size(); ++i) {
        RecordingItem& item = list[i];
        if (item.metadataLoaded)
            continue;
        // Details are loaded one file at a time from the top, so the newest recordings get theirs
        // first. Loading counts as unfinished until the last one is merged.
        const RecordingDetails details = co_await environment_.loadDetails(item.url);
        if (!self)
            co_return;
        mergeDetails(item, details, i);
    }
    setIsLoading(false);
}

QCoro::Task<> RecordingsViewModel::refreshStorage()
{
    QPointer<RecordingsViewModel> self(this);
    // A folder that stopped answering holds one call, not one more every few seconds.
    if (!storageCall_.isFinished())
        co_return;
    const std::optional<QString> active = activeURL ? activeURL() : std::nullopt;
    const QFuture<FolderFigures> asked = askFolderFigures(saveFolder_, environment_, active);
    // Holds the job itself, not the timed wait: after a timeout the job may still be running, and
    // further calls return early until it ends. A default-made future counts as finished, so the
    // first call goes through.
    storageCall_ = QFuture<void>(asked);
    const std::optional<FolderFigures> figures = co_await answerWithin(asked, environment_.folderAnswerLimit);
    if (!self)
        co_return;
    if (!figures) {
        qCInfo(lcLibrary) << "the save folder did not answer within" << environment_.folderAnswerLimit.count() << "ms";
        setDisk(std::nullopt);
        co_return;
    }
    // If the answer is not adopted, the earlier disk figures stay as they are, while the size of
    // the recording in progress is still updated.
    if (saveFolder_.adopt(figures->found))
        setDisk(figures->space);
    setInProgressBytes(figures->activeSize.value_or(0));
}

qint64 RecordingsViewModel::totalBytes() const
{
    qint64 total = inProgressBytes_;
    for (const RecordingItem& item : items_)
        total += item.size;
    return total;
}

// The items are taken by value because the coroutine goes on after the caller's own list may be
// gone.
QCoro::Task<> RecordingsViewModel::moveToTrash(QList<RecordingItem> items)
{
    QPointer<RecordingsViewModel> self(this);
    QStringList urls;
    for (const RecordingItem& item : items)
        urls.append(item.url);
    const QFuture<QSet<QString>> asked
        = askToTrash(urls, activeURL ? activeURL() : std::nullopt, environment_.moveToTrash);
    const std::optional<QSet<QString>> answer = co_await answerWithin(asked, environment_.folderAnswerLimit);
    if (!self)
        co_return;
    if (!answer)
        qCInfo(lcLibrary) << "the save folder did not answer within" << environment_.folderAnswerLimit.count()
                          << "ms; the files stay listed";
    // No answer is treated as nothing moved, so every file stays listed and the beep sounds.
    const QSet<QString> trashed = answer.value_or(QSet<QString>());
    for (const QString& url : trashed)
        thumbCache_.remove(url);
    // One beep for the whole batch: 3 asked and 2 moved beeps once, and an empty request makes no
    // sound.
    if (trashed.size() < items.size())
        environment_.beep();
    QList<RecordingItem> remaining;
    // Filters the list as it stands now, not as it was before the await, so what a reload changed
    // meanwhile is kept.
    for (const RecordingItem& item : items_)
        if (!trashed.contains(item.url))
            remaining.append(item);
    setItems(std::move(remaining));
    co_await refreshStorage();
}

// Like the setters below, it ignores an equal value and stores a new one before emitting, so slots
// read the new state and repeated refreshes cause no needless signals.
void RecordingsViewModel::setItems(QList<RecordingItem> items)
{
    if (items == items_)
        return;
    items_ = std::move(items);
    emit itemsChanged();
}

void RecordingsViewModel::setIsLoading(bool loading)
{
    if (loading == isLoading_)
        return;
    isLoading_ = loading;
    emit isLoadingChanged();
}

void RecordingsViewModel::setFolderPath(const QString& path)
{
    if (path == folderPath_)
        return;
    folderPath_ = path;
    emit folderPathChanged();
}

void RecordingsViewModel::setDisk(std::optional<DiskSpace> disk)
{
    if (disk == disk_)
        return;
    disk_ = disk;
    emit diskChanged();
}

void RecordingsViewModel::setInProgressBytes(qint64 bytes)
{
    if (bytes == inProgressBytes_)
        return;
    inProgressBytes_ = bytes;
    emit inProgressBytesChanged();
}

void RecordingsViewModel::setFolderError(const QString& error)
{
    if (error == folderError_)
        return;
    folderError_ = error;
    emit folderErrorChanged();
}

} // namespace bastovin
