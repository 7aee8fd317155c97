// Show in Folder through a file manager on a bus of the test's own, and without one.
#include "common/AwaitTask.h"
#include "common/FakeFileManager.h"
#include "common/PrivateBus.h"
#include "platform/desktop/ShowInFolder.h"

#include <QList>
#include <QUrl>
#include <gtest/gtest.h>

namespace bastovin {
namespace {

using namespace Qt::StringLiterals;
using test::await;
using test::FakeFileManager;
using test::PrivateBus;

// The spaces and the # have to be percent-encoded in a file URL: a bare # would start the fragment
// and cut the file name short.
const QString kFile = u"/home/user/Videos/Bastovin/Recording 2024-05-01 10.00.00 #2.mp4"_s;

TEST(ShowInFolder, AsksTheFileManagerToShowTheFile)
{
    PrivateBus bus;
    FakeFileManager fileManager(bus.address());
    ASSERT_TRUE(fileManager.registered());
    QList<QUrl> opened;
    // Records each call, so the test can tell that the file manager alone dealt with the request
    // and the fallback stayed unused.
    const auto opener = [&](const QUrl& folder) {
        opened.append(folder);
        return true;
    };

    EXPECT_EQ(await(showInFolder(kFile, opener, bus.connect())), ShowInFolderResult::shownInFileManager);
    ASSERT_EQ(fileManager.shownItems().size(), 1);
    EXPECT_EQ(fileManager.shownItems()[0],
        QStringList { u"file:///home/user/Videos/Bastovin/Recording%202024-05-01%2010.00.00%20%232.mp4"_s });
    EXPECT_TRUE(opened.isEmpty());
}

// Nothing on this bus offers the file manager service, so the request falls through to the opener,
// which is given the parent folder and not the file.
TEST(ShowInFolder, OpensTheFolderWhenNoFileManagerAnswers)
{
    PrivateBus bus;
    QList<QUrl> opened;
    bool openerWorks = true;
    const auto opener = [&](const QUrl& folder) {
        opened.append(folder);
        return openerWorks;
    };

    EXPECT_EQ(await(showInFolder(kFile, opener, bus.connect())), ShowInFolderResult::folderOpened);
    EXPECT_EQ(opened, QList<QUrl> { QUrl::fromLocalFile(u"/home/user/Videos/Bastovin"_s) });

    // The opener is the last resort, so its false becomes the final result. It is still called,
    // which makes two entries in the list.
    openerWorks = false;
    EXPECT_EQ(await(showInFolder(kFile, opener, bus.connect())), ShowInFolderResult::failed);
    EXPECT_EQ(opened.size(), 2);
}

} // namespace
} // namespace bastovin
