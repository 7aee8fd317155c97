/*
 * Opens three windows of its own and checks how a RecorderViewModel built on the desktop's seams
 * lists and pictures them. The stages build on one another: each awaits refreshWindows(), then
 * reads the catalogue's windows and thumbnails, and the later ones compare with what the first
 * refresh left. Windows are followed by id, because a position in the list holds only until the
 * next refresh.
 */
#include "common/WorkflowFakes.h"

#include "common/Fixtures.h"
#include "model/SaveFolder.h"
#include "platform/desktop/PathBookmarks.h"
#include "workflow/EngineAdapters.h"
#include "workflow/RecorderWindows.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace bastovin::test {
namespace {

using namespace Qt::StringLiterals;
using State = RecorderState;

// The recorder over the real X desktop: fixture windows listed with their application ids,
// sorted, followed as they are minimised and closed, and photographed.
TEST(RecorderOnTheDesktop, FollowsTheFixtureWindows)
{
    // The plain green is what the pixel check below looks for, and the second half of the class is
    // what the listing must give as bundleID.
    FixtureWindow alpha({ u"--title"_s, uniqueTitle(u"Alpha"_s), u"--class"_s, u"alpha,WorkflowAlpha"_s,
        u"--size"_s, u"400x300"_s, u"--color"_s, u"00ff00"_s });
    // Screen-sized, so that it stays listed when minimised (as a full-screen window would).
    FixtureWindow mike({ u"--title"_s, uniqueTitle(u"Mike"_s), u"--class"_s, u"mike,WorkflowMike"_s,
        u"--size"_s, u"1920x1080"_s, u"--pos"_s, u"0,0"_s, u"--undecorated"_s });
    FixtureWindow zulu({ u"--title"_s, uniqueTitle(u"Zulu"_s), u"--class"_s, u"zulu,WorkflowZulu"_s,
        u"--size"_s, u"300x200"_s, u"--color"_s, u"0000ff"_s });

    // Locals go in reverse order, so the model is destroyed before the stores and permissions it
    // was built on, and the folder holding their files goes last.
    QTemporaryDir folder;
    SettingsStore settings(folder.filePath(u"settings.json"_s));
    RecordingOptions::registerDefaults(settings);
    settings.set(QLatin1String(keys::windowCategory), u"all"_s);
    CropMemory crops(settings);
    PathBookmarks bookmarks;
    SaveFolder saveFolder(settings, bookmarks, folder.filePath(u"Recordings"_s), folder.path());
    auto permissions = PermissionService::forDesktop(std::make_shared<FakeOpener>());
    RecorderViewModel model(*permissions, RecorderSeams::forDesktop(settings, crops, saveFolder));

    auto indexOf = [&](quint32 id) {
        const auto& windows = model.catalogue().windows();
        for (qsizetype i = 0; i < windows.size(); ++i)
            if (windows[i].id == id)
                return i;
        // Typed to match `i`: a lambda with two returns needs both to deduce the same type.
        return qsizetype(-1);
    };

    test::await(model.catalogue().refreshWindows());
    const qsizetype a = indexOf(alpha.id()), m = indexOf(mike.id()), z = indexOf(zulu.id());
    // These stop the test on a missing window, since its -1 would index outside the list below.
    ASSERT_GE(a, 0);
    ASSERT_GE(m, 0);
    ASSERT_GE(z, 0);
    EXPECT_LT(a, m) << "sorted by application";
    EXPECT_LT(m, z);
    EXPECT_EQ(model.catalogue().windows()[a].bundleID, u"WorkflowAlpha"_s);
    EXPECT_EQ(model.catalogue().windows()[z].bundleID, u"WorkflowZulu"_s);
    EXPECT_TRUE(model.catalogue().windows()[m].isOnScreen);
    EXPECT_TRUE(permissions->screenGranted());
    EXPECT_FALSE(permissions->captureDenied());

    for (const FixtureWindow* window : { &alpha, &mike, &zulu }) {
        // An id without a picture yields a null image, so the check below covers that too.
        const QImage picture = model.catalogue().thumbnails().value(window->id());
        ASSERT_FALSE(picture.isNull()) << window->hexId().toStdString();
        EXPECT_EQ(picture.width(), 520);
        const CaptureWindow& listed = model.catalogue().windows()[indexOf(window->id())];
        // The height follows the listed frame's proportions: a 400x300 frame gives 520 * 300 / 400
        // = 390, with 1.5 pixels allowed for rounding.
        EXPECT_NEAR(picture.height(), 520 * listed.frame.height() / listed.frame.width(), 1.5);
    }
    EXPECT_EQ(model.catalogue().thumbnails().value(alpha.id()).pixelColor(260, 100), QColor(0, 255, 0));

    // Minimised while chosen: off screen at the next refresh, and its picture, which cannot be
    // taken again, stays as it was.
    model.catalogue().selectWindow(model.catalogue().windows()[m]);
    // Copies of a QImage share this key, while a newly taken picture gets another even when its
    // pixels are equal.
    const qint64 mikePicture = model.catalogue().thumbnails().value(mike.id()).cacheKey();
    mike.minimize();
    QSignalSpy windowsChanged(&model.catalogue(), &RecorderWindows::windowsChanged);
    test::await(model.catalogue().refreshWindows());
    ASSERT_GE(indexOf(mike.id()), 0);
    EXPECT_FALSE(model.catalogue().windows()[indexOf(mike.id())].isOnScreen);
    EXPECT_GE(windowsChanged.count(), 1);
    EXPECT_EQ(model.catalogue().thumbnails().value(mike.id()).cacheKey(), mikePicture);

    zulu.end();
    // The window may stay listed for a while after its end, so each round lists again.
    EXPECT_TRUE(waitUntil([&] {
        test::await(model.catalogue().refreshWindows());
        return indexOf(zulu.id()) < 0;
    }));
    EXPECT_FALSE(model.catalogue().thumbnails().contains(zulu.id())) << "the closed window's picture goes too";
}

} // namespace
} // namespace bastovin::test
