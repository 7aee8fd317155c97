// The recorder's tab step and toolbar cut against Debian's Chromium on the test desktop, with
// the real window listing, pictures and tab service. Serial: switching tabs brings the
// browser's window to the front, and its pictures need it shown.
#include "common/WorkflowFakes.h"

#include "common/ChromiumFixture.h"
#include "common/Fixtures.h"
#include "platform/browser/BrowserTexts.h"
#include "platform/browser/ChromeTabService.h"
#include "workflow/EngineAdapters.h"
#include "workflow/WorkflowTexts.h"
#include "workflow/RecorderWindows.h"
#include "workflow/RecorderTabs.h"

#include <gtest/gtest.h>

namespace bastovin::test {
namespace {

using namespace Qt::StringLiterals;
using Step = RecorderStep;
namespace texts = workflow::texts;

// The recorder over this desktop's windows and one test browser; the rest stays fake.
struct ChromiumRecorder {
    QTemporaryDir folder;
    SettingsStore settings { folder.filePath(u"settings.json"_s) };
    CropMemory crops { settings };
    std::shared_ptr<FakeProbes> probes = std::make_shared<FakeProbes>();
    std::shared_ptr<FakeOpener> opener = std::make_shared<FakeOpener>();
    std::unique_ptr<PermissionService> permissions;
    std::unique_ptr<RecorderViewModel> model;

    explicit ChromiumRecorder(const ChromiumFixture& chromium)
    {
        RecordingOptions::registerDefaults(settings);
        settings.set(keys::windowCategory, u"all"_s);
        permissions = std::make_unique<PermissionService>(probes, opener, std::make_shared<FakeRelauncher>());
        RecorderSeams seams;
        seams.settings = &settings;
        seams.crops = &crops;
        seams.clock = std::make_shared<SteadyClock>();
        seams.windowSource = std::make_shared<EngineWindowSource>();
        seams.devices = std::make_shared<FakeDeviceCatalog>();
        seams.tabs = std::make_shared<browser::ChromeTabService>(chromium.locator());
        seams.countdown = std::make_shared<FakeCountdown>();
        seams.categoryOf = [](const QString&) { return AppCategory::other; };
        seams.isApplicationActive = [] { return true; };
        model = std::make_unique<RecorderViewModel>(*permissions, std::move(seams));
    }

    // The listed window of the browser whose title starts with one of `titles`, once the
    // browser has given it the page's title.
    std::optional<CaptureWindow> browserWindow(const ChromiumFixture& chromium, const QStringList& titles)
    {
        std::optional<CaptureWindow> found;
        waitUntil(
            [&] {
                test::await(model->catalogue().refreshWindows());
                for (const CaptureWindow& w : model->catalogue().windows())
                    for (const QString& title : titles)
                        if (w.pid == chromium.pid() && w.title.startsWith(title + u" - "_s))
                            found = w;
                return found.has_value();
            },
            30000);
        if (!found)
            for (const CaptureWindow& w : model->catalogue().windows())
                ADD_FAILURE() << "listed: " << w.title.toStdString() << " pid " << w.pid;
        return found;
    }

    // Picks the window and waits for its tabs to be listed.
    bool pick(const CaptureWindow& window)
    {
        model->catalogue().pickWindow(window);
        return waitUntil([&] { return !model->tabs().tabsState().is(TabsState::Kind::loading); }, 15000);
    }
};

QString xTitleOf(const ChromiumFixture& chromium, quint32 window)
{
    for (const x11::ClientWindow& w : chromium.windows())
        if (w.id == window)
            return w.title;
    return {};
}

// The colour most of a picture's lower half shows: the page's, below the browser's toolbar.
QColor pageColour(const QImage& picture)
{
    return picture.pixelColor(picture.width() / 2, picture.height() * 3 / 4);
}

TEST(RecorderTabsChromium, ListsSwitchesAndPreviewsTheTabsOfTheChosenWindow)
{
    TestPages pages;
    const QColor alphaColour(200, 30, 30);
    const QColor betaColour(30, 30, 200);
    ChromiumFixture chromium({ pages.page(u"Alpha"_s, alphaColour), pages.page(u"Beta"_s, betaColour) });
    chromium.openWindow({ pages.page(u"Gamma"_s, Qt::green), pages.page(u"Delta"_s, Qt::yellow) });
    ASSERT_TRUE(chromium.waitForWindows(2));
    ChromiumRecorder r(chromium);
    const auto window = r.browserWindow(chromium, { u"Alpha"_s, u"Beta"_s });
    ASSERT_TRUE(window) << "the first browser window is listed";
    EXPECT_TRUE(RecorderWindows::isBrowserWindow(*window)) << window->bundleID.toStdString();

    // Its two tabs, the one it shows flagged.
    ASSERT_TRUE(r.pick(*window));
    ASSERT_EQ(r.model->tabs().tabsState(), TabsState::idle()) << r.model->tabs().tabsState().reason.toStdString();
    ASSERT_TRUE(r.model->tabs().chromeTabs());
    const std::vector<browser::Tab> listed = r.model->tabs().chromeTabs()->tabs;
    ASSERT_EQ(listed.size(), 2u);
    QStringList titles { listed[0].title, listed[1].title };
    titles.sort();
    EXPECT_EQ(titles, (QStringList { u"Alpha"_s, u"Beta"_s }));
    const auto shown
        = std::find_if(listed.begin(), listed.end(), [](const browser::Tab& t) { return t.isActive; });
    ASSERT_NE(shown, listed.end());
    EXPECT_EQ(
        std::count_if(listed.begin(), listed.end(), [](const browser::Tab& t) { return t.isActive; }), 1);
    EXPECT_EQ(window->title, shown->title + u" - Chromium"_s);
    const browser::Tab other = listed[shown == listed.begin() ? 1 : 0];

    // Choosing the other tab: the X window shows it, the next listing flags it, the recorder
    // goes on to the options.
    test::await(r.model->tabs().activateTab(other));
    EXPECT_EQ(r.model->catalogue().step(), Step::options);
    EXPECT_FALSE(r.model->notice());
    EXPECT_TRUE(
        waitUntil([&] { return xTitleOf(chromium, window->id) == other.title + u" - Chromium"_s; }, 15000))
        << xTitleOf(chromium, window->id).toStdString();
    test::await(r.model->tabs().loadTabs());
    ASSERT_TRUE(r.model->tabs().chromeTabs());
    for (const browser::Tab& tab : r.model->tabs().chromeTabs()->tabs)
        EXPECT_EQ(tab.isActive, tab.targetId == other.targetId) << tab.title.toStdString();

    // Previews of both tabs, each showing its own page; then the browser shows the chosen tab
    // again.
    test::await(r.model->tabs().captureTabPreviews());
    EXPECT_FALSE(r.model->tabs().isCapturingTabPreviews());
    const QImage alpha = r.model->tabs().tabThumbnails().value(
        std::find_if(listed.begin(), listed.end(), [](const browser::Tab& t) {
            return t.title == u"Alpha"_s;
        })->previewKey());
    const QImage beta = r.model->tabs().tabThumbnails().value(
        std::find_if(listed.begin(), listed.end(), [](const browser::Tab& t) {
            return t.title == u"Beta"_s;
        })->previewKey());
    ASSERT_FALSE(alpha.isNull());
    ASSERT_FALSE(beta.isNull());
    EXPECT_EQ(alpha.width(), 520);
    EXPECT_NE(alpha, beta);
    EXPECT_EQ(pageColour(alpha), alphaColour) << pageColour(alpha).name().toStdString();
    EXPECT_EQ(pageColour(beta), betaColour) << pageColour(beta).name().toStdString();
    EXPECT_TRUE(
        waitUntil([&] { return xTitleOf(chromium, window->id) == other.title + u" - Chromium"_s; }, 15000))
        << xTitleOf(chromium, window->id).toStdString();

    // The browser gone: the tab step says so.
    chromium.kill();
    test::await(r.model->tabs().loadTabs());
    EXPECT_EQ(r.model->tabs().tabsState(), TabsState::unavailable(u"The browser isn't running."_s));
    EXPECT_FALSE(r.model->tabs().chromeTabs());
}

TEST(RecorderTabsChromium, WithoutTheDebuggingPortTheTabStepAsksForAccess)
{
    TestPages pages;
    ChromiumFixture chromium({ pages.page(u"Closed"_s, Qt::gray) }, false);
    ChromiumRecorder r(chromium);
    const auto window = r.browserWindow(chromium, { u"Closed"_s });
    ASSERT_TRUE(window);
    ASSERT_TRUE(r.pick(*window));
    EXPECT_EQ(r.model->tabs().tabsState(), TabsState::needsPermission());
    EXPECT_FALSE(r.model->tabs().chromeTabs());
    EXPECT_EQ(r.model->catalogue().step(), Step::tab);

    r.model->tabs().openAutomationSettings();
    EXPECT_EQ(r.opener->calls, QStringList { u"help "_s + texts::browserHelpTitle });
    EXPECT_EQ(
        r.opener->helpTexts, QStringList { browser::browserText(browser::BrowserText::NotAuthorizedHelp) });
}

TEST(RecorderTabsChromium, TheToolbarIsMeasuredAndCutOffTheCrop)
{
    TestPages pages;
    const QColor page(40, 160, 90);
    ChromiumFixture chromium({ pages.page(u"Toolbar"_s, page) });
    ChromiumRecorder r(chromium);
    const auto window = r.browserWindow(chromium, { u"Toolbar"_s });
    ASSERT_TRUE(window);
    r.model->catalogue().selectWindow(*window);
    ASSERT_DOUBLE_EQ(r.crops.currentCrop(window->frame.h).y, 0.0);

    // The detector looks for the edge between the toolbar and the page: a browser that has its
    // title but has not painted the page yet has none.
    ASSERT_TRUE(waitUntil(
        [&] {
            const CaptureService::Screenshot shot = test::await(EngineWindowSource().snapshot(*window));
            return !shot.image.isNull() && pageColour(shot.image) == page;
        },
        30000))
        << "the browser never painted the page";

    test::await(r.model->tabs().detectToolbar());
    ASSERT_TRUE(r.model->tabs().toolbarNote());
    const double height = r.settings.doubleValue(QLatin1String(keys::cropTopPoints));
    EXPECT_EQ(*r.model->tabs().toolbarNote(), u"Detected %1 pt of browser toolbar."_s.arg(qint64(height)));
    EXPECT_GE(height, 60);
    EXPECT_LE(height, 185);
    EXPECT_NEAR(r.crops.currentCrop(window->frame.h).y, height / window->frame.h, 1e-9);

    // The height is where the page begins: its first row is the page's colour, the row above
    // is the browser's.
    const CaptureService::Screenshot shot = test::await(EngineWindowSource().snapshot(*window));
    ASSERT_GT(shot.image.height(), int(height));
    const int x = shot.image.width() / 2;
    EXPECT_EQ(shot.image.pixelColor(x, int(height)), page);
    EXPECT_NE(shot.image.pixelColor(x, int(height) - 1), page);
}

} // namespace
} // namespace bastovin::test
