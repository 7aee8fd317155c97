#include "model/BackgroundImageStore.h"

#include <mutex>

#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"

#include <QColorSpace>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QStandardPaths>
#include <cmath>

namespace bastovin {

namespace {

// Large photographs in formats that cannot scale while decoding need more than Qt's default
// allowance.
constexpr int readAllocationLimitMb = 512;

QSize fitted(QSize size, int side)
{
    const int longer = std::max(size.width(), size.height());
    if (longer <= side)
        return size;
    auto scaled = [&](int length) { return std::max(1, int(std::lround(double(length) * side / longer))); };
    return size.width() >= size.height() ? QSize(side, scaled(size.height()))
                                         : QSize(scaled(size.width()), side);
}

} // namespace

BackgroundImageStore::BackgroundImageStore(SettingsStore& store, QString folder)
    : store_(store)
    , folder_(std::move(folder))
{
}

QString BackgroundImageStore::standardFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return base + QStringLiteral("/Bastovin");
}

QString BackgroundImageStore::fileURL() const
{
    QDir().mkpath(folder_); // a failure shows when the picture is written
    return folder_ + QStringLiteral("/background.jpg");
}

QImage BackgroundImageStore::loadImage() const
{
    const QString path = folder_ + QStringLiteral("/background.jpg");
    if (!QFileInfo::exists(path))
        return {};
    QImageReader reader(path);
    return reader.read();
}

namespace {

// The one picture the process holds: the file it came from, its version and the picture.
struct PictureCache {
    std::mutex mutex;
    QString path;
    int version = 0;
    QImage image;
};

PictureCache& pictureCache()
{
    static PictureCache cache;
    return cache;
}

} // namespace

QImage BackgroundImageStore::cachedImage(int version)
{
    const QString path = folder_ + QStringLiteral("/background.jpg");
    PictureCache& cache = pictureCache();
    {
        std::lock_guard lock(cache.mutex);
        if (!cache.image.isNull() && cache.version == version && cache.path == path)
            return cache.image;
    }
    QImage image = loadImage();
    if (!image.isNull()) {
        std::lock_guard lock(cache.mutex);
        cache.path = path;
        cache.version = version;
        cache.image = image;
    }
    return image;
}

bool BackgroundImageStore::importImage(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true); // the camera's orientation, so the stored picture is upright
    reader.setAllocationLimit(readAllocationLimitMb);
    // Scaling while decoding keeps large photographs small in memory. The reader's size is
    // before rotation, which leaves the longer side the same.
    const QSize size = reader.size();
    if (size.isValid())
        reader.setScaledSize(fitted(size, maxSide));
    QImage image = reader.read();
    if (image.isNull())
        return false;
    if (std::max(image.width(), image.height()) > maxSide)
        image = image.scaled(fitted(image.size(), maxSide), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Stored in sRGB so the renderer needs no colour management; a transparent picture loses
    // its transparency, as JPEG has none.
    if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace(QColorSpace::SRgb))
        image.convertToColorSpace(QColorSpace(QColorSpace::SRgb));

    // Written to a temporary file and renamed over the old picture, so a failed write leaves
    // the old one whole.
    QSaveFile file(fileURL());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(90);
    if (!writer.write(image) || !file.commit())
        return false;
    store_.set(keys::styleImageVersion, store_.intValue(keys::styleImageVersion) + 1);
    return true;
}

bool BackgroundImageStore::chooseImage(ImageChooser& chooser, const std::optional<QString>& startFolder)
{
    const auto chosen = chooser.chooseImage(QString::fromLatin1(chooseMessage), startFolder);
    return chosen && importImage(*chosen);
}

bool BackgroundImageStore::useDesktopPicture(
    const std::optional<QString>& desktopPicture, ImageChooser& chooser)
{
    if (!desktopPicture || desktopPicture->isEmpty())
        return chooseImage(chooser);
    if (importImage(*desktopPicture))
        return true;
    return chooseImage(chooser, QFileInfo(*desktopPicture).absolutePath());
}

} // namespace bastovin
