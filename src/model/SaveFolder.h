#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

namespace bastovin {

class SettingsStore;

// How a chosen folder is remembered across launches: a bookmark that finds the folder again
// and tells when what it finds is no longer the folder that was chosen.
class FolderBookmarks {
public:
    struct Resolved {
        QString path;
        bool stale = false; // found, but the bookmark should be made again
    };

    virtual ~FolderBookmarks() = default;
    // No value when the folder cannot be bookmarked.
    virtual std::optional<QByteArray> create(const QString& folder) = 0;
    // No value when the folder cannot be found (gone, unmounted, replaced by a file).
    virtual std::optional<Resolved> resolve(const QByteArray& bookmark) = 0;
    // Access to a resolved folder is held until another one is resolved, set or reset.
    virtual void startAccess(const QString&) { }
    virtual void stopAccess(const QString&) { }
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

    // "Bastovin" in the user's videos folder.
    static QString standardDefaultFolder();
    static QString standardHome();

    QString defaultFolder() const { return defaultFolder_; }

    // The folder to save in, made with any missing parents. Fails (no value, with `error`
    // set) only when that folder cannot be made.
    std::optional<QString> resolve(QString* error = nullptr);
    // Left by the last resolve when the chosen folder could not be used.
    std::optional<QString> lastWarning() const { return lastWarning_; }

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
    QString defaultFolder_;
    QString home_;
    std::optional<QString> scopedFolder_;
    std::optional<QString> lastWarning_;
};

} // namespace bastovin
