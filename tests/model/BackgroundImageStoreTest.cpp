/*
 * Tests the store that keeps one background picture as a JPEG in a data folder and counts its
 * versions in the settings. Each test gets a fresh temporary folder, makes its own source pictures
 * with the helpers and imports them through the store. The tests then look at three things that
 * must agree: the stored file, the version number and the picture held in the cache. FixedChooser
 * takes the place of a file dialog, so the choosing paths run without a user.
 */
#include "model/BackgroundImageStore.h"

#include "model/RecordingOptions.h"
#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace bastovin;

namespace {

// Noise overwrites the red and blue entirely. It compresses badly, which makes the stored file
// large, and the fixed seed makes it the same on each run.
QImage pattern(int w, int h, bool noisy = false)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter(&image).fillRect(0, 0, w / 2, h / 2, Qt::red); // a red top-left quarter shows the orientation
    if (noisy) {
        QRandomGenerator random(7);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel(x, y, random.generate());
    }
    return image;
}

// Hands the path back so that a call can sit inside importImage. A failed save is reported but
// does not stop the test.
QString writeImage(const QString& path, const QImage& image, const char* format)
{
    EXPECT_TRUE(image.save(path, format));
    return path;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A JPEG whose EXIF orientation says "rotate 90° clockwise to show": an APP1 segment with
// one IFD entry (Orientation = 6) right after the start-of-image marker.
QByteArray rotatedJpeg(const QImage& image)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    // The lengths are given because the data contains zero bytes, and a QByteArray made from the
    // bare literal would end at the first one.
    const QByteArray tiff = QByteArray("II*\0\x08\0\0\0", 8) // little-endian header, first IFD at 8
        + QByteArray("\x01\0", 2) // one entry
        + QByteArray("\x12\x01\x03\0\x01\0\0\0\x06\0\0\0", 12) // 0x0112 SHORT ×1 = 6
        + QByteArray("\0\0\0\0", 4); // no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    // A JPEG segment length counts its own two bytes but not the marker. Here that is 6 + 26 + 2 =
    // 34, written high byte first although the TIFF data inside is little-endian.
    const int length = int(payload.size()) + 2;
    const QByteArray app1 = QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + payload;
    // The start-of-image marker is the first two bytes, so the segment goes between them and the
    // rest of the file.
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

// The member order matters: the settings and the store build their paths from dir and the store
// takes the settings, so dir must be constructed first and destroyed last.
class BackgroundImageStoreTest : public ::testing::Test {
protected:
    void SetUp() override { RecordingOptions::registerDefaults(settings); }
    QTemporaryDir dir;
    SettingsStore settings { dir.filePath(QStringLiteral("settings.json")) };
    BackgroundImageStore images { settings, dir.filePath(QStringLiteral("data/Bastovin")) };
    QString stored() const { return dir.filePath(QStringLiteral("data/Bastovin/background.jpg")); }
};

// Gives the same answer to each request and records the folder it was asked to start in. An empty
// answer, the initial state, means the user cancelled.
struct FixedChooser : ImageChooser {
    std::optional<QString> answer;
    QList<std::optional<QString>> asked;
    std::optional<QString> chooseImage(const QString& message, const std::optional<QString>& start) override
    {
        EXPECT_EQ(message, QStringLiteral("Choose a background image"));
        asked.append(start);
        return answer;
    }
};

} // namespace

TEST_F(BackgroundImageStoreTest, ImportStoresABoundedUprightJpegAndCountsVersions)
{
    // Before the first import there is no file, and loading gives a null image.
    EXPECT_TRUE(images.loadImage().isNull());
    ASSERT_TRUE(
        images.importImage(writeImage(dir.filePath(QStringLiteral("big.png")), pattern(6000, 4000), "PNG")));
    EXPECT_EQ(settings.intValue(keys::styleImageVersion), 1);
    QImageReader reader(stored());
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    // The longer side is brought down to 3840 and the shape kept: 3840 / 6000 = 0.64, and 4000 ×
    // 0.64 = 2560.
    EXPECT_EQ(reader.size(), QSize(3840, 2560));

    ASSERT_TRUE(
        images.importImage(writeImage(dir.filePath(QStringLiteral("small.png")), pattern(100, 50), "PNG")));
    EXPECT_EQ(settings.intValue(keys::styleImageVersion), 2);
    EXPECT_EQ(images.loadImage().size(), QSize(100, 50)); // never enlarged

    QFile rotated(dir.filePath(QStringLiteral("rotated.jpg")));
    ASSERT_TRUE(rotated.open(QIODevice::WriteOnly));
    rotated.write(rotatedJpeg(pattern(80, 40)));
    rotated.close();
    ASSERT_TRUE(images.importImage(rotated.fileName()));
    const QImage upright = images.loadImage();
    // The file holds 80 × 40 pixels, so swapped sides show that the orientation was applied to the
    // pixels on import.
    ASSERT_EQ(upright.size(), QSize(40, 80));
    // The red quarter was 40 × 20 at the top left. Turned clockwise it covers x from 20 to 39 and
    // y from 0 to 39, so x = 5 is blue and x = 35 red. The limit of 150 leaves room for JPEG loss.
    EXPECT_GT(qBlue(upright.pixel(5, 5)), 150); // the red quarter turned to the top right
    EXPECT_GT(qRed(upright.pixel(35, 5)), 150);
}

TEST_F(BackgroundImageStoreTest, AFailedImportChangesNothing)
{
    ASSERT_TRUE(
        images.importImage(writeImage(dir.filePath(QStringLiteral("first.png")), pattern(64, 64), "PNG")));
    const QByteArray before = readAll(stored());

    QFile text(dir.filePath(QStringLiteral("notes.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    EXPECT_FALSE(images.importImage(text.fileName()));
    EXPECT_FALSE(images.importImage(dir.filePath(QStringLiteral("missing.png"))));

    // A write that runs out of room half-way (a file size limit stands in for a full disk)
    // leaves the old picture whole.
    const QString noisy
        = writeImage(dir.filePath(QStringLiteral("noisy.png")), pattern(400, 400, true), "PNG");
    struct rlimit old { };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the file size limit raises this signal, which ends the process by default.
    // Ignored, it lets the write fail with an error instead, so this must come before the limit is
    // lowered.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit drops, because an ordinary process can raise that again up to the
    // untouched hard limit. The noisy source is already written by now, as it would not fit in
    // 4096 bytes either.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked after the limit is back, so that no other file this process
    // writes, such as test output, meets the small limit.
    const bool imported = images.importImage(noisy);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(imported);

    // Still 1 from the first import: none of the three failures counted as a new version.
    EXPECT_EQ(settings.intValue(keys::styleImageVersion), 1);
    EXPECT_EQ(readAll(stored()), before);
}

TEST_F(BackgroundImageStoreTest, CacheHoldsOnePicture)
{
    EXPECT_TRUE(images.cachedImage(0).isNull());
    ASSERT_TRUE(
        images.importImage(writeImage(dir.filePath(QStringLiteral("a.png")), pattern(30, 20), "PNG")));
    EXPECT_EQ(images.cachedImage(1).size(), QSize(30, 20));
    // With the file gone, only the held picture can answer the next calls.
    ASSERT_TRUE(QFile::remove(stored()));
    EXPECT_EQ(images.cachedImage(1).size(), QSize(30, 20)); // the same version is not read again
    // One picture for the whole process: another store of the folder holds it too.
    EXPECT_EQ(BackgroundImageStore(settings, dir.filePath(QStringLiteral("data/Bastovin"))).cachedImage(1).size(),
        QSize(30, 20));
    EXPECT_TRUE(images.cachedImage(2).isNull()); // no file: nothing, and the held picture stays
    EXPECT_EQ(images.cachedImage(1).size(), QSize(30, 20));
    ASSERT_TRUE(
        images.importImage(writeImage(dir.filePath(QStringLiteral("b.png")), pattern(50, 20), "PNG")));
    EXPECT_EQ(images.cachedImage(2).size(), QSize(50, 20));
    // The cache goes by version number, but the folder holds only the newest file. After version 2
    // was read, asking for 1 is a miss, and the read finds the 50 pixel wide picture.
    EXPECT_EQ(images.cachedImage(1).size(), QSize(50, 20)); // the old version is read again too
}

TEST_F(BackgroundImageStoreTest, ChoosingAndTheDesktopPicture)
{
    FixedChooser chooser;
    EXPECT_FALSE(images.chooseImage(chooser)); // cancelled
    QDir(dir.path()).mkpath(QStringLiteral("pics"));
    const QString picture = writeImage(dir.filePath(QStringLiteral("pics/wall.png")), pattern(20, 20), "PNG");
    EXPECT_TRUE(images.useDesktopPicture(picture, chooser));
    // The one request is the cancelled one above, so a readable wallpaper added none.
    EXPECT_EQ(chooser.asked.size(), 1); // the wallpaper imported without asking

    chooser.answer = picture;
    // A wallpaper that is not there falls back to the chooser, and the picture chosen is imported
    // instead.
    EXPECT_TRUE(images.useDesktopPicture(dir.filePath(QStringLiteral("pics/gone.jpg")), chooser));
    EXPECT_EQ(chooser.asked.last(), dir.filePath(QStringLiteral("pics"))); // asked in the wallpaper's folder
    EXPECT_TRUE(images.useDesktopPicture(std::nullopt, chooser));
    EXPECT_EQ(chooser.asked.last(), std::nullopt);
    // One direct import and two through the chooser. The cancelled choice did not count.
    EXPECT_EQ(settings.intValue(keys::styleImageVersion), 3);
}
