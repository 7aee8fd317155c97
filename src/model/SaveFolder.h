#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace bastovin {

class SettingsStore;

// How long the program waits for an answer from the save folder (or the folder of a recording)
// before it takes the folder as unavailable.
inline constexpr std::chrono::milliseconds kFolderAnswerLimit { 4000 };

// How a chosen folder is remembered across launches: a bookmark that finds the folder again
// and tells when what it finds is no longer the folder that was chosen.
class FolderBookmarks {
public:
    struct Resolved {
        QString path;
        bool stale = false; // found, but the bookmark should be made again
    };

    virtual ~FolderBookmarks() = default;
    // These two reach the disk: SaveFolder calls them on whichever thread resolves the folder.
    // No value when the folder cannot be bookmarked.
    virtual std::optional<QByteArray> create(const QString& folder) = 0;
    // No value when the folder cannot be found (gone, unmounted, replaced by a file).
    virtual std::optional<Resolved> resolve(const QByteArray& bookmark) = 0;
    // Access to a resolved folder is held until another one is resolved, set or reset.
    virtual void startAccess(const QString&) { }
    virtual void stopAccess(const QString&) { }
};

// The bookmarks as other threads reach them: a call into a folder may be made, or still run,
// after the save folder that asked for it is gone. Once closed, no call starts; closing waits a
// while for the calls under way.
class BookmarkAccess {
public:
    explicit BookmarkAccess(FolderBookmarks& bookmarks)
        : bookmarks_(bookmarks)
    {
    }
    // Runs `call` with the bookmarks; false, without calling, once closed.
    template <typename Call> bool use(Call call)
    {
        {
            std::lock_guard lock(mutex_);
            if (closed_)
                return false;
            ++running_;
        }
        struct Done {
            BookmarkAccess& access;
            ~Done()
            {
                std::lock_guard lock(access.mutex_);
                --access.running_;
                access.ended_.notify_all();
            }
        } done { *this };
        call(bookmarks_);
        return true;
    }
    // A call that has not come back within `wait` (a folder that stopped answering) is not
    // waited for further.
    void close(std::chrono::milliseconds wait)
    {
        std::unique_lock lock(mutex_);
        closed_ = true;
        ended_.wait_for(lock, wait, [this] { return running_ == 0; });
    }

private:
    FolderBookmarks& bookmarks_;
    std::mutex mutex_;
    std::condition_variable ended_;
    int running_ = 0;
    bool closed_ = false;
};

// The folder recordings are saved in: the folder chosen in Settings ("saveFolderBookmark",
// "saveFolderPath"), or the default folder. When the chosen folder cannot be used, resolving
// falls back to the default one and leaves a warning that says so. One per process, on the
// main thread.
class SaveFolder {
public:
    // `home` is for the "~" in displayed paths.
    SaveFolder(SettingsStore& store, FolderBookmarks& bookmarks,
        QString defaultFolder = standardDefaultFolder(), QString home = standardHome());
    // Waits a while for the calls into its bookmarks still under way; none starts after.
    ~SaveFolder();
    SaveFolder(const SaveFolder&) = delete;
    SaveFolder& operator=(const SaveFolder&) = delete;

    // "Bastovin" in the user's videos folder.
    static QString standardDefaultFolder();
    static QString standardHome();

    QString defaultFolder() const { return defaultFolder_; }

    // The folder to save in, made with any missing parents. Fails (no value, with `error`
    // set) only when that folder cannot be made. Waits on the disk: the main thread resolves in
    // the three steps below instead, with the middle one on another thread.
    std::optional<QString> resolve(QString* error = nullptr) { return adopt(find(lookup()), error); }
    // Left by the last resolve when the chosen folder could not be used.
    std::optional<QString> lastWarning() const { return lastWarning_; }

    // What resolving needs from the settings, read on the main thread.
    struct Lookup {
        std::shared_ptr<BookmarkAccess> bookmarks;
        std::optional<QByteArray> bookmark;
        std::optional<QString> storedPath;
        QString defaultFolder;
        QString home;
    };
    // What the disk said, on any thread.
    struct Found {
        std::optional<QString> folder; // none when it cannot be made
        QString error; // why it cannot be made
        std::optional<QString> warning; // the chosen folder cannot be used
        std::optional<QString> bookmarked; // where the bookmark led, usable or not
        std::optional<QByteArray> freshBookmark; // the chosen folder's bookmark, made again
        std::optional<QByteArray> staleBookmark; // the one it replaces
    };
    Lookup lookup() const;
    // Reaches the disk only: no settings, no state; any thread.
    static Found find(const Lookup& lookup);
    // Takes on what `find` found (main thread): the access to the chosen folder, a bookmark made
    // again, the warning. The same result as resolve.
    std::optional<QString> adopt(const Found& found, QString* error = nullptr);

    // The chosen folder's path as stored, else the default folder's, with "~" for the home
    // folder. Touches no file.
    QString displayPath() const;
    bool isCustom() const;
    // Chooses a folder; false, and nothing changes, when it cannot be bookmarked.
    bool set(const QString& folder);
    void reset();

    // "Recording 2025-03-05 14.07.09.mp4", in local time.
    static QString outputFileName(const QDateTime& date);
    // The path for a recording started at `date` in `folder` that names no existing file:
    // a name already taken gets " 2", " 3", … before ".mp4".
    static QString nextRecordingPath(const QString& folder, const QDateTime& date);
    // The n-th name (n from 2) a recording takes when `path` names something already:
    // "Recording 2025-03-05 14.07.09 2.mp4", then " 3", and so on.
    static QString numberedPath(const QString& path, int n);

    // "~" for the home folder itself, "~/rest" below it, the path unchanged otherwise.
    static QString abbreviateWithTilde(const QString& path, const QString& home);
    // A path as the user reads it: with "~" for this folder's home.
    QString shown(const QString& path) const { return abbreviateWithTilde(path, home_); }

private:
    SettingsStore& store_;
    FolderBookmarks& bookmarks_;
    std::shared_ptr<BookmarkAccess> access_;
    QString defaultFolder_;
    QString home_;
    std::optional<QString> scopedFolder_;
    std::optional<QString> lastWarning_;
};

} // namespace bastovin
