/*
 * Exercises folder bookmarks, the save folder built on them and the disk space reading, using real
 * folders in temporary directories. A bookmark is a blob made from an existing folder; resolving
 * it gives the folder's path and a stale mark, or nothing when no suitable folder is there.
 * SaveFolder is driven through the same change, a chosen folder that disappears, and has to answer
 * with its default path and a warning. The capacity test also feeds in made-up statvfs figures, so
 * that the block arithmetic can be checked exactly.
 */
#include "model/SaveFolder.h"
#include "model/SettingsStore.h"
#include "platform/desktop/PathBookmarks.h"
#include "platform/desktop/VolumeCapacity.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace bastovin;

TEST(PathBookmarks, FindTheChosenFolderOrNoticeItIsGone)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Clips"));
    ASSERT_TRUE(QDir().mkpath(folder));
    PathBookmarks bookmarks;
    EXPECT_EQ(bookmarks.create(dir.filePath(QStringLiteral("missing"))), std::nullopt);

    const auto bookmark = bookmarks.create(folder);
    ASSERT_TRUE(bookmark);
    auto resolved = bookmarks.resolve(*bookmark);
    ASSERT_TRUE(resolved);
    // The expected path is canonical, so the check also holds when the temporary directory is
    // reached through a symbolic link.
    EXPECT_EQ(resolved->path, QFileInfo(folder).canonicalFilePath());
    EXPECT_FALSE(resolved->stale);

    // Another folder made at the same path (the old one kept aside, so its inode stays taken).
    ASSERT_TRUE(QDir().rename(folder, dir.filePath(QStringLiteral("Clips.old"))));
    ASSERT_TRUE(QDir().mkpath(folder));
    resolved = bookmarks.resolve(*bookmark);
    ASSERT_TRUE(resolved);
    EXPECT_TRUE(resolved->stale);

    // A regular file in its place, or nothing at all.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_EQ(bookmarks.resolve(*bookmark), std::nullopt);
    QFile file(folder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(bookmarks.resolve(*bookmark), std::nullopt);
    EXPECT_EQ(bookmarks.resolve("not a bookmark"), std::nullopt);

    // A folder that was a disk's mount point and now is a plain folder of the parent disk.
    QJsonObject blob
        = QJsonDocument::fromJson(*bookmarks.create(dir.filePath(QStringLiteral("Clips.old")))).object();
    // The blob still fits Clips.old in everything but this flag, so the mismatch alone has to make
    // resolve refuse it.
    blob.insert(QStringLiteral("mountRoot"), true);
    EXPECT_EQ(bookmarks.resolve(QJsonDocument(blob).toJson()), std::nullopt);
    EXPECT_TRUE(bookmarks.resolve(*bookmarks.create(QStringLiteral("/"))));
}

TEST(PathBookmarks, SaveFolderFallsBackWhenTheFolderIsGone)
{
    QTemporaryDir dir;
    SettingsStore store(dir.filePath(QStringLiteral("settings.json")));
    PathBookmarks bookmarks;
    // The last argument acts as the home folder: it is why the warning below can shorten the
    // chosen path to ~/Clips.
    SaveFolder folder(store, bookmarks, dir.filePath(QStringLiteral("Videos/Bastovin")), dir.path());
    const QString chosen = dir.filePath(QStringLiteral("Clips"));
    ASSERT_TRUE(QDir().mkpath(chosen));
    ASSERT_TRUE(folder.set(chosen));
    EXPECT_EQ(folder.resolve(), QFileInfo(chosen).canonicalFilePath());
    ASSERT_TRUE(QDir(chosen).removeRecursively());
    EXPECT_EQ(folder.resolve(), dir.filePath(QStringLiteral("Videos/Bastovin")));
    EXPECT_TRUE(
        folder.lastWarning().value_or(QString()).startsWith(QLatin1String("~/Clips isn't available")));
}

TEST(VolumeCapacity, ReadsWhatAnUnprivilegedWriteCanUse)
{
    QTemporaryDir dir;
    const auto space = diskSpaceFor(dir.path());
    ASSERT_TRUE(space);
    EXPECT_GT(space->total, 0);
    EXPECT_LE(space->free, space->total);
    EXPECT_EQ(space->available, space->free);
    EXPECT_EQ(diskSpaceFor(dir.filePath(QStringLiteral("missing"))), std::nullopt);

    // The struct keyword is needed, because the function statvfs hides the type of the same name.
    struct statvfs figures { };
    figures.f_frsize = 4096;
    figures.f_bsize = 65536;
    figures.f_blocks = 1000;
    figures.f_bfree = 500; // includes blocks held back for the system
    figures.f_bavail = 100;
    // Blocks are counted in f_frsize, not f_bsize: 1000 * 4096 = 4,096,000 in total. Free and
    // available both come from f_bavail, 100 * 4096 = 409,600; f_bfree would give 2,048,000.
    EXPECT_EQ(diskSpaceFromStatvfs(figures), (DiskSpace { 4'096'000, 409'600, 409'600 }));
    // A file system that reports no blocks has no known size, which must not be read as a full
    // disk.
    figures.f_blocks = 0;
    EXPECT_EQ(diskSpaceFromStatvfs(figures), std::nullopt);
}
