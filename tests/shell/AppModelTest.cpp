// The application model's wiring: what it builds, the hot keys it registers from the settings,
// the one-time migration, the record hot key and the hooks it installs, over fakes.
#include "ShellHarness.h"
#include "common/Fixtures.h"
#include "shell/HotKeyChoices.h"
#include "shell/HotKeyService.h"
#include "workflow/WorkflowTexts.h"
#include "workflow/RecorderWindows.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace bastovin::shell {
namespace {

using namespace Qt::StringLiterals;
using test::AppHarness;
using test::waitUntil;
using x11::KeyCombination;

const KeyCombination ctrlAltR { XKB_KEY_r, x11::kControl | x11::kAlt };
const KeyCombination ctrlAltSpace { XKB_KEY_space, x11::kControl | x11::kAlt };
const KeyCombination superShiftR { XKB_KEY_r, x11::kSuper | x11::kShift };
const KeyCombination altSuperR { XKB_KEY_r, x11::kAlt | x11::kSuper };

std::vector<KeyCombination> live(test::FakeHotKeyGrabber& grabber)
{
    std::vector<KeyCombination> out;
    for (const auto& [id, combination] : grabber.live)
        out.push_back(combination);
    return out;
}

TEST(AppModel, AFirstLaunchRegistersTheDefaultKeysAndIsTheSharedModel)
{
    AppHarness h;
    AppModel& model = h.start();
    EXPECT_EQ(AppModel::shared(), &model);
    EXPECT_EQ(model.selection(), SidebarItem::windows);
    EXPECT_EQ(model.playerItem(), std::nullopt);
    // The defaults are in place for every reader.
    EXPECT_TRUE(h.settings.boolValue(bastovin::keys::showMenuBarItem));
    EXPECT_TRUE(h.settings.storedValue(bastovin::keys::hotKeyDefaultMigrated).toBool());
    EXPECT_EQ(live(h.fakeGrabber()), (std::vector<KeyCombination> { ctrlAltR, ctrlAltSpace }));
    EXPECT_EQ(model.hotKeyProblem(), std::nullopt);
    EXPECT_EQ(model.quickHotKeyProblem(), std::nullopt);
    EXPECT_NE(model.quickRecord(), nullptr);

    h.model.reset();
    EXPECT_EQ(AppModel::shared(), nullptr);
}

TEST(AppModel, TheStartStopKeyIsMovedOffSuperShiftROnceEver)
{
    struct Case {
        std::optional<QString> choice;
        std::optional<bool> migrated;
        std::optional<QString> choiceAfter;
        KeyCombination registered;
    };
    const Case cases[] = {
        { std::nullopt, std::nullopt, std::nullopt, ctrlAltR },
        { u"cmdShiftR"_s, std::nullopt, u"ctrlOptR"_s, ctrlAltR },
        // Chosen again after the migration: kept.
        { u"cmdShiftR"_s, true, u"cmdShiftR"_s, superShiftR },
        { u"optCmdR"_s, std::nullopt, u"optCmdR"_s, altSuperR },
        // Not a choice: left as it is, the default registered.
        { u"garbage"_s, std::nullopt, u"garbage"_s, ctrlAltR },
    };
    for (const Case& c : cases) {
        const std::string label = c.choice.value_or(u"none"_s).toStdString();
        AppHarness h;
        if (c.choice)
            h.settings.set(bastovin::keys::hotKeyChoice, *c.choice);
        if (c.migrated)
            h.settings.set(bastovin::keys::hotKeyDefaultMigrated, *c.migrated);
        h.start();
        const QJsonValue after = h.settings.storedValue(bastovin::keys::hotKeyChoice);
        EXPECT_EQ(after.isUndefined() ? std::nullopt : std::optional<QString>(after.toString()), c.choiceAfter) << label;
        EXPECT_EQ(h.settings.storedValue(bastovin::keys::hotKeyDefaultMigrated), QJsonValue(true)) << label;
        EXPECT_EQ(live(h.fakeGrabber()).front(), c.registered) << label;
    }
}

TEST(AppModel, SettingsChangesReRegisterOnlyWhatChanged)
{
    AppHarness h;
    AppModel& model = h.start();
    test::FakeHotKeyGrabber& grabber = h.fakeGrabber();
    const auto grabs = grabber.grabs.size();

    // An unrelated setting touches no grab.
    h.settings.set(bastovin::keys::stylePadding, 40);
    h.settings.set(bastovin::keys::hotKeyEnabled, true);
    EXPECT_EQ(grabber.grabs.size(), grabs);
    EXPECT_TRUE(grabber.ungrabs.isEmpty());

    // A taken combination: the problem text, the old key given up.
    grabber.taken.append(altSuperR);
    QSignalSpy problems(&model, &AppModel::hotKeyProblemChanged);
    h.settings.set(bastovin::keys::hotKeyChoice, u"optCmdR"_s);
    EXPECT_EQ(model.hotKeyProblem(),
        u"Alt+Super+R is already used by another application or by the desktop, so it can't start "
        u"recordings. Pick a different shortcut."_s);
    EXPECT_EQ(live(grabber), std::vector<KeyCombination> { ctrlAltSpace });
    // The same text again is not announced again.
    h.settings.set(bastovin::keys::stylePadding, 41);
    EXPECT_EQ(problems.size(), 1);

    // Turned off: no key, no problem; the quick key's own switch leaves it alone.
    h.settings.set(bastovin::keys::hotKeyEnabled, false);
    EXPECT_EQ(model.hotKeyProblem(), std::nullopt);
    h.settings.set(bastovin::keys::quickHotKeyEnabled, false);
    EXPECT_TRUE(grabber.live.empty());
    h.settings.remove(bastovin::keys::quickHotKeyEnabled);
    EXPECT_EQ(live(grabber), std::vector<KeyCombination> { ctrlAltSpace });
}

TEST(AppModel, TheRecordHotKeyBringsThePickerForwardOnlyWhenThereIsNothingToRecord)
{
    AppHarness h;
    AppModel& model = h.start();
    RecorderViewModel& recorder = h.recorder();
    model.setSelection(SidebarItem::recordings);

    // Idle, nothing chosen: the window picker comes forward, and the start's window check
    // refuses with its notice, which brings the main window forward once more.
    model.handleRecordHotKey();
    EXPECT_EQ(model.selection(), SidebarItem::windows);
    ASSERT_TRUE(waitUntil([&] { return recorder.notice().has_value(); }));
    EXPECT_EQ(recorder.notice()->title, workflow::texts::chooseWindowTitle);
    EXPECT_EQ(recorder.state(), RecorderState::idle());
    EXPECT_EQ(h.presented, 2);

    // Idle with a listed, chosen window: the start alone.
    h.source->windows = { test::fakeWindow(7, u"org.example.Editor"_s) };
    test::await(recorder.catalogue().refreshWindows());
    recorder.catalogue().selectWindow(recorder.catalogue().windows().front());
    model.setSelection(SidebarItem::settings);
    model.handleRecordHotKey();
    EXPECT_EQ(model.selection(), SidebarItem::settings);
    ASSERT_TRUE(waitUntil([&] { return recorder.state() == RecorderState::countdown(3); }));
    EXPECT_EQ(h.presented, 2);
    recorder.toggleRecording();
    h.clock->advance(std::chrono::seconds(1));

    // Recording: it stops, and the window stays where it is.
    auto writer = std::make_shared<test::FakeRecordingSession>();
    RecorderTestAccess::recordingBegan(recorder, writer);
    model.handleRecordHotKey();
    ASSERT_TRUE(waitUntil([&] { return writer->calls.contains(u"finish"_s); }));
    EXPECT_EQ(h.presented, 2);
}

TEST(AppModel, TheQuickKeyTogglesTheBar)
{
    AppHarness h;
    AppModel& model = h.start();
    model.handleQuickHotKey();
    EXPECT_EQ(h.quickRecord->toggles, 1);
}

TEST(AppModel, TheRecorderHooksReachTheLibraryAndTheWindow)
{
    AppHarness h;
    AppModel& model = h.start();
    RecorderViewModel& recorder = h.recorder();

    // The file being written is left out of the library.
    EXPECT_EQ(model.recordings().activeURL(), std::nullopt);
    RecorderTestAccess::recordingBegan(recorder, std::make_shared<test::FakeRecordingSession>());
    EXPECT_EQ(model.recordings().activeURL(), u"/tmp/Recording.mp4"_s);

    // A finished recording lists the folder again, with or without a window.
    h.addRecording(u"Recording 2025-03-05 14.07.09.mp4"_s);
    RecorderTestAccess::recordingFinished(recorder);
    EXPECT_TRUE(model.recordings().items().isEmpty()); // not before the hook has returned
    EXPECT_TRUE(waitUntil([&] { return model.recordings().items().size() == 1; }));

    recorder.bringAppToFront();
    EXPECT_EQ(h.presented, 1);
}

TEST(AppModel, EveryPlayerItemIsAnnouncedTheSelectionOnlyWhenItChanges)
{
    AppHarness h;
    AppModel& model = h.start();
    QSignalSpy items(&model, &AppModel::playerItemChanged);
    QSignalSpy pages(&model, &AppModel::selectionChanged);
    const PlayerItem item = PlayerItem::forFile(u"/tmp/a.mp4"_s);
    model.setPlayerItem(item);
    model.setPlayerItem(item);
    EXPECT_EQ(items.size(), 2);
    EXPECT_EQ(model.playerItem(), item);
    model.setSelection(SidebarItem::windows);
    model.setSelection(SidebarItem::settings);
    model.setSelection(SidebarItem::settings);
    EXPECT_EQ(pages.size(), 1);
}

} // namespace
} // namespace bastovin::shell
