// The main window, its sidebar, status pill, menus and player sheet, on Qt's offscreen screen.
#include "ShellHarness.h"
#include "common/Fixtures.h"
#include "common/MediaFixtures.h"
#include "player/MediaVideoPlayer.h"
#include "player/PlayerSheet.h"
#include "setup/RecordingPage.h"
#include "shell/ContentView.h"
#include "shell/RecordingStatusPill.h"
#include "shell/SidebarView.h"
#include "ui/Motion.h"
#include "ui/PermissionBanner.h"
#include "ui/PulsingDot.h"
#include "ui/RenderSupport.h"
#include "ui/Reveal.h"
#include "ui/Theme.h"
#include "workflow/RecorderWindows.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace bastovin::shell {
namespace {

using namespace Qt::StringLiterals;
using test::AppHarness;
using test::waitUntil;

// The main window over the model's fakes, shown the way the program shows it.
struct WindowHarness : AppHarness {
    int quits = 0;
    int updateChecks = 0;

    // Parts come in by value so a test can fill in its page factories first. The quit command is
    // overwritten on every construction, while the update command is set on request alone, because
    // its absence is what leaves that menu entry disabled. Both lambdas hold this harness's
    // address, so the harness must outlive the window's use of them.
    explicit WindowHarness(MainWindow::Parts parts = {}, bool withUpdates = false)
    {
        // The switch is global, not per window, so it is turned off before any window exists. The
        // tests read visibility and figures straight after a change, without waiting for a
        // transition to end.
        ui::motion::setEnabled(false);
        parts.commands.quit = [this] { ++quits; };
        if (withUpdates)
            parts.commands.checkForUpdates = [this] { ++updateChecks; };
        start(nullptr, true, std::move(parts));
    }
    // A derived destructor runs before its base's, so motion is already on again while AppHarness
    // is torn down, and the next test starts from the normal setting.
    ~WindowHarness() { ui::motion::setEnabled(true); }

    // The shown page is made on the pass after the window's.
    MainWindow& show()
    {
        // Calling this again on a hidden window brings the same one back, and after
        // releaseShared() it makes a new one. The wait uses EXPECT because ASSERT needs a function
        // that returns nothing; on a timeout the failure is recorded and the window still
        // returned.
        model->showMainWindow();
        MainWindow& window = *MainWindow::shared();
        EXPECT_TRUE(waitUntil([&] { return window.content()->currentPage() != nullptr; }));
        return window;
    }
    // Goes through show(), so asking for the sidebar also opens the window and waits for its first
    // page.
    SidebarView& sidebar() { return *show().content()->sidebar(); }
};

// Menu texts may carry their key after a tab: "Quick Record Bar\tCtrl+Alt+Space" gives "Quick
// Record Bar". A text without a tab comes back whole.
QString title(const QAction* action)
{
    return action->text().section(u'\t', 0, 0);
}

TEST(MainWindow, OpensCentredAtItsSizeAndComesBackWhereItWasLeft)
{
    WindowHarness h;
    MainWindow& window = h.show();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), u"Bastovin"_s);
    EXPECT_EQ(window.size(), QSize(1240, 800));
    // Centred, give or take the frame the platform adds.
    EXPECT_LE((window.geometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center())
                  .manhattanLength(),
        8);
    // Both sides asked for are below the window's minimum, so each is raised to it: 800 to 1040
    // and 600 to 720.
    window.resize(800, 600);
    EXPECT_EQ(window.size(), QSize(1040, 720));

    // This size lies above the 1040 by 720 minimum, so no clamping hides what is restored. The old
    // window is let go of only once the settings hold a geometry, since they are what carries the
    // place over to the next window.
    window.setGeometry(QRect(40, 50, 1100, 760));
    ASSERT_TRUE(waitUntil([&] { return h.settings.dataValue(bastovin::keys::mainWindowGeometry).has_value(); }));
    // Taken from the window and not from the rectangle asked for, so an adjustment by the platform
    // does not count as a failed restore.
    const QRect placed = window.geometry();
    // The reference above must not be used from here on; show() below has to build another window,
    // which reads its place from the settings.
    MainWindow::releaseShared();
    EXPECT_EQ(h.show().geometry(), placed);
}

TEST(MainWindow, ShowsTheSidebarAndTheWindowsPageAndFollowsTheSelectionBothWays)
{
    WindowHarness h;
    MainWindow& window = h.show();
    ContentView& content = *window.content();
    QListWidget& list = *content.sidebar()->list();
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(0)->text(), u"Windows"_s);
    EXPECT_EQ(list.item(1)->text(), u"Recordings"_s);
    EXPECT_EQ(list.item(2)->text(), u"Settings"_s);
    EXPECT_TRUE(content.sidebar()->isVisible());
    EXPECT_EQ(content.currentPage(), content.page(SidebarItem::windows));

    // First the list drives the model, then the model drives the list. The page is checked after
    // each, as it has to follow whichever side moved.
    list.setCurrentRow(1);
    EXPECT_EQ(h.model->selection(), SidebarItem::recordings);
    EXPECT_EQ(content.currentPage(), content.page(SidebarItem::recordings));
    h.model->setSelection(SidebarItem::settings);
    EXPECT_EQ(list.currentRow(), 2);
    EXPECT_EQ(content.currentPage(), content.page(SidebarItem::settings));

    // Closing only hides it: the same window comes back on the same page.
    QSignalSpy closed(&window, &MainWindow::closed);
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(closed.size(), 1);
    // The addresses are compared, so a new window that merely looks the same would not pass.
    EXPECT_EQ(&h.show(), &window);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(content.currentPage(), content.page(SidebarItem::settings));
}

TEST(MainWindow, TheRecordingsBadgeCountsTheListedRecordings)
{
    WindowHarness h;
    const QString first = h.addRecording(u"Recording 2025-03-05 14.07.09.mp4"_s);
    h.addRecording(u"Recording 2025-03-05 14.08.00.mp4"_s);
    // Showing the sidebar loads the library.
    SidebarView& sidebar = h.sidebar();
    // Loading runs in the background, so the count is waited for; the explicit reload further down
    // is awaited and its count can be read directly.
    EXPECT_TRUE(waitUntil([&] { return sidebar.badgeCount(SidebarItem::recordings) == 2; }));
    EXPECT_EQ(sidebar.badgeCount(SidebarItem::windows), 0);
    EXPECT_EQ(sidebar.badgeCount(SidebarItem::settings), 0);

    QFile::remove(first);
    // The folder goes as well as the file, so the reload meets a missing folder and must end with
    // an empty list instead of keeping the old count of 2.
    QDir(h.saveFolder.defaultFolder()).removeRecursively();
    test::await(h.model->recordings().reload());
    EXPECT_EQ(sidebar.badgeCount(SidebarItem::recordings), 0);
}

TEST(MainWindow, TheStatusPillShowsEachStateOfTheRecorder)
{
    // The tone and the pulse are separate columns because a paused recording uses the same kind of
    // dot as a running one but holds it still.
    struct Case {
        RecorderState state;
        std::optional<ui::Tone> pulsingDot; // none: the still green dot
        bool pulses;
    };
    const Case cases[] = {
        { RecorderState::idle(), {}, false },
        { RecorderState::countdown(3), {}, false },
        { RecorderState::starting(), {}, false },
        { RecorderState::recording(), ui::Tone::red, true },
        { RecorderState::paused(), ui::Tone::orange, false },
        { RecorderState::stopping(), {}, false },
    };
    WindowHarness h;
    RecordingStatusPill& pill = *h.sidebar().pill();
    for (const Case& c : cases) {
        const std::string label = c.state.statusText().toStdString();
        // The state is put in place directly, so the pill is checked against it without any
        // capture or countdown having to run.
        RecorderTestAccess::setState(h.recorder(), c.state);
        EXPECT_EQ(pill.statusLabel()->text(), c.state.statusText()) << label;
        // The kind of widget tells the two dots apart: the cast gives null for the still one. The
        // pill is asked for its dot on every turn, since a change of state may have put another
        // widget there.
        const auto* dot = qobject_cast<ui::PulsingDot*>(pill.dot());
        EXPECT_EQ(dot != nullptr, c.pulsingDot.has_value()) << label;
        if (dot) {
            EXPECT_EQ(dot->isAnimating(), c.pulses) << label;
        }
        // The dot's colour at its centre.
        const QImage picture = test::renderAt(*pill.dot(), 1);
        const QColor centre = test::pixelAt(picture, QRectF(pill.dot()->rect()).center());
        // A row without a tone expects the theme's green. Both colours are looked up with the
        // pill's own palette, so the test holds whichever palette is in use, and the comparison
        // allows some distance instead of asking for an exact pixel.
        const QColor expected = c.pulsingDot ? ui::toneColor(*c.pulsingDot, pill.palette())
                                             : ui::theme::green(pill.palette());
        EXPECT_LT(test::colourDistance(centre, expected), 90) << label;
        EXPECT_EQ(ui::reveal::isShown(pill.figuresLabel()), c.state.isRunning()) << label;
        // Asked relative to the pill, so the answer depends on the button's own hiding and not on
        // whether the window around it is on screen.
        EXPECT_EQ(pill.stopButton()->isVisibleTo(&pill), c.state.isRunning()) << label;
    }

    // A running recording: its length and size; the button stops it.
    RecorderTestAccess::setState(h.recorder(), RecorderState::idle());
    // The test keeps its own share of the writer, so the list of calls can still be read after the
    // recorder has let go of it.
    auto writer = std::make_shared<test::FakeRecordingSession>();
    RecorderTestAccess::recordingBegan(h.recorder(), writer);
    EXPECT_EQ(pill.figuresLabel()->text(), u"00:00 · Zero KB"_s);
    EXPECT_EQ(pill.stopButton()->accessibleName(), u"Stop recording"_s);
    pill.stopButton()->click();
    EXPECT_TRUE(waitUntil([&] { return writer->calls.contains(u"finish"_s); }));
}

TEST(MainWindow, TheMenusHoldTheProgramsAndTheRecordingCommands)
{
    WindowHarness h;
    MainWindow& window = h.show();
    MainMenu& menu = *window.mainMenu();
    QStringList titles;
    for (const QAction* action : window.menuBar()->actions())
        titles << action->text();
    EXPECT_EQ(titles, (QStringList { u"Bastovin"_s, u"Recording"_s }));
    QStringList appItems;
    for (const QAction* action : menu.appMenu()->actions())
        appItems << (action->isSeparator() ? u"-"_s : title(action));
    // Separators are written as "-" so that their place is checked too. These titles are cut at
    // the tab, while the recording items below are compared whole, because there the key shown is
    // part of what is tested.
    EXPECT_EQ(appItems, (QStringList { u"About Bastovin"_s, u"Check for Updates…"_s, u"-"_s, u"Quit Bastovin"_s }));
    QStringList recordingItems;
    for (const QAction* action : menu.recordingMenu()->actions())
        recordingItems << action->text();
    EXPECT_EQ(recordingItems,
        (QStringList { u"Quick Record Bar\tCtrl+Alt+Space"_s, u"Start / Stop Recording\tCtrl+Alt+R"_s,
            u"Pause / Resume\tAlt+Super+P"_s }))
        << "the global hot keys chosen in Settings";
    EXPECT_EQ(menu.startStopRecording()->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R));

    // Another choice in Settings renames the command's key at once.
    h.settings.set(bastovin::keys::hotKeyChoice, u"optCmdR"_s);
    h.settings.set(bastovin::keys::quickHotKey, u"ctrlShiftR"_s);
    EXPECT_EQ(menu.startStopRecording()->text(), u"Start / Stop Recording\tAlt+Super+R"_s);
    EXPECT_EQ(menu.startStopRecording()->shortcut(), QKeySequence(Qt::META | Qt::ALT | Qt::Key_R));
    EXPECT_EQ(menu.quickRecordBar()->text(), u"Quick Record Bar\tCtrl+Shift+R"_s);

    // Without an update checker the command waits, disabled.
    EXPECT_FALSE(menu.checkForUpdates()->isEnabled());
    // The harness's command only counts, so triggering Quit does not end the test program.
    menu.quit()->trigger();
    EXPECT_EQ(h.quits, 1);
    menu.quickRecordBar()->trigger();
    EXPECT_EQ(h.quickRecord->toggles, 1);
}

TEST(MainWindow, PauseResumeIsOnlyForARunningRecordingAndStartStopLeavesThePage)
{
    WindowHarness h;
    MainMenu& menu = *h.show().mainMenu();
    for (const RecorderState state : { RecorderState::idle(), RecorderState::countdown(2), RecorderState::starting(),
             RecorderState::recording(), RecorderState::paused(), RecorderState::stopping() }) {
        RecorderTestAccess::setState(h.recorder(), state);
        // The expected value comes from the state itself, the same rule the pill's figures and
        // stop button are held to.
        EXPECT_EQ(menu.pauseResume()->isEnabled(), state.isRunning()) << state.statusText().toStdString();
    }

    RecorderTestAccess::setState(h.recorder(), RecorderState::idle());
    auto writer = std::make_shared<test::FakeRecordingSession>();
    RecorderTestAccess::recordingBegan(h.recorder(), writer);
    menu.pauseResume()->trigger();
    EXPECT_EQ(h.recorder().state(), RecorderState::paused());
    menu.pauseResume()->trigger();
    EXPECT_EQ(h.recorder().state(), RecorderState::recording());
    // The whole list is compared, so a repeated call or one in the wrong order fails as well.
    EXPECT_EQ(writer->calls, (QStringList { u"pause"_s, u"resume"_s }));

    // Start / Stop toggles the recorder and, unlike the hot key, leaves the page alone.
    menu.startStopRecording()->trigger();
    // Finishing the file takes further passes of the event loop, so the stop is complete only when
    // the recorder is idle again; a trigger before that would not test a start.
    ASSERT_TRUE(waitUntil([&] { return h.recorder().state() == RecorderState::idle(); }));
    // The fake source only supplies the window. The refresh brings it into the catalogue, and only
    // then is there something to select.
    h.source->windows = { test::fakeWindow(7, u"org.example.Editor"_s) };
    test::await(h.recorder().catalogue().refreshWindows());
    h.recorder().catalogue().selectWindow(h.recorder().catalogue().windows().front()); // so the start gets to its countdown
    // The selection is moved off the Windows page first, so a jump back to it at the start would
    // show.
    h.model->setSelection(SidebarItem::recordings);
    menu.startStopRecording()->trigger();
    ASSERT_TRUE(waitUntil([&] { return h.recorder().state() == RecorderState::countdown(3); }));
    EXPECT_EQ(h.model->selection(), SidebarItem::recordings);
}

TEST(MainWindow, ARelaunchThatFailsIsToldAndTheProgramKeepsRunning)
{
    WindowHarness h;
    h.relauncher->canStart = false;
    // The denied screen probe is what brings up the banner with the relaunch button. The refresh
    // makes the model read the probes again, and it comes before show() so that the page is built
    // with the answer.
    h.probes->screen = false;
    h.model->permissions().refresh();
    MainWindow& window = h.show();
    auto* page = window.findChild<setup::RecordingPage*>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return page->permissionBanner()->isVisible(); }));
    QTest::mouseClick(page->permissionBanner()->relaunchButton(), Qt::LeftButton);

    QMessageBox* box = nullptr;
    // The lambda also stores the box it finds. Existing is not enough: the box must be on screen
    // before its texts are read.
    ASSERT_TRUE(waitUntil([&] { return (box = window.findChild<QMessageBox*>(u"relaunchFailed"_s)) && box->isVisible(); }));
    EXPECT_EQ(box->text(), u"Couldn't relaunch Bastovin"_s);
    EXPECT_TRUE(box->informativeText().contains(u"this one keeps running"_s)) << box->informativeText().toStdString();
    // One attempt to start and nothing after it: the failure leads to the message and not to
    // another try.
    EXPECT_EQ(h.relauncher->calls, QStringList { u"start"_s });
    box->accept();
}

TEST(MainWindow, TheUpdateCommandAsksTheChecker)
{
    WindowHarness h({}, true);
    MainMenu& menu = *h.show().mainMenu();
    ASSERT_TRUE(menu.checkForUpdates()->isEnabled());
    menu.checkForUpdates()->trigger();
    EXPECT_EQ(h.updateChecks, 1);
}

TEST(MainWindow, APlayerItemOpensTheSheetWhenTheWindowShows)
{
    MainWindow::Parts parts;
    // Declared before the harness, and so destroyed after it: the factory writes to this list by
    // reference for as long as the window can call it.
    QStringList revealed;
    parts.pages.playerSheet = [&revealed](AppModel&, const PlayerItem& item, PageFactories::RevealFile reveal, QWidget* parent) {
        revealed << item.url;
        // The label gets the parent it is handed, which makes it part of the sheet, and a name by
        // which the checks below can find it there.
        auto* label = new QLabel(item.url, parent);
        label->setObjectName(u"sheetContent"_s);
        EXPECT_TRUE(bool(reveal));
        return label;
    };
    WindowHarness h(parts);
    const QString first = h.addRecording(u"a.mp4"_s);
    const QString second = h.addRecording(u"b.mp4"_s);

    // Set while no window exists: the sheet comes with the window.
    h.model->setPlayerItem(PlayerItem::forFile(first));
    // Setting the item must not create a window by itself, so the content view has to look at the
    // model when it is built and not only listen for changes.
    EXPECT_EQ(MainWindow::shared(), nullptr);
    MainWindow& window = h.show();
    QDialog* sheet = window.content()->playerSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<QLabel*>(u"sheetContent"_s)->text(), PlayerItem::forFile(first).url);

    // Another item replaces what the open sheet shows.
    h.model->setPlayerItem(PlayerItem::forFile(second));
    // The dialog stays the same and holds exactly one label, so the old content has already left
    // it when setPlayerItem() returns.
    EXPECT_EQ(window.content()->playerSheet(), sheet);
    ASSERT_EQ(sheet->findChildren<QLabel*>(u"sheetContent"_s).size(), 1);
    EXPECT_EQ(sheet->findChild<QLabel*>(u"sheetContent"_s)->text(), PlayerItem::forFile(second).url);

    // Closing the sheet lets go of the item, and of what it showed; clearing the item closes
    // the sheet.
    QPointer<QLabel> shownContent = sheet->findChild<QLabel*>(u"sheetContent"_s);
    sheet->reject();
    EXPECT_EQ(h.model->playerItem(), std::nullopt);
    // (Objects let go of are deleted by the event loop, which a test only imitates.)
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownContent.isNull(); }, 60000));
    EXPECT_EQ(window.content()->playerSheet(), nullptr);
    h.model->setPlayerItem(PlayerItem::forFile(first));
    ASSERT_NE(window.content()->playerSheet(), nullptr);
    h.model->setPlayerItem(std::nullopt);
    EXPECT_EQ(window.content()->playerSheet(), nullptr);
    // One call for each item shown: the first with the window, the second as its replacement, then
    // the first again after the sheet was closed. Closing and clearing make no content.
    EXPECT_EQ(revealed.size(), 3);
}

namespace {

// Whether this program holds the file open.
bool holdsOpen(const QString& path)
{
    // The links under /proc/self/fd name resolved paths, so the wanted path is resolved as well; a
    // folder reached through a symbolic link would otherwise never match. The file has to exist,
    // as a missing one has an empty canonical path.
    const QString wanted = QFileInfo(path).canonicalFilePath();
    const QDir descriptors(u"/proc/self/fd"_s);
    // Every entry is a link named after a descriptor number. The System filter keeps those that do
    // not lead to an ordinary file, such as sockets and pipes, in the listing.
    for (const QString& fd : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (QFileInfo(descriptors.filePath(fd)).symLinkTarget() == wanted)
            return true;
    return false;
}

} // namespace

// A closed player sheet lets go of its player, its decoder and its file at once.
TEST(MainWindow, AClosedPlayerSheetLetsGoOfItsFile)
{
    MainWindow::Parts parts;
    parts.pages.playerSheet = [](AppModel&, const PlayerItem& item, PageFactories::RevealFile, QWidget* parent) {
        PlayerSheet::Environment environment;
        environment.makePlayer = [](QObject* owner) -> VideoPlayer* {
            return new MediaVideoPlayer({ .sound = false }, owner);
        };
        return new PlayerSheet(item.url, environment, parent);
    };
    WindowHarness h(parts);
    const QString clip = test::makeSource(QDir(h.saveFolder.defaultFolder()).filePath(u"clip.mp4"_s), {});
    ASSERT_FALSE(clip.isEmpty());
    MainWindow& window = h.show();
    h.model->setPlayerItem(PlayerItem::forFile(clip));
    QDialog* sheet = window.content()->playerSheet();
    ASSERT_NE(sheet, nullptr);
    // Becomes null when the sheet's content is deleted, which lets the wait at the end see the
    // deletion without touching a dead object.
    QPointer<PlayerSheet> content = sheet->findChild<PlayerSheet*>();
    ASSERT_TRUE(content);
    // Playback must be running and the file seen open before the sheet closes. Otherwise the last
    // check could pass merely because the file had not been opened yet.
    ASSERT_TRUE(waitUntil([&] { return content->player().isPlaying(); }, 60000));
    ASSERT_TRUE(holdsOpen(clip));

    sheet->reject();
    // Both conditions are polled together: the widget is deleted by the event loop, and the
    // descriptor must be gone too, which deleting the widget alone would not prove.
    ASSERT_TRUE(QTest::qWaitFor([&] { return content.isNull() && !holdsOpen(clip); }, 60000));
}

TEST(MainWindow, TheToolbarButtonHidesAndBringsBackTheSidebar)
{
    WindowHarness h;
    MainWindow& window = h.show();
    ContentView& content = *window.content();
    EXPECT_EQ(window.toggleSidebarAction()->toolTip(), u"Show or hide the sidebar"_s);
    EXPECT_EQ(window.toggleSidebarAction()->text(), u"Toggle Sidebar"_s);
    window.toggleSidebarAction()->trigger();
    EXPECT_FALSE(content.isSidebarShown());
    EXPECT_FALSE(content.sidebar()->isVisible());
    window.toggleSidebarAction()->trigger();
    EXPECT_TRUE(content.isSidebarShown());
    EXPECT_TRUE(content.sidebar()->isVisible());
    // Coming back visible is not enough: the sidebar must have a usable width again, within the
    // limits the view sets for it.
    EXPECT_GE(content.sidebar()->width(), ContentView::sidebarMinimum);
    EXPECT_LE(content.sidebar()->width(), ContentView::sidebarMaximum);
}

TEST(MainWindow, EveryPageHasItsTitleAndCommandsInTheToolbar)
{
    WindowHarness h;
    // A browser's window, because picking one leads on to the Tabs step, where the application's
    // name becomes the subtitle.
    CaptureWindow browser = test::fakeWindow(1, u"chromium"_s, true, u"News"_s);
    browser.appName = u"Chromium"_s;
    h.source->windows = { browser };
    MainWindow& window = h.show();
    auto* page = qobject_cast<setup::RecordingPage*>(window.content()->page(SidebarItem::windows));
    ASSERT_NE(page, nullptr);
    test::drainEvents();
    ASSERT_EQ(h.recorder().catalogue().windows().size(), 1) << "the page lists the windows when it shows";

    auto* toolbar = window.findChild<QToolBar*>(u"navigation"_s);
    ASSERT_NE(toolbar, nullptr);
    // Both commands belong to the toolbar from the start. The checks that follow therefore look at
    // whether each is visible, not at whether it is in the list.
    EXPECT_TRUE(toolbar->actions().contains(page->backAction()));
    EXPECT_TRUE(toolbar->actions().contains(page->refreshAction()));
    auto* title = toolbar->findChild<QLabel*>(u"navigation.title"_s);
    auto* subtitle = toolbar->findChild<QLabel*>(u"navigation.subtitle"_s);
    ASSERT_TRUE(title && subtitle);
    EXPECT_EQ(title->text(), u"Windows"_s);
    EXPECT_TRUE(title->isVisible());
    EXPECT_TRUE(page->refreshAction()->isVisible());
    EXPECT_FALSE(page->backAction()->isVisible());

    // Picking moves the page on a step, and the two commands change places: Back appears and
    // Refresh goes.
    h.recorder().catalogue().pickWindow(h.recorder().catalogue().windows().first());
    test::drainEvents();
    EXPECT_EQ(title->text(), u"Tabs"_s);
    EXPECT_EQ(subtitle->text(), u"Chromium"_s);
    EXPECT_TRUE(page->backAction()->isVisible());
    EXPECT_FALSE(page->refreshAction()->isVisible());

    // Every page puts its title and its commands in the same place: the Recordings page its
    // folder, Open Folder and Reload; Settings its title alone.
    h.model->setSelection(SidebarItem::recordings);
    test::drainEvents(); // the toolbar lays itself out again
    EXPECT_EQ(title->text(), u"Recordings"_s);
    EXPECT_EQ(subtitle->text(), h.model->recordings().folderPath());
    EXPECT_FALSE(page->backAction()->isVisible());
    EXPECT_FALSE(page->refreshAction()->isVisible());
    QStringList shownCommands;
    // Actions without an object name are passed over, so only named commands are collected. They
    // come in the toolbar's order, which makes the comparison check that Open Folder stands before
    // Reload.
    for (const QAction* action : toolbar->actions())
        if (action->isVisible() && !action->objectName().isEmpty())
            shownCommands << action->objectName();
    EXPECT_EQ(shownCommands, (QStringList { u"recordings.openFolder"_s, u"recordings.reload"_s }));

    h.model->setSelection(SidebarItem::settings);
    test::drainEvents();
    EXPECT_EQ(title->text(), u"Settings"_s);
    EXPECT_TRUE(subtitle->text().isEmpty());
    // An action passes if it is hidden, unnamed or the sidebar's toggle; any other command left
    // over from another page fails and is named in the message.
    for (const QAction* action : toolbar->actions())
        EXPECT_TRUE(!action->isVisible() || action->objectName().isEmpty() || action == window.toggleSidebarAction())
            << action->objectName().toStdString();
}

} // namespace
} // namespace bastovin::shell
