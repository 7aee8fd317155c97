// What the X layer reads about windows, on the shared test desktop.
#include "common/Fixtures.h"
#include "platform/PlatformError.h"
#include "platform/x11/Connection.h"
#include "platform/x11/Windows.h"

#include <gtest/gtest.h>

namespace bastovin::x11 {
namespace {

using bastovin::test::FixtureWindow;
using bastovin::test::run;
using bastovin::test::uniqueTitle;
using bastovin::test::waitUntil;

TEST(X11Windows, LooksUpAShownAMinimizedAWithdrawnAndADestroyedWindow)
{
    FixtureWindow shown({ QStringLiteral("--title"), uniqueTitle(QStringLiteral("Shown")),
        QStringLiteral("--size"), QStringLiteral("310x210") });
    FixtureWindow minimized({ QStringLiteral("--title"), uniqueTitle(QStringLiteral("Minimized")),
        QStringLiteral("--size"), QStringLiteral("300x200") });
    FixtureWindow withdrawn({ QStringLiteral("--title"), uniqueTitle(QStringLiteral("Withdrawn")),
        QStringLiteral("--size"), QStringLiteral("300x200") });
    FixtureWindow destroyed({ QStringLiteral("--title"), uniqueTitle(QStringLiteral("Destroyed")),
        QStringLiteral("--size"), QStringLiteral("300x200") });
    minimized.minimize();
    run(QStringLiteral("xdotool"),
        { QStringLiteral("windowunmap"), QStringLiteral("--sync"), withdrawn.hexId() });
    const qint64 destroyedPid = destroyed.pid();
    destroyed.end();

    Connection c;
    const auto state = lookupWindow(c, shown.id());
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->onScreen);
    EXPECT_EQ(state->geometry.size(), QSize(310, 210));

    const auto hidden = lookupWindow(c, minimized.id());
    ASSERT_TRUE(hidden);
    EXPECT_FALSE(hidden->onScreen);
    // Unmapped by its application, the window still exists: off screen, not gone.
    EXPECT_TRUE(waitUntil([&] {
        const auto w = lookupWindow(c, withdrawn.id());
        return w && !w->onScreen;
    }));
    EXPECT_EQ(lookupWindow(c, shown.id())->pid, shown.pid());
    // Gone; or, on a desktop where other programs start all the time, its id already given to
    // another program's window.
    EXPECT_TRUE(waitUntil([&] {
        const auto w = lookupWindow(c, destroyed.id());
        return !w || w->pid != destroyedPid;
    }));
}

TEST(X11Windows, TheProcessOfTheWindowInFront)
{
    FixtureWindow front({ QStringLiteral("--title"), uniqueTitle(QStringLiteral("Front")),
        QStringLiteral("--size"), QStringLiteral("300x200") });
    Connection c;
    // Other tests open windows that take the focus too: activate until ours is in front.
    EXPECT_TRUE(waitUntil([&] {
        run(QStringLiteral("xdotool"),
            { QStringLiteral("windowactivate"), QStringLiteral("--sync"), front.hexId() });
        return activeWindowPid(c) == front.pid();
    }));
}

TEST(X11Windows, ScreenSizesAreInXPixels)
{
    Connection c;
    const auto sizes = screenSizes(c);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.front(), QSize(1920, 1080));
}

TEST(X11Windows, NoDisplayIsCaptureDeclined)
{
    test::ScopedEnvironment noDisplay("DISPLAY", "");
    try {
        Connection c;
        FAIL() << "connected without a display";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.code(), PlatformError::kCaptureDeclined);
        EXPECT_EQ(error.message(), QStringLiteral("Window capture needs an X11 session."));
    }
}

} // namespace
} // namespace bastovin::x11
