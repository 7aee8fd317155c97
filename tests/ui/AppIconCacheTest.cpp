#include "ui/AppIconCache.h"

#include "platform/desktop/DesktopEntries.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace bastovin;
using namespace bastovin::ui;

namespace {

void write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QImage square(QColor colour)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QColor centreOf(const QIcon& icon)
{
    return icon.pixmap(QSize(32, 32)).toImage().pixelColor(16, 16);
}

} // namespace

// An icon named by path, by a name in the icon theme, or not found at all: the first two are
// the application's own pictures, the last the drawn window symbol.
TEST(AppIconCache, FindsIconsThroughTheDesktopFilesAndTheTheme)
{
    QTemporaryDir dir;
    const QString pictures = dir.filePath(QStringLiteral("pictures"));
    QDir().mkpath(pictures);
    ASSERT_TRUE(square(Qt::red).save(pictures + QStringLiteral("/editor.png")));
    // A small icon theme of our own.
    const QString theme = dir.filePath(QStringLiteral("icons/testtheme"));
    write(theme + QStringLiteral("/index.theme"),
        "[Icon Theme]\nName=testtheme\nDirectories=32x32/apps\n\n[32x32/apps]\nSize=32\nType=Fixed\n");
    QDir().mkpath(theme + QStringLiteral("/32x32/apps"));
    ASSERT_TRUE(square(Qt::blue).save(theme + QStringLiteral("/32x32/apps/org.example.Player.png")));
    QIcon::setThemeSearchPaths({ dir.filePath(QStringLiteral("icons")) });
    QIcon::setThemeName(QStringLiteral("testtheme"));

    const QString apps = dir.filePath(QStringLiteral("applications"));
    write(apps + QStringLiteral("/org.example.Editor.desktop"),
        "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\nIcon=" + pictures.toUtf8()
            + "/editor.png\n");
    write(apps + QStringLiteral("/org.example.Player.desktop"),
        "[Desktop Entry]\nType=Application\nName=Player\nExec=player\nIcon=org.example.Player\n");
    write(apps + QStringLiteral("/org.example.Broken.desktop"),
        "[Desktop Entry]\nType=Application\nName=Broken\nExec=broken\nIcon=/no/such/picture.png\n");
    const DesktopEntries entries({ apps });

    EXPECT_EQ(centreOf(AppIconCache::fromDesktopFiles(entries, QStringLiteral("org.example.Editor"))),
        QColor(Qt::red));
    EXPECT_EQ(centreOf(AppIconCache::fromDesktopFiles(entries, QStringLiteral("org.example.Player"))),
        QColor(Qt::blue));
    EXPECT_TRUE(AppIconCache::fromDesktopFiles(entries, QStringLiteral("org.example.Broken")).isNull());
    EXPECT_TRUE(AppIconCache::fromDesktopFiles(entries, QStringLiteral("unknown")).isNull());

    AppIconCache cache([&entries](const QString& id) { return AppIconCache::fromDesktopFiles(entries, id); });
    const QIcon fallback = cache.icon(QStringLiteral("org.example.Broken"));
    EXPECT_FALSE(fallback.isNull());
    EXPECT_NE(centreOf(fallback), QColor(Qt::red));
}

// Looked up once per application id and kept: two windows of one application share the first
// answer, and windows without an id share one entry.
TEST(AppIconCache, OneLookUpPerApplication)
{
    int lookups = 0;
    AppIconCache cache([&lookups](const QString& id) {
        ++lookups;
        QPixmap pixmap(16, 16);
        pixmap.fill(lookups == 1 ? Qt::green : Qt::yellow);
        return id == QStringLiteral("none") ? QIcon() : QIcon(pixmap);
    });
    CaptureWindow first;
    first.bundleID = QStringLiteral("org.example.Editor");
    first.pid = 100;
    CaptureWindow second = first;
    second.pid = 200;
    const QIcon a = cache.icon(first);
    const QIcon b = cache.icon(second);
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(a.cacheKey(), b.cacheKey());

    EXPECT_EQ(cache.icon(QString()).cacheKey(), cache.icon(QString()).cacheKey());
    EXPECT_EQ(lookups, 1) << "no look-up for an empty id";
    EXPECT_FALSE(cache.icon(QStringLiteral("none")).isNull());
    EXPECT_FALSE(cache.icon(QString()).isNull());
}
