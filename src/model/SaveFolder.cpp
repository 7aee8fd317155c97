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
    , defaultFolder_(std::move(defaultFolder))
    , home_(std::move(home))
{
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
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    if (base.isEmpty() || base == QLatin1String("/"))
        return path;
    if (path == base || path == base + u'/')
        return QStringLiteral("~");
    if (path.startsWith(base + u'/'))
        return u'~' + path.sliced(base.size());
    return path;
}

std::optional<QString> SaveFolder::resolve(QString* error)
{
    QString result = defaultFolder_;
    lastWarning_.reset();

    if (const auto bookmark = store_.dataValue(keys::saveFolderBookmark)) {
        bool usable = false;
        if (const auto resolved = bookmarks_.resolve(*bookmark)) {
            if (scopedFolder_ != resolved->path) {
                if (scopedFolder_)
                    bookmarks_.stopAccess(*scopedFolder_);
                bookmarks_.startAccess(resolved->path);
                scopedFolder_ = resolved->path;
            }
            // A folder that is now a regular file is as unusable as a missing one.
            const QFileInfo info(resolved->path);
            if (info.isDir() && info.isWritable()) {
                usable = true;
                result = resolved->path;
                if (resolved->stale) {
                    if (const auto fresh = bookmarks_.create(resolved->path)) {
                        store_.setData(keys::saveFolderBookmark, *fresh);
                        // The shown path follows the folder the bookmark now names.
                        store_.set(keys::saveFolderPath, resolved->path);
                    }
                }
            }
        }
        if (!usable) {
            const auto stored = store_.optionalString(keys::saveFolderPath);
            const QString chosen
                = stored ? abbreviateWithTilde(*stored, home_) : QStringLiteral("the folder you chose");
            lastWarning_ = chosen
                + QStringLiteral(" isn't available (moved, deleted or on a disk that isn't connected), so "
                                 "recordings are being saved to ")
                + abbreviateWithTilde(defaultFolder_, home_)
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
        if (error)
            *error = QStringLiteral("Couldn't create the folder %1: %2.")
                         .arg(abbreviateWithTilde(result, home_), QString::fromStdString(code.message()));
        return std::nullopt;
    }
    return result;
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
    const auto bookmark = bookmarks_.create(folder);
    if (!bookmark)
        return false;
    if (scopedFolder_)
        bookmarks_.stopAccess(*scopedFolder_);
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
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = numberedPath(first, n);
    return path;
}

QString SaveFolder::numberedPath(const QString& path, int n)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    const qsizetype at = dot > slash + 1 ? dot : path.size();
    return path.first(at) + QStringLiteral(" %1").arg(n) + path.sliced(at);
}

} // namespace bastovin
