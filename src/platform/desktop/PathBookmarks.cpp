/*
 * Turns a folder into a small JSON record and later checks that record against the disk. Both
 * directions use identify(), so the values compared are obtained the same way. A changed identity
 * is reported along with the path, while a missing folder or unmounted disk gives no value.
 */
#include "platform/desktop/PathBookmarks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <sys/stat.h>

namespace bastovin {

namespace {

struct Identity {
    quint64 device = 0;
    quint64 inode = 0;
    bool mountRoot = false;
};

// A directory is a mount root when its device differs from its parent's: /media/disk on device 50
// under /media on device 40 is one. "/" has no separate parent to compare with, so it is tested by
// name.
std::optional<Identity> identify(const QString& path)
{
    struct stat self { };
    if (::stat(QFile::encodeName(path).constData(), &self) != 0 || !S_ISDIR(self.st_mode))
        return std::nullopt;
    struct stat parent { };
    const QString parentPath = QFileInfo(path).dir().absolutePath();
    const bool isRoot = QDir::cleanPath(path) == QLatin1String("/");
    const bool mountRoot = isRoot
        || (::stat(QFile::encodeName(parentPath).constData(), &parent) == 0 && parent.st_dev != self.st_dev);
    return Identity { quint64(self.st_dev), quint64(self.st_ino), mountRoot };
}

} // namespace

std::optional<QByteArray> PathBookmarks::create(const QString& folder)
{
    const QString path = QFileInfo(folder).canonicalFilePath();
    if (path.isEmpty())
        return std::nullopt;
    const auto identity = identify(path);
    if (!identity)
        return std::nullopt;
    // The numbers are stored as text because a JSON number read as a double is exact only up to
    // 2^53.
    const QJsonObject blob {
        { QStringLiteral("path"), path },
        { QStringLiteral("device"), QString::number(identity->device) },
        { QStringLiteral("inode"), QString::number(identity->inode) },
        { QStringLiteral("mountRoot"), identity->mountRoot },
    };
    return QJsonDocument(blob).toJson(QJsonDocument::Compact);
}

std::optional<FolderBookmarks::Resolved> PathBookmarks::resolve(const QByteArray& bookmark)
{
    // Malformed input parses to an empty object, whose empty path is rejected below.
    const QJsonObject blob = QJsonDocument::fromJson(bookmark).object();
    const QString path = blob.value(QLatin1String("path")).toString();
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return std::nullopt;
    const auto identity = identify(path);
    if (!identity)
        return std::nullopt;
    if (blob.value(QLatin1String("mountRoot")).toBool() && !identity->mountRoot)
        return std::nullopt;
    const bool same = blob.value(QLatin1String("device")).toString() == QString::number(identity->device)
        && blob.value(QLatin1String("inode")).toString() == QString::number(identity->inode);
    return Resolved { path, !same };
}

} // namespace bastovin
