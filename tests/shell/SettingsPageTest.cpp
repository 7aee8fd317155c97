// The Settings page offscreen: each control writes its key and follows outside changes, the
// folder row, the custom rate, the hot-key pickers with their problem and note, the permission
// rows over every state, and the updates section over a fake checker.
#include "FakeUpdater.h"
#include "ShellHarness.h"
#include "common/Fixtures.h"
#include "model/SettingsKeys.h"
#include "shell/HotKeyChoices.h"
#include "shell/PermissionRows.h"
#include "shell/SettingsPage.h"
#include "shell/SettingsRows.h"
#include "shell/SettingsTexts.h"
#include "shell/UpdateManager.h"
#include "shell/UpdateSection.h"
#include "ui/PlainText.h"
#include "ui/SegmentedPicker.h"
#include "ui/ToggleSwitch.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

namespace bastovin::shell {
namespace {

using namespace Qt::StringLiterals;
namespace texts = settingstexts;
using test::waitUntil;

// Drives the Settings page in both directions: a click must reach the settings store, save folder,
// permissions or update checker, and a change made there must come back to the widgets. The tests
// look widgets up by object name, so renaming one in the page breaks them. Whatever the page or
// model should find at startup has to be set before open(), which starts the model if needed and
// then builds the page. Fakes answer for the folder chooser, permission probes, hot-key grabber
// and updater, and waitUntil covers changes that may arrive only on a later event-loop pass.
struct PageHarness : test::AppHarness {
    QStringList chosenFolders; // what the injected chooser answers, in order
    QStringList startedIn; // where the chooser was asked to start
    bool hasPanel = false;
    // Members of a derived struct are destroyed before those of its base, so the page goes before
    // the model it was built over.
    std::unique_ptr<SettingsPage> page;

    PageHarness& open(UpdateManager* updates = nullptr)
    {
        // A test that has already called start(), to reach the model or its fakes first, keeps
        // that model; only the page is built here.
        if (!model)
            start();
        SettingsPage::Environment environment;
        // Stands in for the folder dialog and answers inside the click, so tests can check the
        // result on the next line. With no folder queued it records where it was started but never
        // calls back, which is how a cancelled dialog is played.
        environment.chooseFolder = [this](QWidget*, const QString& current, std::function<void(const QString&)> chosen) {
            startedIn << current;
            if (!chosenFolders.isEmpty())
                chosen(chosenFolders.takeFirst());
        };
        // Reads hasPanel at each call rather than copying it. It is false by default, so the
        // permission rows offer no way into system settings.
        environment.hasSettingsPanel = [this](const QString&) { return hasPanel; };
        environment.version = AppVersion { u"2.0"_s, u"7"_s };
        page = std::make_unique<SettingsPage>(*model, updates, environment);
        page->resize(760, 900);
        page->show();
        return *this;
    }

    // A missing widget fails the test here with its name, but the null still goes back to the
    // caller. Ask findChild directly when the widget is meant to be absent.
    template <typename T = QWidget> T* find(const QString& name) const
    {
        T* widget = page->findChild<T*>(name);
        EXPECT_TRUE(widget) << name.toStdString();
        return widget;
    }
    // Visibility is judged relative to the page, so a row inside a hidden section counts as hidden
    // whether or not the page itself is on screen. A missing widget gives false but also fails
    // through find(), so expecting false still proves that the widget exists.
    bool shown(const QString& name) const
    {
        QWidget* widget = find(name);
        return widget && widget->isVisibleTo(page.get());
    }
    // QAbstractButton::click() does nothing on a disabled button, so a control has to be enabled
    // before this has any effect.
    void click(const QString& name) const { find<QAbstractButton>(name)->click(); }
};

TEST(SettingsPage, EverySwitchWritesItsKeyAndFollowsOutsideChanges)
{
    PageHarness h;
    h.open();
    for (QLatin1StringView key : { bastovin::keys::countdownEnabled, bastovin::keys::hideCursor, bastovin::keys::hotKeyEnabled,
             bastovin::keys::quickHotKeyEnabled, bastovin::keys::floatingControls, bastovin::keys::showMenuBarItem, bastovin::keys::copyToClipboard,
             bastovin::keys::notifyOnFinish, bastovin::keys::switchToSpace }) {
        // The switch's object name is "settings." followed by the key's own string, so a switch
        // added to this list must be named that way in the page.
        const QString name = u"settings."_s + QString(key);
        auto* control = h.find<ui::ToggleSwitch>(name);
        ASSERT_TRUE(control);
        EXPECT_FALSE(control->accessibleName().isEmpty()) << name.toStdString();
        // The starting value is read, not assumed, so the loop works for switches that are on by
        // default as well as those that are off.
        const bool before = h.settings.boolValue(key);
        EXPECT_EQ(control->isChecked(), before) << name.toStdString();
        control->click();
        EXPECT_EQ(h.settings.boolValue(key), !before) << name.toStdString();
        // Writing to the store directly plays a change from elsewhere. The switch must follow at
        // once, with no event-loop pass, and the next key starts from untouched settings.
        h.settings.set(key, before);
        EXPECT_EQ(control->isChecked(), before) << name.toStdString();
    }
}

TEST(SettingsPage, PickersWriteTheirChoiceAndShowAnUnknownOneAsTheDefault)
{
    PageHarness h;
    // Stored before the page exists, so the picker meets the unknown name while it is being built
    // and has to fall back to ctrlOptR.
    h.settings.set(bastovin::keys::hotKeyChoice, u"superDuper"_s);
    h.open();
    auto* hotKey = h.find<ui::SegmentedPicker>(u"settings.hotKeyChoice"_s);
    EXPECT_EQ(hotKey->currentIndex(), int(caseIndex(HotKeyChoice::ctrlOptR)));
    EXPECT_EQ(hotKey->segmentButton(0)->text(), hotKeyLabel(HotKeyChoice::cmdShiftR));
    // The picker stores the choice's name, not its index: the fourth segment, index 3, writes
    // "ctrlOptCmdR".
    hotKey->segmentButton(3)->click();
    EXPECT_EQ(h.settings.stringValue(bastovin::keys::hotKeyChoice), u"ctrlOptCmdR"_s);

    auto* bitrate = h.find<ui::SegmentedPicker>(u"settings.bitratePreset"_s);
    bitrate->segmentButton(2)->click();
    EXPECT_EQ(h.settings.stringValue(bastovin::keys::bitratePreset), u"high"_s);
    // Segment order is low at 0, high at 2 and custom at 3. Setting "low" from outside must move
    // the selection back from 2 to 0.
    h.settings.set(bastovin::keys::bitratePreset, u"low"_s);
    EXPECT_EQ(bitrate->currentIndex(), 0);
    EXPECT_EQ(h.find<QLabel>(u"settings.estimate"_s)->text(), u"\u2248 3.1 Mbps at 1080p, 30 fps"_s);
    // The estimate grows in step with the frame rate: twice 30 fps turns 3.1 Mbps into 6.2. The
    // label follows the frame rate although nothing on the page was touched.
    h.settings.set(bastovin::keys::frameRate, 60);
    EXPECT_EQ(h.find<QLabel>(u"settings.estimate"_s)->text(), u"\u2248 6.2 Mbps at 1080p, 60 fps"_s);
}

TEST(SettingsPage, TheCustomRateRowComesWithCustomAndKeepsItsValue)
{
    PageHarness h;
    h.open();
    EXPECT_FALSE(h.shown(u"settings.customBitrateRow"_s));
    // Segment 3 is the custom preset, the one that brings up the row with the slider and the
    // field.
    h.find<ui::SegmentedPicker>(u"settings.bitratePreset"_s)->segmentButton(3)->click();
    EXPECT_TRUE(h.shown(u"settings.customBitrateRow"_s));

    auto* slider = h.find<QSlider>(u"settings.customBitrateSlider"_s);
    auto* field = h.find<QDoubleSpinBox>(u"settings.customBitrateField"_s);
    EXPECT_EQ(slider->value(), 16); // 8 Mbps in half steps
    EXPECT_EQ(field->text(), u"8"_s) << "a whole number shows no fraction";
    // 25 half steps are 12.5 Mbps. The slider writes the setting and the field follows, now with
    // its fraction.
    slider->setValue(25);
    EXPECT_DOUBLE_EQ(h.settings.doubleValue(bastovin::keys::customBitrateMbps), 12.5);
    EXPECT_DOUBLE_EQ(field->value(), 12.5);
    EXPECT_EQ(field->text(), u"12.5"_s);
    // A typed value outside the slider's range is stored as typed; the slider only shows its end.
    field->setValue(1000);
    // The slider stops at its end when the field goes beyond it, and that must not write the
    // slider's smaller value back over the 1000.
    EXPECT_DOUBLE_EQ(h.settings.doubleValue(bastovin::keys::customBitrateMbps), 1000);
    // The two 200s differ in unit: the slider's end is 200 half steps, which is 100 Mbps, while
    // the estimate below is limited to 200 Mbps although 1000 is stored.
    EXPECT_EQ(slider->value(), 200);
    EXPECT_EQ(h.find<QLabel>(u"settings.estimate"_s)->text(), u"\u2248 200.0 Mbps at 1080p, 30 fps"_s);

    h.find<ui::SegmentedPicker>(u"settings.bitratePreset"_s)->segmentButton(1)->click();
    EXPECT_FALSE(h.shown(u"settings.customBitrateRow"_s));
    // Leaving the custom preset hides the row but keeps its number, so choosing custom again can
    // bring it back.
    EXPECT_DOUBLE_EQ(h.settings.doubleValue(bastovin::keys::customBitrateMbps), 1000);
}

TEST(SettingsPage, ChooseAndResetTheSaveFolder)
{
    PageHarness h;
    h.open();
    EXPECT_FALSE(h.shown(u"settings.resetFolder"_s));
    EXPECT_FALSE(h.shown(u"settings.folderWarning"_s));
    int loads = 0;
    // The signal comes both when loading begins and when it ends. Counting only the beginnings
    // makes one reload count as one.
    QObject::connect(&h.model->recordings(), &RecordingsViewModel::isLoadingChanged, [&] {
        if (h.model->recordings().isLoading())
            ++loads;
    });

    const QString chosen = h.folder.filePath(u"Chosen"_s);
    ASSERT_TRUE(QDir().mkpath(chosen));
    h.chosenFolders = { chosen };
    h.click(u"settings.chooseFolder"_s);
    EXPECT_EQ(h.startedIn, QStringList { h.saveFolder.defaultFolder() }) << "the chooser opens in the save folder";
    EXPECT_TRUE(h.saveFolder.isCustom());
    EXPECT_TRUE(h.shown(u"settings.resetFolder"_s));
    EXPECT_EQ(h.find<QLabel>(u"settings.folderPath"_s)->toolTip(), ui::plainToolTip(h.saveFolder.displayPath()));
    // A new folder reloads the library exactly once. Waiting for the end as well keeps this load
    // from being mistaken for one caused by the later reset.
    EXPECT_TRUE(waitUntil([&] { return loads == 1 && !h.model->recordings().isLoading(); }));

    // A chosen folder that has gone: the warning, and Reset stays.
    ASSERT_TRUE(QDir(chosen).removeRecursively());
    // Deleting the folder changes no setting, so the page is shown again to make it look at the
    // folder anew.
    h.page->hide();
    h.page->show();
    EXPECT_TRUE(h.shown(u"settings.folderWarning"_s));
    // With no warning recorded the fallback "-" makes the comparison fail, where reading an empty
    // optional would be undefined.
    EXPECT_EQ(h.find<SymbolNote>(u"settings.folderWarning"_s)->text(), h.saveFolder.lastWarning().value_or(u"-"_s));
    EXPECT_TRUE(h.shown(u"settings.resetFolder"_s));

    h.click(u"settings.resetFolder"_s);
    EXPECT_FALSE(h.saveFolder.isCustom());
    EXPECT_FALSE(h.shown(u"settings.resetFolder"_s));
    EXPECT_FALSE(h.shown(u"settings.folderWarning"_s));
    // Lets queued work run first, so that a reload started late by the reset would already be in
    // the count.
    test::drainEvents();
    EXPECT_EQ(loads, 1); // Reset does not reload the library

    // A cancelled chooser changes nothing.
    h.click(u"settings.chooseFolder"_s);
    // The first choice used up the only queued folder, so this click is answered like a cancelled
    // dialog.
    EXPECT_FALSE(h.saveFolder.isCustom());

    // A chosen folder is where the next choice starts.
    ASSERT_TRUE(QDir().mkpath(chosen));
    // The folder was deleted above and had to be made again before it could be chosen. This one
    // entry is used by the next click, which leaves the click after it cancelled.
    h.chosenFolders = { chosen };
    h.click(u"settings.chooseFolder"_s);
    // Drops the earlier starting places so that only the last click's remains to compare.
    h.startedIn.clear();
    h.click(u"settings.chooseFolder"_s);
    EXPECT_EQ(h.startedIn, QStringList { chosen });
}

TEST(SettingsPage, HotKeyPickersWithTheirProblemAndNote)
{
    PageHarness h;
    // Set before start(), so this combination is the one registered when the model comes up.
    h.settings.set(bastovin::keys::quickHotKey, u"ctrlShiftR"_s);
    h.start();
    h.open();
    // Ctrl+Shift+R registered: the hard-reload note.
    EXPECT_TRUE(h.shown(u"settings.hardReloadNote"_s));
    EXPECT_FALSE(h.shown(u"settings.quickHotKeyProblem"_s));
    EXPECT_FALSE(h.shown(u"settings.hotKeyProblem"_s));

    // Another program holds it: the problem replaces the note.
    const HotKeyCombination quick = combinationOf(QuickHotKeyChoice::ctrlShiftR);
    const HotKeyCombination start = combinationOf(HotKeyChoice::optCmdR);
    // From here the fake grabber treats both combinations as held by another program. This alone
    // changes nothing on the page, because the model learns of it only when it next tries to
    // register.
    h.fakeGrabber().taken = { *keyCombinationFor(quick.keyCode, quick.modifiers),
        *keyCombinationFor(start.keyCode, start.modifiers) };
    // Turning the quick hot key off and on forces a new registration, which now fails. For the
    // other hot key the change of choice below does the same.
    h.settings.set(bastovin::keys::quickHotKeyEnabled, false);
    h.settings.set(bastovin::keys::quickHotKeyEnabled, true);
    h.settings.set(bastovin::keys::hotKeyChoice, u"optCmdR"_s);
    ASSERT_TRUE(waitUntil([&] { return h.model->quickHotKeyProblem() && h.model->hotKeyProblem(); }));
    EXPECT_TRUE(h.shown(u"settings.quickHotKeyProblem"_s));
    EXPECT_EQ(h.find<SymbolNote>(u"settings.quickHotKeyProblem"_s)->text(), hotKeyProblem(QuickHotKeyChoice::ctrlShiftR));
    EXPECT_FALSE(h.shown(u"settings.hardReloadNote"_s));
    EXPECT_TRUE(h.shown(u"settings.hotKeyProblem"_s));
    EXPECT_EQ(h.find<SymbolNote>(u"settings.hotKeyProblem"_s)->text(), hotKeyProblem(HotKeyChoice::optCmdR));

    // Turned off: the picker and what is under it go.
    h.click(u"settings.hotKeyEnabled"_s);
    EXPECT_FALSE(h.shown(u"settings.hotKeyChoice"_s));
    EXPECT_FALSE(h.shown(u"settings.hotKeyProblem"_s));
    h.click(u"settings.quickHotKeyEnabled"_s);
    EXPECT_FALSE(h.shown(u"settings.quickHotKey"_s));
    EXPECT_FALSE(h.shown(u"settings.quickHotKeyProblem"_s));
    // The stored choice is still Ctrl+Shift+R and its problem is no longer shown, yet the note
    // must not come back while the hot key is off.
    EXPECT_FALSE(h.shown(u"settings.hardReloadNote"_s));
}

TEST(PermissionRows, EveryStateGivesItsLookCaptionAndButtons)
{
    using Look = PermissionRow::Look;
    // The buttons are bit flags: request | open asks for both, and 0 means the row has none.
    constexpr int request = PermissionRow::request;
    constexpr int open = PermissionRow::openSettings;
    constexpr int relaunch = PermissionRow::relaunch;
    // One arrangement and what it should give. Each array holds the rows in the order screen,
    // microphone, camera, input, and the order must match that of permissionRows().
    struct Case {
        const char* name;
        std::function<void(test::FakeProbes&, SettingsStore&)> arrange;
        // Set when listing the windows was refused. It makes the screen row "not allowed" even
        // while the probe says that access is there.
        bool captureDenied;
        bool panels;
        std::array<Look, 4> looks;
        std::array<QString, 4> captions;
        std::array<int, 4> buttons;
    };
    // Leaves the probes and settings as they are, which the first case expects to mean access
    // everywhere and no device turned on.
    const auto all = [](test::FakeProbes&, SettingsStore&) { };
    const QString sep = texts::statusSeparator;
    const Case cases[] = {
        { "everything allowed, nothing turned on", all, false, false,
            { Look::allowed, Look::allowed, Look::allowed, Look::allowed },
            { texts::allowed + sep + texts::screenReason, texts::allowed + sep + texts::micOptional,
                texts::allowed + sep + texts::cameraOptional, texts::allowed + sep + texts::inputOptional },
            { relaunch, 0, 0, request } },
        { "screen refused, devices turned on, panels installed",
            [](test::FakeProbes& p, SettingsStore& s) {
                // Three kinds of refusal side by side. The microphone was never asked for, so it
                // can be requested; the denied camera offers only the system's panel; the screen
                // adds relaunch, which its row has in every case. With the features turned on, the
                // captions say "needed" instead of "optional".
                p.screen = false;
                p.mic = AccessStatus::notDetermined;
                p.cam = AccessStatus::denied;
                p.input = false;
                s.set(bastovin::keys::micEnabled, true);
                s.set(bastovin::keys::webcamEnabled, true);
                s.set(bastovin::keys::showKeystrokes, true);
            },
            false, true, { Look::notAllowed, Look::notAsked, Look::notAllowed, Look::notAllowed },
            { texts::notAllowed + sep + texts::screenReason, texts::notAsked + sep + texts::micNeeded,
                texts::notAllowed + sep + texts::cameraNeeded, texts::notAllowed + sep + texts::inputNeeded },
            { request | open | relaunch, request | open, open, request | open } },
        { "listing refused although the screen is there; restricted camera",
            [](test::FakeProbes& p, SettingsStore&) {
                // Restricted and denied look the same. Neither can be requested again, and with no
                // panel installed to open, both rows are left without buttons.
                p.cam = AccessStatus::restricted;
                p.mic = AccessStatus::denied;
            },
            true, false, { Look::notAllowed, Look::notAllowed, Look::notAllowed, Look::allowed },
            { texts::notAllowed + sep + texts::screenReason, texts::notAllowed + sep + texts::micOptional,
                texts::notAllowed + sep + texts::cameraOptional, texts::allowed + sep + texts::inputOptional },
            { request | relaunch, 0, 0, request } },
        { "camera not asked yet",
            [](test::FakeProbes& p, SettingsStore&) { p.cam = AccessStatus::notDetermined; }, false, false,
            { Look::allowed, Look::allowed, Look::notAsked, Look::allowed },
            { texts::allowed + sep + texts::screenReason, texts::allowed + sep + texts::micOptional,
                texts::notAsked + sep + texts::cameraOptional, texts::allowed + sep + texts::inputOptional },
            { relaunch, 0, request, request } },
        { "a sound server that gave no answer",
            [](test::FakeProbes& p, SettingsStore& s) {
                // No answer is not a refusal: it has a look of its own and the request button
                // stays, so the user can try again.
                p.mic = AccessStatus::unknown;
                s.set(bastovin::keys::micEnabled, true);
            },
            false, false, { Look::allowed, Look::noAnswer, Look::allowed, Look::allowed },
            { texts::allowed + sep + texts::screenReason, texts::noAnswer + sep + texts::micNeeded,
                texts::allowed + sep + texts::cameraOptional, texts::allowed + sep + texts::inputOptional },
            { relaunch, request, 0, request } },
    };
    for (const Case& c : cases) {
        // A new harness for each case keeps settings and probe answers from leaking into the next
        // one.
        test::AppHarness h;
        c.arrange(*h.probes, h.settings);
        h.start();
        // This flag lives in the model's permission service, so unlike the probes it can be set
        // only after start().
        h.model->permissions().setCaptureDenied(c.captureDenied);
        const std::vector<PermissionRow> rows = permissionRows(
            h.model->permissions(), h.settings, [&](const QString&) { return c.panels; });
        // Stops the test on a wrong count, since the loop below indexes four rows without
        // checking.
        ASSERT_EQ(rows.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(rows[i].look, c.looks[i]) << c.name << " row " << i;
            EXPECT_EQ(rows[i].caption, c.captions[i]) << c.name << " row " << i;
            EXPECT_EQ(rows[i].buttons, c.buttons[i]) << c.name << " row " << i;
        }
    }
}

TEST(SettingsPage, PermissionRowsFollowTheServiceAndTheirButtonsAct)
{
    PageHarness h;
    h.open();
    EXPECT_FALSE(h.shown(u"permissions.screen.request"_s));
    EXPECT_TRUE(h.shown(u"permissions.screen.relaunch"_s));
    EXPECT_FALSE(h.shown(u"permissions.microphone.openSettings"_s));
    h.probes->screen = false;
    // Changing the probe does not reach the page by itself; the recheck button has it asked again.
    h.click(u"permissions.recheck"_s);
    EXPECT_TRUE(h.shown(u"permissions.screen.request"_s));
    EXPECT_EQ(h.find<QLabel>(u"permissions.screen.caption"_s)->text(), texts::notAllowed + texts::statusSeparator + texts::screenReason);
    // Turning the microphone on leaves the access as it was but changes the reason in the caption
    // from optional to needed.
    h.settings.set(bastovin::keys::micEnabled, true);
    EXPECT_EQ(h.find<QLabel>(u"permissions.microphone.caption"_s)->text(), texts::allowed + texts::statusSeparator + texts::micNeeded);
    // Plays the user granting access: the request finds the probe positive, the row turns to
    // allowed and its request button goes.
    h.probes->screen = true;
    h.click(u"permissions.screen.request"_s);
    EXPECT_FALSE(h.shown(u"permissions.screen.request"_s));
}

TEST(SettingsPage, TheVersionWithItsBuildNumberOrAloneWithoutOne)
{
    // An empty build number leaves out the brackets altogether, and a section without an update
    // manager can still give its version.
    EXPECT_EQ(UpdateSection(nullptr, AppVersion { u"2.1"_s, {} }).versionText(), u"2.1"_s);
    EXPECT_FALSE(AppVersion::current().version.isEmpty());
    PageHarness h;
    h.open();
    EXPECT_EQ(h.find<QLabel>(u"about.version"_s)->text(), u"2.0 (build 7)"_s);
    // No update checker: the section says so.
    EXPECT_TRUE(h.shown(u"updates.unavailable"_s));
}

// A page with a real UpdateManager over a fake checker. The manager owns the checker; updater only
// points at it, so tests can play its answers and read what was asked of it.
struct UpdatesHarness : PageHarness {
    test::FakeUpdater* updater = nullptr;
    std::unique_ptr<UpdateManager> manager;

    UpdatesHarness(bool allows = false, QString version = u"2.0"_s)
    {
        start();
        UpdateManager::Environment environment;
        // The flag is captured by value because the manager keeps this function beyond the
        // constructor's parameters.
        environment.makeUpdater = [this, allows](UpdaterDelegate& delegate) {
            auto fake = std::make_unique<test::FakeUpdater>(delegate);
            fake->setAllows(allows);
            updater = fake.get();
            return fake;
        };
        // This is the version the update section's channel note goes by. The page's own version
        // stays at the 2.0 set in open(), so the two can differ.
        environment.version = AppVersion { version, u"7"_s };
        manager = std::make_unique<UpdateManager>(UpdateChannelPreference(settings, u"https://example.org"_s), environment);
        open(manager.get());
    }
};

TEST(UpdateSection, FollowsTheManagerLive)
{
    UpdatesHarness h;
    // Looked up directly because the label must not exist at all here; find() would report its
    // absence as a failure.
    EXPECT_FALSE(h.page->findChild<QWidget*>(u"updates.unavailable"_s));
    EXPECT_FALSE(h.shown(u"updates.automaticInstall"_s)); // the checker allows none
    EXPECT_EQ(h.find<QLabel>(u"updates.lastChecked"_s)->text(), texts::never);
    auto* check = h.find<QPushButton>(u"updates.check"_s);
    EXPECT_TRUE(check->isEnabled());
    h.updater->setCanCheck(false);
    EXPECT_TRUE(waitUntil([&] { return !check->isEnabled(); }));
    h.updater->setCanCheck(true);
    // The button has to be enabled again before the click below, which would otherwise be ignored
    // and leave userChecks at 0.
    EXPECT_TRUE(waitUntil([&] { return check->isEnabled(); }));
    check->click();
    EXPECT_EQ(h.updater->userChecks, 1);

    const QDateTime when(QDate(2026, 12, 1), QTime(9, 30));
    h.updater->finishCycle(when);
    EXPECT_TRUE(waitUntil([&] { return h.find<QLabel>(u"updates.lastChecked"_s)->text() != texts::never; }));
    // Compared through the section's own formatter, so the test does not depend on how the machine
    // writes dates.
    EXPECT_EQ(h.find<QLabel>(u"updates.lastChecked"_s)->text(), UpdateSection::lastCheckedText(when));

    auto* channel = h.find<ui::SegmentedPicker>(u"updates.channel"_s);
    EXPECT_EQ(channel->currentIndex(), 0);
    channel->segmentButton(1)->click();
    EXPECT_EQ(h.manager->channel(), UpdateChannel::beta);
    // Changing the channel starts one check in the background, counted apart from the one the user
    // asked for above.
    EXPECT_EQ(h.updater->backgroundChecks, 1);
}

TEST(UpdateSection, TheAutomaticSwitchesFollowTheCheckerNotTheClick)
{
    UpdatesHarness h(true);
    auto* automatic = h.find<ui::ToggleSwitch>(u"updates.automaticChecks"_s);
    auto* install = h.find<ui::ToggleSwitch>(u"updates.automaticInstall"_s);
    EXPECT_TRUE(h.shown(u"updates.automaticInstall"_s));
    EXPECT_FALSE(install->isEnabled()); // while automatic checks are off

    automatic->click();
    EXPECT_EQ(h.updater->automaticChecksAsked, QList<bool> { true });
    // A click flips a checkable button by itself, so the section has to put it back: the switch
    // shows what the checker reports, and so far the checker has only been asked.
    EXPECT_FALSE(automatic->isChecked());
    h.updater->setAutomaticChecks(true);
    EXPECT_TRUE(waitUntil([&] { return automatic->isChecked(); }));
    // The install switch depends on automatic checks, so it becomes usable with the same report
    // that turns the first switch on.
    EXPECT_TRUE(install->isEnabled());
}

TEST(UpdateSection, TheChannelNoteFollowsTheRunningVersion)
{
    EXPECT_EQ(UpdateSection::channelNote(u"2.1 Beta 2"_s), texts::runningBetaNote);
    // The word "beta" is found in any case and anywhere in the version, with or without a number
    // after it.
    EXPECT_EQ(UpdateSection::channelNote(u"2.1 BETA"_s), texts::runningBetaNote);
    EXPECT_EQ(UpdateSection::channelNote(u"2.1"_s), texts::channelNote);
    // The page is given version 2.0 and the manager the beta, so the note shown proves that the
    // manager's version decides.
    UpdatesHarness h(false, u"3.0 beta 1"_s);
    EXPECT_EQ(h.find<QLabel>(u"updates.channelNote"_s)->text(), texts::runningBetaNote);
}

} // namespace
} // namespace bastovin::shell
