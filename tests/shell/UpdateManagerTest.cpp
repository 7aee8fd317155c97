// The update manager over a fake checker: the feed and channel it names, the mirror of the
// checker's state, the channel choice, and a relaunch that must not cut a recording off.
#include "FakeUpdater.h"
#include "ShellHarness.h"
#include "common/Fixtures.h"
#include "model/SettingsKeys.h"
#include "shell/UpdateManager.h"

#include <QMessageBox>
#include <gtest/gtest.h>

namespace bastovin::shell {
namespace {

using namespace Qt::StringLiterals;
using test::waitUntil;

// The manager is declared here, so it is destroyed before the base's destructor resets the model
// and before the settings it reads go away.
struct ManagerHarness : test::AppHarness {
    // Owned by the manager, which receives it from `makeUpdater`, so it is valid only while the
    // manager lives.
    test::FakeUpdater* updater = nullptr;
    int quits = 0;
    std::unique_ptr<UpdateManager> manager;

    // With `withModel` false no model is built, and the manager finds no recorder.
    explicit ManagerHarness(bool withModel = true, QString base = u"https://example.org/bastovin"_s)
    {
        if (withModel)
            start();
        UpdateManager::Environment environment;
        environment.makeUpdater = [this](UpdaterDelegate& delegate) {
            auto fake = std::make_unique<test::FakeUpdater>(delegate);
            updater = fake.get();
            return fake;
        };
        // Looks the model up at each call instead of keeping a pointer, and gives null while there
        // is none.
        environment.recorder = [this]() -> RecorderViewModel* { return model ? &model->recorder() : nullptr; };
        environment.requestQuit = [this] { ++quits; };
        // Kept short because the relaunch test waits for the quit request to come.
        environment.quitDelay = std::chrono::milliseconds(10);
        environment.version = AppVersion { u"2.0"_s, u"7"_s };
        manager = std::make_unique<UpdateManager>(UpdateChannelPreference(settings, base), environment);
    }
};

TEST(UpdateChannelPreference, FeedUrlAndChannelFromTheStoredText)
{
    QTemporaryDir folder;
    SettingsStore store(folder.filePath(u"settings.json"_s));
    // None, one or two slashes at the end of the base give the same address, with a single slash
    // before the file name.
    for (const QString& base : { u"https://example.org/b"_s, u"https://example.org/b/"_s, u"https://example.org/b//"_s })
        EXPECT_EQ(UpdateChannelPreference(store, base).feedURL(), u"https://example.org/b/appcast.xml"_s);
    EXPECT_EQ(UpdateChannelPreference(store, {}).feedURL(), QString());

    UpdateChannelPreference preference(store, u"https://example.org"_s);
    EXPECT_EQ(preference.channel(), UpdateChannel::stable); // nothing stored
    for (const QString& stored : { u"beta"_s, u"Beta"_s, u"BETA"_s, u"stable"_s, u"xyz"_s }) {
        store.set(bastovin::keys::updateChannel, stored);
        // The match is exact: "Beta" and "BETA" count as stable, just like an unknown word.
        const UpdateChannel expected = stored == u"beta" ? UpdateChannel::beta : UpdateChannel::stable;
        // The same object is asked after every write, so it must read the store each time and not
        // keep an earlier answer.
        EXPECT_EQ(preference.channel(), expected) << stored.toStdString();
        // Stable is the empty set, not a channel with a name of its own.
        EXPECT_EQ(preference.allowedChannels(),
            expected == UpdateChannel::beta ? QSet<QString> { u"beta"_s } : QSet<QString> {});
        // What is stored stays until the user picks.
        EXPECT_EQ(store.stringValue(bastovin::keys::updateChannel), stored);
    }
}

TEST(UpdateManager, StartsTheCheckerAndMirrorsIt)
{
    ManagerHarness h;
    EXPECT_EQ(h.updater->starts, 1);
    EXPECT_TRUE(h.manager->canCheckForUpdates());
    EXPECT_FALSE(h.manager->lastUpdateCheckDate());
    EXPECT_EQ(h.manager->feedURLString(), u"https://example.org/bastovin/appcast.xml"_s);

    // The toggle writes to the checker only; the mirror follows the checker's own word.
    h.manager->setAutomaticallyChecksForUpdates(true);
    EXPECT_EQ(h.updater->automaticChecksAsked, QList<bool> { true });
    // The checker has been asked but has not reported a change, so the mirror still says false. It
    // turns true only after the checker changes its own value below.
    EXPECT_FALSE(h.manager->automaticallyChecksForUpdates());
    int mirrored = 0;
    QObject::connect(h.manager.get(), &UpdateManager::automaticallyChecksForUpdatesChanged, [&] { ++mirrored; });
    h.updater->setAutomaticChecks(true);
    EXPECT_TRUE(waitUntil([&] { return h.manager->automaticallyChecksForUpdates(); }));
    EXPECT_EQ(mirrored, 1);

    h.updater->setCanCheck(false);
    EXPECT_TRUE(waitUntil([&] { return !h.manager->canCheckForUpdates(); }));
    const QDateTime when = QDateTime::currentDateTime();
    h.updater->finishCycle(when);
    // Read without waiting: the date is set by the time the finished cycle has been reported.
    EXPECT_EQ(h.manager->lastUpdateCheckDate(), when);
}

TEST(UpdateManager, AnotherChannelIsStoredAndCheckedOnce)
{
    ManagerHarness h;
    int changes = 0;
    QObject::connect(h.manager.get(), &UpdateManager::channelChanged, [&] { ++changes; });

    // Stable is already in effect with nothing stored, so picking it writes nothing, checks
    // nothing and signals nothing.
    h.manager->setChannel(UpdateChannel::stable);
    EXPECT_FALSE(h.settings.hasStoredValue(bastovin::keys::updateChannel));
    EXPECT_EQ(h.updater->backgroundChecks, 0);
    EXPECT_EQ(changes, 0);

    h.manager->setChannel(UpdateChannel::beta);
    EXPECT_EQ(h.settings.stringValue(bastovin::keys::updateChannel), u"beta"_s);
    EXPECT_EQ(h.manager->channel(), UpdateChannel::beta);
    EXPECT_EQ(h.manager->allowedChannels(), QSet<QString> { u"beta"_s });
    EXPECT_EQ(h.updater->backgroundChecks, 1);
    EXPECT_EQ(changes, 1);
    // The address is the same for both channels; the allowed set is what tells them apart.
    EXPECT_EQ(h.manager->feedURLString(), u"https://example.org/bastovin/appcast.xml"_s);
}

// A true result means the manager has taken the callback and will run it later, once. False means
// the caller goes ahead itself and the callback is dropped.
TEST(UpdateManager, ARelaunchWaitsForARunningRecording)
{
    {
        ManagerHarness h;
        auto writer = std::make_shared<test::FakeRecordingSession>();
        // Holds the writer's finish until the gate opens, so the test can look at the time between
        // the stop and the finished file.
        writer->holdFinish = true;
        RecorderTestAccess::recordingBegan(h.recorder(), writer);
        int relaunches = 0;
        EXPECT_TRUE(h.manager->shouldPostponeRelaunch([&] {
            // Only once the file is finished.
            EXPECT_EQ(writer->calls.count(u"finish"_s), 1);
            EXPECT_TRUE(h.recorder().state().is(RecorderState::Kind::idle));
            ++relaunches;
        }));
        // The gate is still closed, so the file is unfinished and the relaunch must not have run.
        EXPECT_EQ(relaunches, 0);
        writer->finishGate.open();
        EXPECT_TRUE(waitUntil([&] { return relaunches == 1; }));
        // Lets anything still queued run, so a second relaunch or a second finish would be
        // counted.
        test::drainEvents();
        EXPECT_EQ(relaunches, 1);
        EXPECT_EQ(writer->calls.count(u"finish"_s), 1);
    }
    // Neither state has a file being written, so there is nothing to wait for.
    for (const RecorderState state : { RecorderState::idle(), RecorderState::countdown(3) }) {
        ManagerHarness h;
        RecorderTestAccess::setState(h.recorder(), state);
        EXPECT_FALSE(h.manager->shouldPostponeRelaunch([] { ADD_FAILURE() << "no relaunch of its own"; }));
        // Ends the forced countdown, so the harness's destructor does not try to cancel it.
        RecorderTestAccess::setState(h.recorder(), RecorderState::idle());
    }
    // Without a model the recorder lookup gives null, which must count as nothing to wait for.
    ManagerHarness noModel(false);
    EXPECT_FALSE(noModel.manager->shouldPostponeRelaunch([] { ADD_FAILURE() << "no relaunch of its own"; }));
}

TEST(UpdateManager, WillRelaunchClosesDialogsAndQuitsThroughTheQuitPath)
{
    ManagerHarness h;
    // On the heap because closing it also deletes it. The QPointer turns null when that happens,
    // so the wait below accepts a dialog that is gone or merely hidden.
    auto* dialog = new QMessageBox(QMessageBox::Information, u"t"_s, u"x"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QMessageBox> open(dialog);
    dialog->show();
    h.manager->willRelaunch();
    EXPECT_TRUE(waitUntil([&] { return !open || !open->isVisible(); }));
    // The quit comes after the environment's delay of 10 ms and through `requestQuit`, so it is
    // waited for and counted.
    EXPECT_TRUE(waitUntil([&] { return h.quits == 1; }));
}

} // namespace
} // namespace bastovin::shell
