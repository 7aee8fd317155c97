/*
 * Checks how an application id becomes an icon, through a look-up function handed to the cache.
 * The tests write desktop entries and small icon themes into temporary folders and point Qt's
 * process-wide theme search path and theme name at them, which has to happen before an icon is
 * asked for by name. Solid colours then tell the sources apart, since the middle pixel of the
 * drawn icon says which picture was taken. Where the look-up finds nothing, the cache itself must
 * still hand out an icon that shows something.
 */
#include "ui/AppIconCache.h"

#include "platform/desktop/DesktopEntries.h"
#include "ui/Icon.h"
#include "ui/Icons.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace bastovin;
using namespace bastovin::ui;

namespace {

// QFile does not create folders, so the parents are made first. The file is closed when it goes
// out of scope, so its whole text is on disk once this returns. A failed ASSERT leaves only this
// helper; the calling test goes on and fails at its own checks.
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

// For a solid square the middle pixel is the colour of the whole picture. An icon without a
// picture yields an empty image, where the read gives an invalid colour that equals none of the
// expected ones.
QColor centreOf(const QIcon& icon)
{
    return icon.pixmap(QSize(32, 32)).toImage().pixelColor(16, 16);
}

// The strongest coverage of any pixel of the icon drawn at `size` pixels.
int strongestAlpha(const QIcon& icon, int size)
{
    // An icon without a picture gives an image of 0 × 0, so the loops do not run and the answer is
    // 0, the same as for a fully clear one.
    const QImage image = icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            strongest = std::max(strongest, qAlpha(image.pixel(x, y)));
    return strongest;
}

} // namespace

// An icon named by path, by a name in the icon theme, or not found at all: the first two are
// the application's own pictures, the last the drawn window symbol.
TEST(AppIconCache, FindsIconsThroughTheDesktopFilesAndTheTheme)
{
    // Declared first and so removed last: an icon made from a file path may read its picture only
    // when it is first drawn.
    QTemporaryDir dir;
    const QString pictures = dir.filePath(QStringLiteral("pictures"));
    QDir().mkpath(pictures);
    ASSERT_TRUE(square(Qt::red).save(pictures + QStringLiteral("/editor.png")));
    // A small icon theme of our own.
    const QString theme = dir.filePath(QStringLiteral("icons/testtheme"));
    // The index is what makes the folder a theme for Qt. Its one directory is fixed at 32, the
    // size centreOf asks for, so the blue picture fits without scaling.
    write(theme + QStringLiteral("/index.theme"),
        "[Icon Theme]\nName=testtheme\nDirectories=32x32/apps\n\n[32x32/apps]\nSize=32\nType=Fixed\n");
    QDir().mkpath(theme + QStringLiteral("/32x32/apps"));
    ASSERT_TRUE(square(Qt::blue).save(theme + QStringLiteral("/32x32/apps/org.example.Player.png")));
    // The search path is the folder that holds themes, and the theme name is the folder inside it.
    QIcon::setThemeSearchPaths({ dir.filePath(QStringLiteral("icons")) });
    QIcon::setThemeName(QStringLiteral("testtheme"));

    const QString apps = dir.filePath(QStringLiteral("applications"));
    write(apps + QStringLiteral("/org.example.Editor.desktop"),
        "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\nIcon=" + pictures.toUtf8()
            + "/editor.png\n");
    write(apps + QStringLiteral("/org.example.Player.desktop"),
        "[Desktop Entry]\nType=Application\nName=Player\nExec=player\nIcon=org.example.Player\n");
    // This entry is valid and only its picture is missing, whereas "unknown" further down has no
    // entry at all; both must give a null icon.
    write(apps + QStringLiteral("/org.example.Broken.desktop"),
        "[Desktop Entry]\nType=Application\nName=Broken\nExec=broken\nIcon=/no/such/picture.png\n");
    const DesktopEntries entries({ apps });

    EXPECT_EQ(centreOf(AppIconCache::fromDesktopFiles(entries, QStringLiteral("org.example.Editor"))),
        QColor(Qt::red));
    EXPECT_EQ(centreOf(AppIconCache::fromDesktopFiles(entries, QStringLiteral("org.example.Player"))),
        QColor(Qt::blue));
    EXPECT_TRUE(AppIconCache::fromDesktopFiles(entries, QStringLiteral("org.example.Broken")).isNull());
    EXPECT_TRUE(AppIconCache::fromDesktopFiles(entries, QStringLiteral("unknown")).isNull());

    // The function refers to `entries`, which is declared before the cache and therefore outlives
    // it.
    AppIconCache cache([&entries](const QString& id) { return AppIconCache::fromDesktopFiles(entries, id); });
    // The direct look-up above gave a null icon for this id, so the icon returned here is the
    // cache's own replacement.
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
        // The colour depends on the count: a second look-up would return a yellow icon instead of
        // the first green one.
        pixmap.fill(lookups == 1 ? Qt::green : Qt::yellow);
        return id == QStringLiteral("none") ? QIcon() : QIcon(pixmap);
    });
    CaptureWindow first;
    first.bundleID = QStringLiteral("org.example.Editor");
    first.pid = 100;
    CaptureWindow second = first;
    // Only the process differs, so a cache keyed by anything but the application id would look up
    // twice here.
    second.pid = 200;
    const QIcon a = cache.icon(first);
    const QIcon b = cache.icon(second);
    EXPECT_EQ(lookups, 1);
    // Icons built separately have different cache keys even when they look alike, so equal keys
    // show that the very same icon was handed out.
    EXPECT_EQ(a.cacheKey(), b.cacheKey());

    EXPECT_EQ(cache.icon(QString()).cacheKey(), cache.icon(QString()).cacheKey());
    EXPECT_EQ(lookups, 1) << "no look-up for an empty id";
    // The look-up answers this id with a null icon. It comes after the count check because a new
    // id needs a look-up of its own.
    EXPECT_FALSE(cache.icon(QStringLiteral("none")).isNull());
    EXPECT_FALSE(cache.icon(QString()).isNull());
}

// A scalable icon that draws nothing at a card's size gives way to the theme's fixed-size picture
// of it, and without one to the window symbol; a scalable icon that draws stays itself.
TEST(AppIconCache, AnIconThatDrawsNothingSmallFallsBackToTheThemesPixelSizesThenTheSymbol)
{
    QTemporaryDir dir;
    const QString theme = dir.filePath(QStringLiteral("icons/fallbacktheme"));
    // A fixed directory fits only its own size, so at 16 pixels the 48 one does not match, while
    // the scalable one covers 8 to 512 and does. Qt therefore picks the scalable picture there.
    write(theme + QStringLiteral("/index.theme"),
        "[Icon Theme]\nName=fallbacktheme\nDirectories=48x48/apps,scalable/apps\n\n"
        "[48x48/apps]\nSize=48\nType=Fixed\n\n"
        "[scalable/apps]\nSize=48\nMinSize=8\nMaxSize=512\nType=Scalable\n");
    // Red text a hundredth of the icon high: at 16 pixels nothing but faint specks of smoothing.
    const QByteArray tinyText = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\" "
                                "viewBox=\"0 0 48 48\"><text x=\"0\" y=\"40\" font-size=\"0.5\" "
                                "fill=\"#ff0000\">MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM</text></svg>";
    const QByteArray blueSquare
        = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\" "
          "viewBox=\"0 0 48 48\"><rect width=\"48\" height=\"48\" fill=\"#0000ff\"/></svg>";
    write(theme + QStringLiteral("/scalable/apps/org.example.Terminal.svg"), tinyText);
    write(theme + QStringLiteral("/scalable/apps/org.example.Blank.svg"), tinyText);
    // Terminal and Drawn exist both as a scalable and as a fixed-size picture, Blank only as a
    // scalable one. Terminal can therefore fall back to green, and Blank has nothing left but the
    // symbol.
    write(theme + QStringLiteral("/scalable/apps/org.example.Drawn.svg"), blueSquare);
    QDir().mkpath(theme + QStringLiteral("/48x48/apps"));
    QImage green(48, 48, QImage::Format_ARGB32);
    green.fill(Qt::green);
    ASSERT_TRUE(green.save(theme + QStringLiteral("/48x48/apps/org.example.Terminal.png")));
    ASSERT_TRUE(green.save(theme + QStringLiteral("/48x48/apps/org.example.Drawn.png")));
    QIcon::setThemeSearchPaths({ dir.filePath(QStringLiteral("icons")) });
    QIcon::setThemeName(QStringLiteral("fallbacktheme"));
    // Guards the premise: if Qt chose the green picture by itself, the Terminal case would pass
    // without any fallback at work.
    ASSERT_LT(strongestAlpha(QIcon::fromTheme(QStringLiteral("org.example.Terminal")), 16), 32)
        << "the theme's own pick at 16 pixels is the scalable picture, which draws nothing";

    // Nothing is written to this folder, so no desktop entry names an icon and the ids themselves
    // have to be found in the theme.
    const DesktopEntries entries({ dir.filePath(QStringLiteral("applications")) });
    AppIconCache cache([&entries](const QString& id) { return AppIconCache::fromDesktopFiles(entries, id); });
    const struct {
        const char* id;
        QColor shown; // invalid: the window symbol
    } cases[] = {
        { "org.example.Terminal", QColor(Qt::green) },
        { "org.example.Drawn", QColor(Qt::blue) },
        { "org.example.Blank", QColor() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const QIcon icon = cache.icon(QString::fromLatin1(c.id));
        // Half of full coverage is far above the limit of 32 used for faint specks, so smoothing
        // alone cannot pass.
        EXPECT_GE(strongestAlpha(icon, 16), 128) << "something shows at a card's size";
        if (c.shown.isValid()) {
            EXPECT_EQ(icon.pixmap(QSize(16, 16)).toImage().pixelColor(8, 8).name(), c.shown.name());
            EXPECT_EQ(centreOf(icon).name(), c.shown.name());
        } else {
            // The look-up itself reports nothing for Blank, which shows that the symbol is added
            // by the cache. The drawn images are compared because the symbol has no single colour
            // to test for.
            EXPECT_TRUE(AppIconCache::fromDesktopFiles(entries, QString::fromLatin1(c.id)).isNull());
            EXPECT_TRUE(icon.pixmap(QSize(16, 16)).toImage()
                == icons::icon(Icon::macwindow).pixmap(QSize(16, 16)).toImage())
                << "the window symbol";
        }
    }
}
