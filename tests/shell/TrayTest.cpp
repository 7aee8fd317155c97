// The tray item offscreen: the panel's contents over every state, with and without a chosen
// window and a last recording; its links, the file manager's through the bus; the icon's tooltip
// and presence.
#include "ShellHarness.h"
#include "common/AwaitTask.h"
#include "common/FakeFileManager.h"
#include "common/Fixtures.h"
#include "common/PrivateBus.h"
#include "model/Formatting.h"
#include "model/SettingsKeys.h"
#include "shell/ShellTexts.h"
#include "shell/TrayItem.h"
#include "shell/TrayPanel.h"
#include "workflow/RecorderWindows.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QUrl>
#include <gtest/gtest.h>

namespace bastovin::shell {
namespace {

using namespace Qt::StringLiterals;
using Kind = RecorderState::Kind;

// The number of each value goes into the failure label of the table test, so 0 is titled, 1
// untitled and 2 none.
enum class Chosen { titled, untitled, none };

// Starts the model as soon as it is built and notes what the panel's links ask for. Declare it
// before any panel or tray item: they are then destroyed first, while the model and the counters
// their callbacks write to still exist.
struct TrayHarness : test::AppHarness {
    int quits = 0;
    QStringList revealed;

    // With the default arguments the presenter only counts, so `presented` tells whether the main
    // window was asked for without opening one.
    TrayHarness() { start(); }

    TrayPanel::Actions actions()
    {
        return { [this] { ++quits; }, [this](const QString& path) { revealed << path; } };
    }

    // The window is listed in every case and only the selection differs, so `none` means "listed
    // but not picked", not an empty list. The title is cleared before both calls, so the list and
    // the selection hold the same window.
    void choose(Chosen chosen)
    {
        CaptureWindow window = test::fakeWindow(7, u"Mail"_s, true, u"Inbox"_s);
        if (chosen == Chosen::untitled)
            window.title.clear();
        RecorderTestAccess::setWindows(recorder(), { window });
        if (chosen != Chosen::none)
            recorder().catalogue().selectWindow(window);
    }
};

// The name and the type must both match. A miss is reported by name but does not stop the test,
// and callers use the result at once, so ask only for parts the panel builds.
template <typename T = QWidget> T* part(QWidget& panel, const QString& name)
{
    T* widget = panel.findChild<T*>(name);
    EXPECT_TRUE(widget) << name.toStdString();
    return widget;
}

bool shown(QWidget& panel, const QString& name)
{
    // The panel itself is not shown in these tests, so a plain isVisible() would be false
    // throughout. This asks instead whether the part would be seen if the panel were.
    return part(panel, name)->isVisibleTo(&panel);
}

TEST(TrayPanel, ContentsOverEveryStateWindowAndLastRecording)
{
    const RecorderState states[] = { RecorderState::idle(), RecorderState::countdown(2), RecorderState::starting(),
        RecorderState::recording(), RecorderState::paused(), RecorderState::stopping() };
    // Six states, three choices and two last-recording cases make 36 panels, each over a fresh
    // harness so that no selection or recording carries over.
    for (const RecorderState state : states)
        for (const Chosen chosen : { Chosen::titled, Chosen::untitled, Chosen::none })
            for (const bool last : { false, true }) {
                TrayHarness h;
                h.choose(chosen);
                if (last)
                    RecorderTestAccess::setLastRecording(h.recorder(), u"/tmp/Recording.mp4"_s);
                // 3723.4 seconds is 3600 + 2 * 60 + 3 with the fraction dropped, hence 1:02:03
                // below. The figures are set in the states that are not running too, where the
                // caption must ignore them.
                RecorderTestAccess::setFigures(h.recorder(), 3723.4, 48'200'000);
                RecorderTestAccess::setState(h.recorder(), state);
                // Built after the state is set, so this checks what a new panel shows, not how an
                // open one updates.
                TrayPanel panel(*h.model, h.actions());
                const std::string label = state.statusText().toStdString() + " / " + std::to_string(int(chosen))
                    + " / " + (last ? "last" : "none");

                const bool running = state.isRunning();
                EXPECT_EQ(part<QLabel>(panel, u"tray.status"_s)->text(), state.statusText()) << label;
                // A running recording's figures win over the window. Otherwise the title is used,
                // then the application's name when the title is empty ("Mail"), then the text for
                // no selection.
                const QString caption = running ? u"1:02:03"_s + texts::elapsedAndSize + formatByteCount(48'200'000)
                    : chosen == Chosen::titled                 ? u"Inbox"_s
                    : chosen == Chosen::untitled               ? u"Mail"_s
                                                               : texts::noWindowSelected;
                EXPECT_EQ(part<QLabel>(panel, u"tray.caption"_s)->text(), caption) << label;
                EXPECT_EQ(shown(panel, u"tray.stop"_s), running) << label;
                EXPECT_EQ(shown(panel, u"tray.pause"_s), running) << label;
                EXPECT_EQ(shown(panel, u"tray.level"_s), running) << label;
                if (running) {
                    EXPECT_EQ(part<QAbstractButton>(panel, u"tray.pause"_s)->text(),
                        state.is(Kind::paused) ? texts::resume : texts::pause)
                        << label;
                }
                EXPECT_EQ(shown(panel, u"tray.start"_s), !running) << label;
                if (!running) {
                    auto* start = part<QAbstractButton>(panel, u"tray.start"_s);
                    EXPECT_EQ(start->text(), state.is(Kind::countdown) ? u"Cancel (2)"_s : texts::startRecording) << label;
                    // The button stays enabled in the countdown, where it cancels, and is disabled
                    // while a start or a stop is under way.
                    EXPECT_EQ(start->isEnabled(), !state.is(Kind::starting) && !state.is(Kind::stopping)) << label;
                }
                EXPECT_TRUE(shown(panel, u"tray.quickRecord"_s)) << label;
                EXPECT_TRUE(shown(panel, u"tray.open"_s)) << label;
                EXPECT_TRUE(shown(panel, u"tray.quit"_s)) << label;
                EXPECT_EQ(shown(panel, u"tray.reveal"_s), state.is(Kind::idle) && last) << label;
                // The state was forced with no start behind it. Left in the countdown, it would
                // make the harness's destructor toggle the recorder to cancel a start that does
                // not exist.
                RecorderTestAccess::setState(h.recorder(), RecorderState::idle());
            }
}

TEST(TrayPanel, StartWithoutAWindowBringsThePickerFirst)
{
    TrayHarness h;
    h.choose(Chosen::none);
    TrayPanel panel(*h.model, h.actions());
    // Moves away from the windows page first, so the check below can only pass if the click
    // brought it back.
    h.model->setSelection(SidebarItem::settings);
    part<QAbstractButton>(panel, u"tray.start"_s)->click();
    EXPECT_EQ(h.model->selection(), SidebarItem::windows);
    EXPECT_EQ(h.presented, 1);

    // The other case, in a harness of its own: with a window chosen the same click starts at once
    // and asks for no main window.
    TrayHarness chosen;
    chosen.choose(Chosen::titled);
    TrayPanel withWindow(*chosen.model, chosen.actions());
    part<QAbstractButton>(withWindow, u"tray.start"_s)->click();
    EXPECT_EQ(chosen.presented, 0);
    // The start runs as a task, so the state may change only after events are processed. The
    // harness's destructor then cancels the countdown.
    EXPECT_TRUE(test::waitUntil([&] { return !chosen.recorder().state().is(Kind::idle); }));
}

TEST(TrayPanel, LinksReachTheBarTheWindowTheFileAndTheQuitPath)
{
    TrayHarness h;
    // The reveal link is shown only when idle with a last recording, so one is set before the
    // panel is built.
    RecorderTestAccess::setLastRecording(h.recorder(), u"/tmp/Recording 1.mp4"_s);
    TrayPanel panel(*h.model, h.actions());
    int closes = 0;
    QObject::connect(&panel, &TrayPanel::done, [&] { ++closes; });
    part<QAbstractButton>(panel, u"tray.quickRecord"_s)->click();
    EXPECT_EQ(h.quickRecord->shows, 1);
    // The link must show the bar, not toggle it.
    EXPECT_EQ(h.quickRecord->toggles, 0);
    part<QAbstractButton>(panel, u"tray.open"_s)->click();
    EXPECT_EQ(h.presented, 1);
    part<QAbstractButton>(panel, u"tray.reveal"_s)->click();
    EXPECT_EQ(h.revealed, QStringList { u"/tmp/Recording 1.mp4"_s });
    part<QAbstractButton>(panel, u"tray.quit"_s)->click();
    EXPECT_EQ(h.quits, 1);
    // Each of the four clicks above emits `done` once, the one that quits included.
    EXPECT_EQ(closes, 4);
}

// The desktop's "Show Last in Folder": once a recording is saved, the panel's link asks the file
// manager on the bus to show that very file.
TEST(TrayItem, ShowLastInFolderAsksTheFileManagerForTheLastRecording)
{
    // Declared before the file manager and the tray, which use its connections, so it is destroyed
    // after them.
    test::PrivateBus bus;
    test::FakeFileManager fileManager(bus.address());
    ASSERT_TRUE(fileManager.registered());
    TrayHarness h;
    int quits = 0;
    TrayItem tray(*h.model, TrayPanel::Actions::forDesktop([&] { ++quits; }, bus.connect()));

    WriterConfiguration configuration;
    configuration.outputURL = QDir(h.saveFolder.defaultFolder()).filePath(u"Recording 2025-03-05 14.07.09.mp4"_s);
    // Gives the recorder a running session that writes to this path. Stopping it then sets the
    // last recording the way the program does, not through the test access used above.
    RecorderTestAccess::recordingBegan(h.recorder(), std::make_shared<test::FakeRecordingSession>(configuration));
    test::await(h.recorder().stop());
    ASSERT_EQ(h.recorder().lastRecording(), configuration.outputURL);

    tray.togglePanel();
    ASSERT_TRUE(tray.panel());
    part<QAbstractButton>(*tray.panel(), u"tray.reveal"_s)->click();
    ASSERT_TRUE(test::waitUntil([&] { return !fileManager.shownItems().isEmpty(); }));
    // One request with one item, sent as an encoded file URL and not as a path: the spaces in the
    // name become %20.
    EXPECT_EQ(fileManager.shownItems(),
        QList<QStringList> { { QString::fromUtf8(QUrl::fromLocalFile(configuration.outputURL).toEncoded()) } });
    EXPECT_EQ(quits, 0);
}

TEST(TrayItem, ToolTipIconAndPresenceFollowTheRecorderAndTheSetting)
{
    TrayHarness h;
    TrayItem tray(*h.model, h.actions());
    EXPECT_EQ(tray.icon().toolTip(), u"Bastovin \u2014 Ready"_s);
    EXPECT_TRUE(tray.icon().isVisible());

    RecorderTestAccess::setFigures(h.recorder(), 7.2, 1000);
    RecorderTestAccess::setState(h.recorder(), RecorderState::recording());
    EXPECT_EQ(tray.icon().toolTip(), u"Bastovin \u2014 Recording 00:07"_s);
    // New figures alone must refresh the tooltip, with no change of state: 8.1 seconds reads
    // 00:08.
    RecorderTestAccess::setFigures(h.recorder(), 8.1, 1000);
    EXPECT_EQ(tray.icon().toolTip(), u"Bastovin \u2014 Recording 00:08"_s);
    RecorderTestAccess::setState(h.recorder(), RecorderState::paused());
    EXPECT_EQ(tray.icon().toolTip(), u"Bastovin \u2014 Paused 00:08"_s);
    RecorderTestAccess::setState(h.recorder(), RecorderState::idle());

    // The same tray item hides and returns as the setting changes, without being rebuilt.
    h.settings.set(bastovin::keys::showMenuBarItem, false);
    EXPECT_FALSE(tray.icon().isVisible());
    h.settings.set(bastovin::keys::showMenuBarItem, true);
    EXPECT_TRUE(tray.icon().isVisible());

    // The menu for hosts that show only menus.
    QStringList entries;
    for (QAction* action : tray.menu()->actions())
        if (!action->isSeparator())
            entries << action->text();
    EXPECT_EQ(entries, (QStringList { texts::quickRecord, texts::openBastovin, texts::trayQuit }));
    // The last entry is the quit one, as the order checked above establishes.
    tray.menu()->actions().last()->trigger();
    EXPECT_EQ(h.quits, 1);
}

} // namespace
} // namespace bastovin::shell
