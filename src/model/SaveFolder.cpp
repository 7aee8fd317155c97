/*
 * Decides which folder recordings go to and what each recording is called there. Resolving runs in
 * three steps: lookup copies the settings and the shared bookmark access, find does the disk work
 * from that copy alone, and adopt brings the outcome back into the store and the members. The
 * bookmark setting decides whether a chosen folder is in use; the stored path serves for display
 * and for the warning. File names come from the start time, with a number added while the name is
 * taken.
 */
#include "model/SaveFolder.h"

#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <filesystem>
#include <system_error>

namespace bastovin {

SaveFolder::SaveFolder(SettingsStore& store, FolderBookmarks& bookmarks, QString defaultFolder, QString home)
    : store_(store)
    , bookmarks_(bookmarks)
    , access_(std::make_shared<BookmarkAccess>(bookmarks))
    , defaultFolder_(std::move(defaultFolder))
    , home_(std::move(home))
{
}

SaveFolder::~SaveFolder()
{
    // Lookups given to other threads share this access object and may outlive the SaveFolder, so
    // the gate is closed here: a later use returns false without reaching the bookmarks. With a
    // call under way this blocks for up to 4000 ms.
    access_->close(kFolderAnswerLimit);
}

QString SaveFolder::standardDefaultFolder()
{
    QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (videos.isEmpty())
        videos = standardHome() + QStringLiteral("/Videos");
    return videos + QStringLiteral("/Bastovin");
}

QString SaveFolder::standardHome()
{
    return QDir::homePath();
}

QString SaveFolder::abbreviateWithTilde(const QString& path, const QString& home)
{
    QString base = home;
    // Trailing slashes go, so that /home/ana/ and /home/ana give the same result; the size check
    // keeps a bare / from becoming empty.
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    if (base.isEmpty() || base == QLatin1String("/"))
        return path;
    if (path == base || path == base + u'/')
        return QStringLiteral("~");
    // The slash in the test keeps /home/anabel out of /home/ana, while /home/ana/Videos loses its
    // first 9 characters and becomes ~/Videos.
    if (path.startsWith(base + u'/'))
        return u'~' + path.sliced(base.size());
    return path;
}

SaveFolder::Lookup SaveFolder::lookup() const
{
    return { access_, store_.dataValue(keys::saveFolderBookmark), store_.optionalString(keys::saveFolderPath), defaultFolder_,
        home_ };
}

SaveFolder::Found SaveFolder::find(const Lookup& lookup)
{
    Found found;
    QString result = lookup.defaultFolder;

    if (lookup.bookmark) {
        bool usable = false;
        std::optional<FolderBookmarks::Resolved> resolved;
        // The folder that asked is gone: nobody waits for the answer.
        if (!lookup.bookmarks->use([&](FolderBookmarks& bookmarks) { resolved = bookmarks.resolve(*lookup.bookmark); }))
            return found;
        if (resolved) {
            found.bookmarked = resolved->path;
            // A folder that is now a regular file is as unusable as a missing one.
            const QFileInfo info(resolved->path);
            if (info.isDir() && info.isWritable()) {
                usable = true;
                result = resolved->path;
                // Stale still counts as usable: the folder is taken now, and the old bookmark
                // travels along so that adopt can tell whether the setting has changed since.
                if (resolved->stale) {
                    lookup.bookmarks->use(
                        [&](FolderBookmarks& bookmarks) { found.freshBookmark = bookmarks.create(resolved->path); });
                    found.staleBookmark = lookup.bookmark;
                }
            }
        }
        if (!usable) {
            const QString chosen = lookup.storedPath ? abbreviateWithTilde(*lookup.storedPath, lookup.home)
                                                     : QStringLiteral("the folder you chose");
            found.warning = chosen
                + QStringLiteral(" isn't available (moved, deleted or on a disk that isn't connected), so "
                                 "recordings are being saved to ")
                + abbreviateWithTilde(lookup.defaultFolder, lookup.home)
                + QStringLiteral(". Choose a folder again in Settings.");
        }
    }

    std::error_code code;
    const std::filesystem::path folder(QFile::encodeName(result).toStdString());
    std::filesystem::create_directories(folder, code);
    if (!code) {
        const bool isDirectory = std::filesystem::is_directory(folder, code);
        if (!code && !isDirectory)
            code = std::make_error_code(std::errc::not_a_directory);
    }
    if (code) {
        found.error = QStringLiteral("Couldn't create the folder %1: %2.")
                          .arg(abbreviateWithTilde(result, lookup.home), QString::fromStdString(code.message()));
        return found;
    }
    found.folder = result;
    return found;
}

std::optional<QString> SaveFolder::adopt(const Found& found, QString* error)
{
    // Access moves only when the bookmark leads to another folder than the one held; finding the
    // same folder again makes no calls. The old access stops before the new one starts.
    if (found.bookmarked && scopedFolder_ != found.bookmarked) {
        if (scopedFolder_)
            bookmarks_.stopAccess(*scopedFolder_);
        bookmarks_.startAccess(*found.bookmarked);
        scopedFolder_ = found.bookmarked;
    }
    // Only while the folder found is still the one chosen: a choice made meanwhile stands.
    if (found.freshBookmark && found.bookmarked && store_.dataValue(keys::saveFolderBookmark) == found.staleBookmark) {
        store_.setData(keys::saveFolderBookmark, *found.freshBookmark);
        // The shown path follows the folder the bookmark now names.
        store_.set(keys::saveFolderPath, *found.bookmarked);
    }
    // Overwritten even with no value, so a resolve that works clears the earlier warning.
    lastWarning_ = found.warning;
    if (!found.folder && error)
        *error = found.error;
    return found.folder;
}

QString SaveFolder::displayPath() const
{
    return abbreviateWithTilde(store_.optionalString(keys::saveFolderPath).value_or(defaultFolder_), home_);
}

bool SaveFolder::isCustom() const
{
    return store_.dataValue(keys::saveFolderBookmark).has_value();
}

bool SaveFolder::set(const QString& folder)
{
    // The bookmark comes first because it is the step that can fail; up to here neither the
    // settings nor the held access has changed.
    const auto bookmark = bookmarks_.create(folder);
    if (!bookmark)
        return false;
    if (scopedFolder_)
        bookmarks_.stopAccess(*scopedFolder_);
    // Left empty, not set to the new folder: the next adopt sees a difference and starts access
    // there, even for the same folder chosen again.
    scopedFolder_.reset();
    store_.setData(keys::saveFolderBookmark, *bookmark);
    store_.set(keys::saveFolderPath, QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    return true;
}

void SaveFolder::reset()
{
    if (scopedFolder_)
        bookmarks_.stopAccess(*scopedFolder_);
    scopedFolder_.reset();
    store_.remove(keys::saveFolderBookmark);
    store_.remove(keys::saveFolderPath);
}

QString SaveFolder::outputFileName(const QDateTime& date)
{
    // The format's fields are numbers only, so the user's locale cannot change the name.
    return QStringLiteral("Recording ") + date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"))
        + QStringLiteral(".mp4");
}

QString SaveFolder::nextRecordingPath(const QString& folder, const QDateTime& date)
{
    // Two recordings can start in the same clock second (a quick restart, the repeated hour
    // when daylight saving ends): the later one must not replace the earlier file.
    const QString first = QDir(folder).filePath(outputFileName(date));
    QString path = first;
    // Each try numbers the first name again, so the third file gets 3 and not 2 3.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = numberedPath(first, n);
    return path;
}

QString SaveFolder::numberedPath(const QString& path, int n)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    // The number goes before the last dot, but only when that dot is inside the file name and not
    // its first character: clip.mp4 becomes clip 2.mp4, /v1.2/clip becomes /v1.2/clip 2, and
    // .hidden becomes .hidden 2.
    const qsizetype at = dot > slash + 1 ? dot : path.size();
    return path.first(at) + QStringLiteral(" %1").arg(n) + path.sliced(at);
}

} // namespace bastovin
