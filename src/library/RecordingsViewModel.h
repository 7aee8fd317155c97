#pragma once

#include "model/DiskSpace.h"
#include "model/NeighbourServices.h"
#include "model/RecordingItem.h"
#include "platform/FolderWork.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QFileInfo;

namespace bastovin {

class SaveFolder;

// What opening a recording tells the library.
struct RecordingDetails {
    std::optional<QImage> thumbnail;
    std::optional<double> duration; // finite seconds of the video
    // The file ends in a box cut short (its writer was stopped, or is still writing): the
    // duration is what its data holds.
    bool incomplete = false;
    // The file as it was found before it was read (-1 and invalid when not known); the details
    // hold while it stays so.
    qint64 size = -1;
    QDateTime modified;
};

// The one model behind the library: the save folder's recordings newest first, their
// durations and thumbnails filled in the background one file at a time, the storage figures of
// the folder's volume, and the size of the file being recorded. Lives on the main thread; every
// call into the folder happens elsewhere (a network folder may stop answering), and one that
// does not answer within the folder's limit shows the folder as unavailable.
//
// The file being recorded (named by `activeURL`) is never listed and never trashed, but its
// size counts towards totalBytes.
class RecordingsViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<RecordingItem> items READ items NOTIFY itemsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString folderPath READ folderPath NOTIFY folderPathChanged)
    Q_PROPERTY(std::optional<DiskSpace> disk READ disk NOTIFY diskChanged)
    Q_PROPERTY(qint64 inProgressBytes READ inProgressBytes NOTIFY inProgressBytesChanged)
    Q_PROPERTY(QString folderError READ folderError NOTIFY folderErrorChanged)

public:
    // The row's picture in device-independent pixels. Thumbnails are made to fit it at the
    // screens' pixel ratio, at most twice it (kThumbnailBox): a thousand recordings keep one
    // picture each, at the size it is drawn.
    static constexpr QSize kThumbnailShown { 144, 82 };
    static constexpr QSize kThumbnailBox { 2 * kThumbnailShown.width(), 2 * kThumbnailShown.height() };
    // The box thumbnails are made in on the screens attached now (kThumbnailShown on a screen of
    // ratio 1). Main thread only.
    static QSize thumbnailBox();

    // The outside world, replaceable in tests. Empty members take the real thing. The members
    // that reach the file system are called off the main thread.
    struct Environment {
        // Runs loadDetails off the main thread.
        std::function<QFuture<RecordingDetails>(const QString& path)> loadDetails;
        std::function<bool(const QString& path)> moveToTrash;
        std::function<void()> beep;
        std::function<std::optional<DiskSpace>(const QString& folder)> diskSpace;
        // The file's creation date, when the file system keeps one.
        std::function<std::optional<QDateTime>(const QFileInfo& file)> creationDate;
        // The size of a file; none when it cannot be read.
        std::function<std::optional<qint64>(const QString& path)> fileSize;
        // How long an answer of the folder is waited for.
        std::chrono::milliseconds folderAnswerLimit = kFolderAnswerLimit;
    };

    explicit RecordingsViewModel(SaveFolder& saveFolder, QObject* parent = nullptr);
    RecordingsViewModel(SaveFolder& saveFolder, Environment environment, QObject* parent = nullptr);
    ~RecordingsViewModel() override;

    // Names the file being recorded; the shell installs one that asks the recorder.
    ActiveRecordingQuery activeURL;

    const QList<RecordingItem>& items() const { return items_; }
    bool isLoading() const { return isLoading_; }
    QString folderPath() const { return folderPath_; }
    std::optional<DiskSpace> disk() const { return disk_; }
    qint64 inProgressBytes() const { return inProgressBytes_; }
    // Why the save folder cannot be used ("" when it can); the page shows it instead of an
    // empty library.
    QString folderError() const { return folderError_; }

    // Lists the save folder again, then loads the details the cache does not hold, one file
    // at a time, newest first. Never fails. Runs beside another reload without waiting for it:
    // each merges its own details into what `items` holds then. A folder that does not answer
    // is an error to show.
    QCoro::Task<> reload();
    // Reads the volume's figures and the size of the file being recorded again. A folder that
    // does not answer has no figures; while its call still hangs, no other is made.
    QCoro::Task<> refreshStorage();
    // All listed sizes and the file being recorded.
    qint64 totalBytes() const;
    // Moves the files to the trash (never the one being recorded) and drops them from the
    // list; beeps once when any of them stays (also when the folder does not answer).
    QCoro::Task<> moveToTrash(QList<RecordingItem> items);

    // Opens a recording: its video duration and a thumbnail about a tenth in (at most 2 s), as
    // far as its data goes. Only reads: the file keeps every byte. Runs on any thread.
    static RecordingDetails loadDetails(const QString& path, QSize box = kThumbnailBox);
    // Where a thumbnail is taken for a recording of `duration` seconds (not a number stays not
    // a number).
    static double thumbnailTime(double duration);

signals:
    // The list changed: recordings came, went or moved.
    void itemsChanged();
    // The recording at `index` took its details; the list is otherwise the same.
    void itemChanged(int index);
    void isLoadingChanged();
    void folderPathChanged();
    void diskChanged();
    void inProgressBytesChanged();
    void folderErrorChanged();

private:
    struct CacheEntry {
        QDateTime modified;
        qint64 size = -1;
        std::optional<QImage> thumbnail;
        std::optional<double> duration;
        bool incomplete = false;
    };

    // What a listing needs, copied so that it can run off the main thread.
    struct ListingInput {
        QString folder;
        std::optional<QString> active;
        QHash<QString, CacheEntry> cache;
        std::function<std::optional<QDateTime>(const QFileInfo& file)> creationDate;
    };
    struct Listing {
        QString error; // empty when the folder could be read
        QList<RecordingItem> items;
    };
    static Listing listFolder(const ListingInput& input);
    static RecordingItem makeItem(const ListingInput& input, const QFileInfo& file);
    // `at` is where the item was listed: most often where it still is.
    void mergeDetails(RecordingItem& item, const RecordingDetails& details, qsizetype at);

    void setItems(QList<RecordingItem> items);
    void setIsLoading(bool loading);
    void setFolderPath(const QString& path);
    void setDisk(std::optional<DiskSpace> disk);
    void setInProgressBytes(qint64 bytes);
    void setFolderError(const QString& error);

    SaveFolder& saveFolder_;
    Environment environment_;
    QList<RecordingItem> items_;
    bool isLoading_ = false;
    QString folderPath_;
    std::optional<DiskSpace> disk_;
    qint64 inProgressBytes_ = 0;
    QString folderError_;
    QHash<QString, CacheEntry> thumbCache_;
    // The storage figures' call into the folder, until it ends (also after its answer was given
    // up on).
    QFuture<void> storageCall_;
};

} // namespace bastovin
