// The record bar: its rows and buttons in each state of the recorder, and what each button
// asks of the recorder and the shell.

#include "RecordStepHarness.h"
#include "setup/RecordBar.h"
#include "ui/LevelMeter.h"
#include "ui/RecordButton.h"

#include <QPushButton>
#include <gtest/gtest.h>

using namespace bastovin;
using namespace bastovin::setup;
using namespace bastovin::test;
using Controls = RecordBar::Controls;

// Each row gets its own harness and bar, so no setting, choice or state leaks from one row to the
// next. The time shows from recording through stopping, and the level needs sound as well.
TEST(RecordBar, RowsAndButtonsFollowTheState)
{
    // The label and enabled fields are read only for rows with the record controls. Rows with
    // other controls carry an empty label and true as fillers that nothing compares.
    struct Row {
        const char* name;
        RecorderState state;
        bool chosen;
        bool sound;
        bool time;
        bool level;
        Controls controls;
        const char* label; // the record button's, for the record controls
        bool enabled;
    };
    const Row rows[] = {
        { "idle without a window", RecorderState::idle(), false, true, false, false, Controls::record,
            "Start Recording", false },
        { "idle", RecorderState::idle(), true, true, false, false, Controls::record, "Start Recording", true },
        { "countdown", RecorderState::countdown(2), true, true, false, false, Controls::record, "Cancel (2)", true },
        { "starting", RecorderState::starting(), true, true, false, false, Controls::record, "Starting…", false },
        { "recording with sound", RecorderState::recording(), true, true, true, true, Controls::pauseAndStop, "", true },
        { "recording without sound", RecorderState::recording(), true, false, true, false, Controls::pauseAndStop,
            "", true },
        { "paused", RecorderState::paused(), true, true, true, true, Controls::pauseAndStop, "", true },
        { "stopping", RecorderState::stopping(), true, true, true, true, Controls::finalizing, "", true },
    };
    for (const Row& row : rows) {
        RecordStepHarness h;
        if (row.chosen)
            h.choose(1);
        h.set(keys::audioMode, row.sound ? QStringLiteral("system") : QStringLiteral("none"));
        // The bar is built before the state is set, so the row checks that it follows a change and
        // not just what it reads when constructed. No events are drained either: the bar has to be
        // up to date as soon as setState returns.
        RecordBar bar(h.services());
        h.setState(row.state);
        EXPECT_EQ(bar.showsTime(), row.time) << row.name;
        EXPECT_EQ(bar.showsLevel(), row.level) << row.name;
        EXPECT_EQ(bar.controls(), row.controls) << row.name;
        if (row.controls == Controls::record) {
            EXPECT_EQ(bar.recordButton()->text().toStdString(), row.label) << row.name;
            EXPECT_EQ(bar.recordButton()->isEnabled(), row.enabled) << row.name;
        }
        if (row.state.is(RecorderState::Kind::paused)) {
            EXPECT_EQ(bar.pauseButton()->text(), QStringLiteral("Resume"));
        }
        if (row.state.is(RecorderState::Kind::recording)) {
            EXPECT_EQ(bar.pauseButton()->text(), QStringLiteral("Pause"));
        }
        // No row stores a last recording, so its line must stay away in all of them, including the
        // idle ones.
        EXPECT_FALSE(bar.showsLastRecording()) << row.name;
    }
}

TEST(RecordBar, TimeSizeAndLevelFollowTheRecording)
{
    RecordStepHarness h;
    h.choose(1);
    h.set(keys::micEnabled, true);
    RecordBar bar(h.services());
    h.setState(RecorderState::recording());
    // 75 seconds read as 1 × 60 + 15, hence 01:15. The size is in decimal megabytes, 2,500,000 /
    // 1,000,000 = 2.5, where binary units would give 2.4. A level of 1.0 is full scale and lights
    // 24 segments.
    RecorderTestAccess::setProgress(*h.model, 75, 2'500'000, 1.0f);
    EXPECT_EQ(bar.timeText(), QStringLiteral("01:15"));
    EXPECT_EQ(bar.sizeText(), QStringLiteral("≈ 2.5 MB"));
    EXPECT_EQ(bar.levelMeter()->litCount(), 24);
    // The microphone going off takes the level row away at once.
    h.set(keys::micEnabled, false);
    // The recording is still going on here, so the level row follows the audio settings during a
    // recording and not just the state.
    EXPECT_FALSE(bar.showsLevel());
    // While the file is finished the time and size stay.
    h.setState(RecorderState::stopping());
    EXPECT_TRUE(bar.showsTime());
    EXPECT_EQ(bar.timeText(), QStringLiteral("01:15"));
}

TEST(RecordBar, ButtonsCallTheRecorderAndTheShell)
{
    RecordStepHarness h;
    h.choose(1);
    RecordBar bar(h.services());
    auto writer = std::make_shared<FakeRecordingSession>();
    // Finishing is held at a gate, which keeps the recorder in the stopping state for as long as
    // the test needs to press Stop again. Without the hold the recorder might be idle before the
    // second click.
    writer->holdFinish = true;
    RecorderTestAccess::recordingBegan(*h.model, writer);
    ASSERT_EQ(bar.controls(), Controls::pauseAndStop);

    bar.pauseButton()->click();
    EXPECT_TRUE(h.model->state().is(RecorderState::Kind::paused));
    bar.pauseButton()->click();
    EXPECT_TRUE(h.model->state().is(RecorderState::Kind::recording));

    // A second Stop while the first runs finishes nothing more.
    bar.stopButton()->click();
    ASSERT_TRUE(h.model->state().is(RecorderState::Kind::stopping));
    EXPECT_EQ(bar.controls(), Controls::finalizing);
    bar.stopButton()->click();
    writer->finishGate.open();
    // The finish completes asynchronously, so the event loop has to turn until the recorder is
    // idle. Counting the finish calls before that could miss a late second one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.model->state().is(RecorderState::Kind::idle); }, 10000));
    EXPECT_EQ(writer->calls.count(QStringLiteral("finish")), 1);

    RecorderTestAccess::setLastRecording(*h.model, QStringLiteral("/tmp/Recording 1.mp4"));
    ASSERT_TRUE(bar.showsLastRecording());
    bar.playButton()->click();
    // The shell notes both calls in one list, so the comparison checks their order too: the player
    // gets its item before the window is brought up.
    EXPECT_EQ(h.shell.calls, (QStringList { QStringLiteral("play /tmp/Recording 1.mp4"), QStringLiteral("show") }));
    bar.revealButton()->click();
    // Revealing does not go through the shell but through the revealFile callback, which the
    // harness notes in a list of its own.
    EXPECT_EQ(h.revealed, QStringList { QStringLiteral("/tmp/Recording 1.mp4") });

    // A new start clears it, and the row goes.
    RecorderTestAccess::setLastRecording(*h.model, std::nullopt);
    EXPECT_FALSE(bar.showsLastRecording());
}

// The "keys:" part comes from the harness's label function, which puts it before the stored name,
// so the expected text does not depend on how a platform writes its key symbols.
TEST(RecordBar, HotKeyHintNamesTheStoredKeys)
{
    RecordStepHarness h;
    RecordBar bar(h.services());
    h.set(keys::hotKeyEnabled, true);
    h.set(keys::hotKeyChoice, QStringLiteral("optCmdR"));
    EXPECT_TRUE(bar.showsHotKeyHint());
    EXPECT_EQ(bar.hotKeyHint(), QStringLiteral("Global hotkey keys:optCmdR starts / stops"));
    h.set(keys::hotKeyChoice, QStringLiteral("bogus"));
    // A stored value that names no known choice falls back to ctrlOptR, and the hint shows that
    // choice, never the raw text from the settings.
    EXPECT_EQ(bar.hotKeyHint(), QStringLiteral("Global hotkey keys:ctrlOptR starts / stops"));
    h.set(keys::hotKeyEnabled, false);
    EXPECT_FALSE(bar.showsHotKeyHint());
}
