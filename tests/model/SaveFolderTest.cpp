/*
 * Checks where recordings are saved and what they are called. A SaveFolder is built over a real
 * settings store and a fake bookmark provider, with a home folder inside a temporary directory.
 * The tests choose, move, block and reset folders on disk, then compare what resolve returns with
 * the warning, the shown path and the access calls the fake has recorded. Bookmark and path are
 * stored under separate keys: the bookmark finds the folder, while the path serves for display and
 * warnings. The last two tests call static functions and need none of this.
 */
#include "model/SaveFolder.h"

#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

using namespace bastovin;

namespace {

// Bookmarks that are the path itself; a test can mark one stale. Access is counted.
struct FakeBookmarks : FolderBookmarks {
    // Folders whose bookmark resolves but is reported as stale, until create is called for them
    // again.
    QStringList stale;
    // Each call is appended, so these lists show the order of calls and also any repeated one.
    QStringList started, stopped;
    bool refuse = false;

    std::optional<QByteArray> create(const QString& folder) override
    {
        if (refuse)
            return std::nullopt;
        // A new bookmark is fresh by definition; this lets a test see that one was made.
        stale.removeAll(folder);
        return (QStringLiteral("bookmark:") + folder).toUtf8();
    }
    std::optional<Resolved> resolve(const QByteArray& bookmark) override
    {
        // Cuts off the nine characters of "bookmark:"; the check below rejects bytes that did not
        // begin with them.
        const QString path = QString::fromUtf8(bookmark).remove(0, 9);
        // A regular file at the path passes this check too, so it is left to SaveFolder to notice
        // that the resolved path is no folder.
        if (!bookmark.startsWith("bookmark:") || !QFileInfo::exists(path))
            return std::nullopt;
        return Resolved { path, stale.contains(path) };
    }
    void startAccess(const QString& f) override { started.append(f); }
    void stopAccess(const QString& f) override { stopped.append(f); }
};

class SaveFolderTest : public ::testing::Test {
protected:
    // Only the chosen folder is made up front. The default one is left out so that a test can see
    // resolve create it.
    void SetUp() override { QDir().mkpath(chosen); }

    QTemporaryDir dir;
    QString home = dir.filePath(QStringLiteral("home/user"));
    QString chosen = dir.filePath(QStringLiteral("home/user/Clips"));
    QString defaultFolder = dir.filePath(QStringLiteral("home/user/Videos/Bastovin"));
    SettingsStore store { dir.filePath(QStringLiteral("settings.json")) };
    FakeBookmarks bookmarks;
    // Declared last because it goes on using the store and the bookmarks after construction, so
    // both must be built before it and destroyed after it.
    SaveFolder folder { store, bookmarks, defaultFolder, home };

    QString expectedWarning(const QString& what) const
    {
        return what
            + QStringLiteral(
                " isn't available (moved, deleted or on a disk that isn't connected), so recordings are "
                "being saved to ~/Videos/Bastovin. Choose a folder again in Settings.");
    }
};

} // namespace

TEST_F(SaveFolderTest, NothingChosenGivesTheDefaultFolder)
{
    EXPECT_EQ(folder.displayPath(), QStringLiteral("~/Videos/Bastovin"));
    EXPECT_FALSE(folder.isCustom());
    EXPECT_EQ(folder.resolve(), defaultFolder);
    EXPECT_TRUE(QFileInfo(defaultFolder).isDir());
    EXPECT_EQ(folder.lastWarning(), std::nullopt);
}

// Walks one choice through its states: present, deleted, replaced by a file, nameless, back again,
// and reset. Falling back never clears the choice, which is why the folder is found again once it
// returns.
TEST_F(SaveFolderTest, AChosenFolderAndItsFallbacks)
{
    ASSERT_TRUE(folder.set(chosen));
    EXPECT_TRUE(folder.isCustom());
    EXPECT_EQ(folder.displayPath(), QStringLiteral("~/Clips"));
    EXPECT_EQ(folder.resolve(), chosen);
    EXPECT_EQ(folder.lastWarning(), std::nullopt);

    // Gone: the default folder, a warning naming the chosen one, and the choice is kept.
    ASSERT_TRUE(QDir(chosen).removeRecursively());
    EXPECT_EQ(folder.resolve(), defaultFolder);
    EXPECT_EQ(folder.lastWarning(), expectedWarning(QStringLiteral("~/Clips")));
    EXPECT_TRUE(folder.isCustom());

    // Now a regular file: the same fallback, not a failure.
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QString error;
    EXPECT_EQ(folder.resolve(&error), defaultFolder);
    // Falling back counts as success, so the problem shows in lastWarning and the error text stays
    // empty.
    EXPECT_TRUE(error.isEmpty());
    // Takes away the stored path but leaves the bookmark. The folder still counts as chosen, yet
    // there is no name to show, so the warning uses a general phrase.
    store.remove(keys::saveFolderPath);
    EXPECT_EQ(folder.resolve(), defaultFolder);
    EXPECT_EQ(folder.lastWarning(), expectedWarning(QStringLiteral("the folder you chose")));

    // Back again: the warning goes with the next resolve.
    ASSERT_TRUE(QFile::remove(chosen));
    QDir().mkpath(chosen);
    // The path was removed above, so it is the bookmark that leads back to the folder.
    EXPECT_EQ(folder.resolve(), chosen);
    EXPECT_EQ(folder.lastWarning(), std::nullopt);

    folder.reset();
    EXPECT_FALSE(folder.isCustom());
    EXPECT_FALSE(store.hasStoredValue(keys::saveFolderPath));
    EXPECT_EQ(folder.resolve(), defaultFolder);
}

TEST_F(SaveFolderTest, AStaleBookmarkIsMadeAgain)
{
    ASSERT_TRUE(folder.set(chosen));
    // Has to come after set, because making a bookmark clears the stale mark.
    bookmarks.stale.append(chosen);
    const auto before = store.dataValue(keys::saveFolderBookmark);
    // A wrong path on purpose: resolve has to follow the bookmark and then correct this entry.
    store.set(keys::saveFolderPath, QStringLiteral("/old/place"));
    EXPECT_EQ(folder.resolve(), chosen);
    EXPECT_FALSE(bookmarks.stale.contains(chosen)); // bookmarked afresh
    // The fake derives its bytes from the path alone, so a renewed bookmark is equal to the old
    // one.
    EXPECT_EQ(store.dataValue(keys::saveFolderBookmark), before);
    EXPECT_EQ(folder.displayPath(), QStringLiteral("~/Clips")); // the shown path follows the folder
}

TEST_F(SaveFolderTest, AccessIsHeldForOneFolderAtATime)
{
    const QString other = dir.filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(other);
    ASSERT_TRUE(folder.set(chosen));
    folder.resolve();
    folder.resolve();
    // Two resolves but one start: access already held for a folder is not asked for again.
    EXPECT_EQ(bookmarks.started, QStringList { chosen });
    ASSERT_TRUE(folder.set(other));
    EXPECT_EQ(bookmarks.stopped, QStringList { chosen });
    folder.resolve();
    EXPECT_EQ(bookmarks.started, (QStringList { chosen, other }));
    EXPECT_EQ(folder.displayPath(), other); // outside home: no tilde

    bookmarks.refuse = true;
    // No bookmark can be made, so set must fail before it touches the current choice or its
    // access.
    EXPECT_FALSE(folder.set(chosen)); // nothing changes
    EXPECT_EQ(folder.resolve(), other);
    folder.reset();
    EXPECT_EQ(bookmarks.stopped, (QStringList { chosen, other }));
}

TEST_F(SaveFolderTest, OnlyAFolderThatCannotBeMadeFails)
{
    // Opening a file for writing does not create missing folders, so the parent must exist before
    // the blocker can be placed.
    QDir().mkpath(dir.filePath(QStringLiteral("home/user/Videos")));
    QFile blocker(defaultFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    EXPECT_EQ(folder.resolve(&error), std::nullopt);
    // Only the beginning is compared; what follows it is left open.
    EXPECT_TRUE(error.startsWith(QLatin1String("Couldn't create the folder ~/Videos/Bastovin")))
        << error.toStdString();
}

TEST(SaveFolder, TildeAbbreviation)
{
    // Home must match whole path components: /home/user is a prefix of /home/user2 as text but not
    // as a folder. A trailing slash on either side makes no difference, and a home of / shortens
    // nothing.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        { "/home/u", "/home/u", "~" },
        { "/home/u/", "/home/u", "~" },
        { "/home/u/x", "/home/u", "~/x" },
        { "/home/u/x", "/home/u/", "~/x" },
        { "/home/user2/x", "/home/user", "/home/user2/x" },
        { "/srv/x", "/home/u", "/srv/x" },
        { "/srv/x", "/", "/srv/x" },
    };
    for (const auto& [path, home, expected] : cases)
        EXPECT_EQ(SaveFolder::abbreviateWithTilde(QString::fromLatin1(path), QString::fromLatin1(home)),
            QString::fromLatin1(expected))
            << path << " " << home;
}

TEST(SaveFolder, FileNamesAreLocalTimeAndNeverTaken)
{
    // Pins the zone so that the names do not depend on the machine. It must come before the first
    // local time is formatted.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    const QDateTime afternoon(QDate(2025, 3, 5), QTime(14, 7, 9));
    EXPECT_EQ(SaveFolder::outputFileName(afternoon), QStringLiteral("Recording 2025-03-05 14.07.09.mp4"));
    EXPECT_EQ(SaveFolder::outputFileName(QDateTime(QDate(2025, 3, 5), QTime(23, 5, 9))),
        QStringLiteral("Recording 2025-03-05 23.05.09.mp4"));
    // Across the spring change of clocks, in the zone's own local time.
    const QTimeZone utc = QTimeZone::utc();
    // Berlin's clocks jump from 02:00 to 03:00 at 01:00 UTC that day. So 00:30 UTC is 01:30 local,
    // one hour ahead, and 01:30 UTC is 03:30, two hours ahead.
    EXPECT_EQ(SaveFolder::outputFileName(QDateTime(QDate(2025, 3, 30), QTime(0, 30), utc)),
        QStringLiteral("Recording 2025-03-30 01.30.00.mp4"));
    EXPECT_EQ(SaveFolder::outputFileName(QDateTime(QDate(2025, 3, 30), QTime(1, 30), utc)),
        QStringLiteral("Recording 2025-03-30 03.30.00.mp4"));

    QTemporaryDir dir;
    const QString first = SaveFolder::nextRecordingPath(dir.path(), afternoon);
    EXPECT_EQ(first, dir.filePath(QStringLiteral("Recording 2025-03-05 14.07.09.mp4")));
    // An empty file is enough to take a name. With the plain name and " 2" both gone, the next
    // free one ends in " 3".
    for (const QString& taken :
        { first, dir.filePath(QStringLiteral("Recording 2025-03-05 14.07.09 2.mp4")) }) {
        QFile file(taken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(SaveFolder::nextRecordingPath(dir.path(), afternoon),
        dir.filePath(QStringLiteral("Recording 2025-03-05 14.07.09 3.mp4")));
}
