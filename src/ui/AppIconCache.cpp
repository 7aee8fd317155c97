#include "ui/AppIconCache.h"

#include "platform/desktop/DesktopEntries.h"
#include "ui/Icon.h"
#include "ui/Icons.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QStandardPaths>

namespace bastovin::ui {

namespace {

// An icon named in the icon theme, else a picture of that name in a pixmaps folder, as the
// icon theme rules fall back to.
QIcon namedIcon(const QString& name)
{
    if (name.isEmpty() || name.contains(u'/'))
        return {};
    const QStringList extensions { QStringLiteral(".png"), QStringLiteral(".svg"), QStringLiteral(".xpm") };
    QString base = name;
    bool hasExtension = false;
    for (const QString& extension : extensions) {
        if (name.endsWith(extension)) {
            base.chop(extension.size());
            hasExtension = true;
        }
    }
    if (QIcon::hasThemeIcon(base))
        return QIcon::fromTheme(base);
    QStringList files;
    if (hasExtension)
        files.append(name);
    else
        for (const QString& extension : extensions)
            files.append(base + extension);
    for (const QString& dataDir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        for (const QString& file : std::as_const(files))
            if (const QString path = dataDir + QStringLiteral("/pixmaps/") + file; QFileInfo(path).isFile())
                return QIcon(path);
    return {};
}

// The smallest size the program draws an application's icon at.
constexpr int kSmallestIconSize = 16;
// Coverage below a quarter is the edge smoothing of something too small to see, not a drawing.
constexpr int kVisibleAlpha = 64;

bool drawsSomething(const QPixmap& pixmap)
{
    if (pixmap.isNull())
        return false;
    if (!pixmap.hasAlphaChannel())
        return true;
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) >= kVisibleAlpha)
                return true;
    }
    return false;
}

bool drawsAtSmallestSize(const QIcon& icon)
{
    return drawsSomething(icon.pixmap(QSize(kSmallestIconSize, kSmallestIconSize)));
}

// A picture that does not draw is no icon. A scalable picture can come out empty at a small size
// (its text shrinks to nothing), while the theme has fixed-size pictures of the same icon beside
// it: those that draw stand in for it, scaled as needed.
QIcon usable(const QIcon& icon)
{
    if (icon.isNull())
        return {};
    if (drawsAtSmallestSize(icon))
        return icon;
    QIcon pictures;
    for (const QSize& size : icon.availableSizes())
        if (const QPixmap pixmap = icon.pixmap(size); drawsSomething(pixmap))
            pictures.addPixmap(pixmap);
    return drawsAtSmallestSize(pictures) ? pictures : QIcon();
}

QIcon iconFromValue(const QString& value)
{
    if (value.isEmpty())
        return {};
    if (QDir::isAbsolutePath(value))
        return QFileInfo(value).isFile() ? usable(QIcon(value)) : QIcon();
    return usable(namedIcon(value));
}

} // namespace

AppIconCache::AppIconCache(Lookup lookup)
    : lookup_(std::move(lookup))
{
}

AppIconCache& AppIconCache::shared()
{
    static AppIconCache cache([](const QString& applicationId) {
        return fromDesktopFiles(DesktopEntries::system(), applicationId);
    });
    return cache;
}

QIcon AppIconCache::icon(const QString& applicationId)
{
    const auto found = icons_.constFind(applicationId);
    if (found != icons_.constEnd())
        return *found;
    QIcon icon = applicationId.isEmpty() || !lookup_ ? QIcon() : lookup_(applicationId);
    if (icon.isNull())
        icon = icons::icon(Icon::macwindow);
    icons_.insert(applicationId, icon);
    return icon;
}

std::optional<QIcon> AppIconCache::known(const QString& applicationId) const
{
    const auto found = icons_.constFind(applicationId);
    if (found == icons_.constEnd())
        return std::nullopt;
    return *found;
}

QIcon AppIconCache::fromDesktopFiles(const DesktopEntries& entries, const QString& applicationId)
{
    const DesktopEntry* entry = entries.find(applicationId);
    if (!entry)
        entry = entries.findByStartupWMClass(applicationId);
    if (entry) {
        QIcon icon = iconFromValue(entry->icon);
        if (!icon.isNull())
            return icon;
    }
    return usable(namedIcon(applicationId));
}

} // namespace bastovin::ui
