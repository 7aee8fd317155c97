/*
 * Drives a recorder view model, with its window catalogue and its tabs part, through a harness of
 * fakes for the window source, microphones, countdown badge, browser tabs, sessions and clock. A
 * typical test gives the fake source some windows, lists them with a refresh, chooses one and then
 * starts, stops or steps the model, and compares states, signals and the calls the fakes wrote
 * down. Time passes when a test advances the clock, while work that ends on the event loop or
 * another thread is met with waitUntil, await or drainEvents. RecorderTestAccess forces states and
 * reads values that the model's ordinary interface is not used for here. Each test builds its own
 * harness, so order matters within a test but not between tests.
 */
#include "common/Fixtures.h"
#include "common/WorkflowFakes.h"

#include "workflow/Detach.h"
#include "workflow/WorkflowTexts.h"
#include "workflow/RecorderWindows.h"
#include "workflow/RecorderTabs.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace bastovin::test {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using State = RecorderState;
using Step = RecorderStep;
namespace texts = workflow::texts;

// Takes the first argument of each emission, in the order sent, so the spied signal must carry the
// state there. A spy that has caught nothing gives an empty list, which a caller can use to wait
// for the first change.
QList<State> states(const QSignalSpy& spy)
{
    QList<State> seen;
    for (const QList<QVariant>& arguments : spy)
        seen << arguments.at(0).value<State>();
    return seen;
}

// The text is checked twice, on the state value and through the model holding that state, so the
// two cannot drift apart. The countdown has two rows because its number is part of the text.
TEST(RecorderState, StatusTextOfEveryState)
{
    const struct {
        State state;
        QString text;
    } rows[] = {
        { State::countdown(3), QStringLiteral("Starting in 3\u2026") },
        { State::countdown(1), QStringLiteral("Starting in 1\u2026") },
        { State::idle(), QStringLiteral("Ready") },
        { State::starting(), QStringLiteral("Starting\u2026") },
        { State::recording(), QStringLiteral("Recording") },
        { State::paused(), QStringLiteral("Paused") },
        { State::stopping(), QStringLiteral("Saving\u2026") },
    };
    RecorderHarness h;
    for (const auto& row : rows) {
        EXPECT_EQ(row.state.statusText(), row.text);
        // Puts the state in place without running a start or a stop, so passing states such as
        // starting and stopping can be looked at while they stand still. One harness can serve all
        // rows because each call replaces the state before it.
        RecorderTestAccess::setState(*h.model, row.state);
        EXPECT_EQ(h.model->statusText(), row.text);
    }
}

// Every entry point in every state: what the state becomes and what was started on the way.
TEST(RecorderViewModel, EntryPointsInEveryState)
{
    // Failure labels print these as numbers, from 0 for toggle to 4 for resume: "Paused op 4" is
    // resume called on a paused recording.
    enum class Op { toggle, start, stop, pause, resume };
    // Six states times five operations make the 30 rows; a new state or entry point needs its own
    // rows here. Toggle is the one operation whose meaning depends on the state: it starts from
    // idle, cancels a countdown, stops a running or paused recording, and does nothing while
    // starting or stopping.
    const struct {
        State from;
        Op op;
        // The state once things have settled, not the first one reached: a stop from recording is
        // listed as idle, although the saving state exists in between.
        State to;
        QStringList session; // the session's calls
        // Only the rows that end a recording expect one, so a stop is followed by a fresh listing,
        // while cancelling a countdown is not.
        int listings; // window listings started
        QStringList overlay;
    } rows[] = {
        { State::idle(), Op::toggle, State::countdown(3), {}, 0, { u"show(3)"_s } },
        { State::idle(), Op::start, State::countdown(3), {}, 0, { u"show(3)"_s } },
        { State::idle(), Op::stop, State::idle(), {}, 0, {} },
        { State::idle(), Op::pause, State::idle(), {}, 0, {} },
        { State::idle(), Op::resume, State::idle(), {}, 0, {} },
        { State::countdown(2), Op::toggle, State::idle(), {}, 0, { u"hide()"_s } },
        { State::countdown(2), Op::start, State::countdown(2), {}, 0, {} },
        { State::countdown(2), Op::stop, State::countdown(2), {}, 0, {} },
        { State::countdown(2), Op::pause, State::countdown(2), {}, 0, {} },
        { State::countdown(2), Op::resume, State::countdown(2), {}, 0, {} },
        { State::starting(), Op::toggle, State::starting(), {}, 0, {} },
        { State::starting(), Op::start, State::starting(), {}, 0, {} },
        { State::starting(), Op::stop, State::starting(), {}, 0, {} },
        { State::starting(), Op::pause, State::starting(), {}, 0, {} },
        { State::starting(), Op::resume, State::starting(), {}, 0, {} },
        { State::recording(), Op::toggle, State::idle(), { u"stopSources"_s, u"finish"_s }, 1, {} },
        { State::recording(), Op::start, State::recording(), {}, 0, {} },
        { State::recording(), Op::stop, State::idle(), { u"stopSources"_s, u"finish"_s }, 1, {} },
        { State::recording(), Op::pause, State::paused(), { u"pause"_s }, 0, {} },
        { State::recording(), Op::resume, State::recording(), {}, 0, {} },
        { State::paused(), Op::toggle, State::idle(), { u"stopSources"_s, u"finish"_s }, 1, {} },
        { State::paused(), Op::start, State::paused(), {}, 0, {} },
        { State::paused(), Op::stop, State::idle(), { u"stopSources"_s, u"finish"_s }, 1, {} },
        { State::paused(), Op::pause, State::paused(), {}, 0, {} },
        { State::paused(), Op::resume, State::recording(), { u"resume"_s }, 0, {} },
        { State::stopping(), Op::toggle, State::stopping(), {}, 0, {} },
        { State::stopping(), Op::start, State::stopping(), {}, 0, {} },
        { State::stopping(), Op::stop, State::stopping(), {}, 0, {} },
        { State::stopping(), Op::pause, State::stopping(), {}, 0, {} },
        { State::stopping(), Op::resume, State::stopping(), {}, 0, {} },
    };
    for (const auto& row : rows) {
        // A harness for each row, since a row may leave behind a countdown, a notice or a finished
        // session that would change what the next one sees.
        RecorderHarness h;
        h.source->windows = { fakeWindow(7, u"org.example.Editor"_s) };
        h.refresh();
        h.model->catalogue().selectWindow(h.source->windows[0]);
        // The refresh above has already listed once; without this reset every row would count one
        // listing too many.
        h.source->listCalls = 0;
        auto session = std::make_shared<FakeRecordingSession>();
        // Running states are entered through recordingBegan so that the model holds this fake
        // session and its calls can be compared. The other states have no session to talk to and
        // are simply set.
        if (row.from.isRunning()) {
            RecorderTestAccess::recordingBegan(*h.model, session);
            // Paused is reached by a real pause of a begun recording, so the model's own pause
            // bookkeeping is in place when the row resumes or stops it.
            if (row.from == State::paused())
                h.model->pause();
        } else {
            RecorderTestAccess::setState(*h.model, row.from);
        }
        // Drops the "pause" written while setting up a paused row. Otherwise resuming from paused
        // would show pause and resume where the table expects resume alone.
        session->calls.clear();
        const std::string label = row.from.statusText().toStdString() + " op " + std::to_string(int(row.op));

        switch (row.op) {
        case Op::toggle:
            h.model->toggleRecording();
            break;
        case Op::start:
            // Not awaited: the countdown inside the start waits on the harness clock, which moves
            // only when the test advances it, so an await here would have nothing to end it.
            detach(h.model->start());
            break;
        case Op::stop:
            detach(h.model->stop());
            break;
        case Op::pause:
            h.model->pause();
            break;
        case Op::resume:
            h.model->resume();
            break;
        }
        // A start asks the save folder, and a stop the size of its file, off the main thread.
        waitUntil([&] { return h.model->state() == row.to && h.source->listCalls == row.listings; });
        // Where nothing is meant to change, the wait above is satisfied at once. Draining the
        // event loop gives an unwanted late change, listing or badge call time to appear before
        // the checks.
        drainEvents();

        EXPECT_EQ(h.model->state(), row.to) << label << ": " << h.model->statusText().toStdString();
        EXPECT_EQ(session->calls, row.session) << label;
        EXPECT_EQ(h.source->listCalls, row.listings) << label;
        EXPECT_EQ(h.countdown->calls, row.overlay) << label;
        // True for toggle and stop on a recording or paused state, which end in idle. Cancelling
        // countdown(2) also ends in idle but was not running, so no notice is expected there.
        const bool stopped = row.from.isRunning() && row.to == State::idle();
        EXPECT_EQ(h.model->notice().has_value(), stopped) << label << ": only a stop tells";
        h.clock->advance(3s); // lets a countdown that was started run out
    }
}

TEST(RecorderViewModel, StartCountsDownOverTheChosenWindow)
{
    RecorderHarness h;
    h.source->windows = { fakeWindow(7, QStringLiteral("org.example.Editor")) };
    h.refresh();
    h.model->catalogue().selectWindow(h.source->windows[0]);
    // Made after the window is chosen, so the list of states compared at the end holds what this
    // start caused and nothing from the setup.
    QSignalSpy spy(h.model.get(), &RecorderViewModel::stateChanged);

    detach(h.model->start());
    // Once the save folder has answered, off the main thread.
    EXPECT_TRUE(waitUntil([&] { return h.model->state() == State::countdown(3); }));
    // One second at a time, so each number can be seen. Other tests advance 3 s in one go, which
    // runs the whole countdown.
    h.clock->advance(1s);
    EXPECT_EQ(h.model->state(), State::countdown(2));
    h.clock->advance(1s);
    EXPECT_EQ(h.model->state(), State::countdown(1));
    h.clock->advance(1s);
    EXPECT_TRUE(waitUntil([&] { return h.model->state() == State::recording(); }));

    // An undisturbed countdown hides the badge once, after the last number. A cancelled one shows
    // hide() twice, as a later test traces.
    EXPECT_EQ(h.countdown->calls, (QStringList { u"show(3)"_s, u"show(2)"_s, u"show(1)"_s, u"hide()"_s }));
    // Must be an ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(h.countdown->lastOver);
    EXPECT_EQ(*h.countdown->lastOver, h.source->windows[0].frame);
    // The start goes on from countdown(1).
    EXPECT_EQ(states(spy), (QList<State> { State::countdown(3), State::countdown(2), State::countdown(1), State::starting(), State::recording() }));
    // The flag has to fall once the recording runs; while it is set, another start is refused.
    EXPECT_FALSE(RecorderTestAccess::isPreparingStart(*h.model));
}

// The window's sound starts with the countdown, so the recording has it from its first
// picture; the session takes it over.
TEST(RecorderViewModel, TheWindowsSoundStartsWithTheCountdown)
{
    RecorderHarness h;
    h.source->windows = { fakeWindow(7, QStringLiteral("org.example.Editor")) };
    h.refresh();
    h.model->catalogue().selectWindow(h.source->windows[0]);
    // Set before the start, because the sound is asked for as the countdown begins and not when it
    // ends.
    h.set(keys::audioMode, QStringLiteral("system"));

    detach(h.model->start());
    ASSERT_TRUE(waitUntil([&] { return h.model->state() == State::countdown(3); }));
    ASSERT_EQ(h.earlySoundAsked.size(), 1u);
    // The sound is asked for by the chosen window's id, 7, together with the audio mode from the
    // settings.
    EXPECT_EQ(h.earlySoundAsked[0], std::make_pair(quint32(7), AudioMode::system));
    h.clock->advance(3s);
    ASSERT_TRUE(waitUntil([&] { return h.model->state() == State::recording(); }));
    ASSERT_EQ(h.sessions.size(), 1u);
    // Compares with the very object the harness handed out, so a session that opened a second
    // sound of its own would fail here.
    EXPECT_EQ(h.sessions[0]->sources.earlySound, h.earlySounds[0]);
    // Awaited, so the model is idle again and the next start is not refused.
    test::await(h.model->stop());

    // Without sound, or without a countdown, there is nothing to start ahead.
    h.set(keys::audioMode, QStringLiteral("none"));
    detach(h.model->start());
    ASSERT_TRUE(waitUntil([&] { return h.model->state() == State::countdown(3); }));
    h.clock->advance(3s);
    ASSERT_TRUE(waitUntil([&] { return h.model->state() == State::recording(); }));
    test::await(h.model->stop());
    h.set(keys::audioMode, QStringLiteral("app"));
    h.set(keys::countdownEnabled, false);
    h.record();
    // Still the single request from the first recording: neither mode "none" with a countdown nor
    // mode "app" without one has added another.
    EXPECT_EQ(h.earlySoundAsked.size(), 1u);
    // One session for each recording made above, in the order system, none, app; index 2 is
    // therefore the one without a countdown.
    ASSERT_EQ(h.sessions.size(), 3u);
    EXPECT_FALSE(h.sessions[2]->sources.earlySound);
}

// The recording is made ready while the countdown shows (its file, the encoder's warm-up and
// the window's stream), so its first picture follows the countdown's end at once. A countdown
// that ends in no start lets it go, and a window that moved meanwhile gets a session afresh.
TEST(RecorderViewModel, TheRecordingIsPreparedDuringTheCountdown)
{
    RecorderHarness h;
    h.source->windows = { fakeWindow(7, QStringLiteral("org.example.Editor")) };
    h.refresh();
    h.model->catalogue().selectWindow(h.source->windows[0]);

    detach(h.model->start());
    ASSERT_TRUE(waitUntil([&] { return h.model->state() == State::countdown(3); }));
    // The session exists while the badge still shows 3, before any time has passed.
    ASSERT_EQ(h.sessions.size(), 1u);
    EXPECT_TRUE(h.sessions[0]->prepared);
    EXPECT_TRUE(h.sessions[0]->calls.isEmpty()) << "nothing is recorded during the countdown";
    h.clock->advance(3s);
    // Checked straight after the clock moves, with no wait: a prepared session lets the recording
    // begin as part of the last tick.
    ASSERT_EQ(h.model->state(), State::recording());
    ASSERT_EQ(h.sessions.size(), 1u) << "the prepared session is the one that records";
    EXPECT_EQ(h.sessions[0]->calls, QStringList { u"start"_s });
    EXPECT_FALSE(h.sessions[0]->cancelled);
    test::await(h.model->stop());

    // Cancelled during the countdown.
    detach(h.model->start());
    ASSERT_TRUE(waitUntil([&] { return h.model->state() == State::countdown(3); }));
    h.clock->advance(1s);
    ASSERT_EQ(h.sessions.size(), 2u);
    EXPECT_TRUE(h.sessions[1]->prepared);
    h.model->toggleRecording();
    // The countdown loop learns of the cancel only when the second it is waiting in has passed, so
    // the clock must move once more before the prepared session is let go.
    h.clock->advance(1s);
    EXPECT_TRUE(h.sessions[1]->cancelled);
    EXPECT_TRUE(h.sessions[1]->calls.isEmpty());
    EXPECT_FALSE(RecorderTestAccess::isPreparingStart(*h.model));

    // The window moved during the countdown: the recording follows it where it is now.
    detach(h.model->start());
    ASSERT_TRUE(waitUntil([&] { return h.model->state() == State::countdown(3); }));
    ASSERT_EQ(h.sessions.size(), 3u);
    // The window moves in the source's list alone and no refresh is called after it, so the start
    // itself has to find the new frame when the countdown ends.
    h.source->windows[0].frame.x += 40;
    h.clock->advance(3s);
    // Here the recording may take a few more turns of the event loop, since the prepared session
    // is given up and another is made. Hence a wait, unlike the undisturbed case above.
    ASSERT_TRUE(waitUntil([&] { return h.model->state() == State::recording(); }));
    // Lets the cancelling of the abandoned session finish, which need not be over when the new one
    // starts recording.
    drainEvents();
    EXPECT_TRUE(h.sessions[2]->cancelled);
    EXPECT_TRUE(h.sessions[2]->calls.isEmpty());
    // The harness keeps abandoned sessions in its list: index 2 is the one prepared for the old
    // frame, index 3 the one that records.
    ASSERT_EQ(h.sessions.size(), 4u);
    EXPECT_EQ(h.sessions[3]->sources.window.frame, h.source->windows[0].frame);
    EXPECT_EQ(h.sessions[3]->calls, QStringList { u"start"_s });
    test::await(h.model->stop());
}

// The harness's chooseWindow leaves the countdown off, which is why the next test has to switch it
// on after calling it.
TEST(RecorderViewModel, StartWithoutCountdownShowsNoBadge)
{
    RecorderHarness h;
    h.chooseWindow();
    QSignalSpy spy(h.model.get(), &RecorderViewModel::stateChanged);
    detach(h.model->start());
    // Waits for any change rather than for a certain state, because starting may already have
    // given way to recording by the time the test looks. The first entry seen is what counts.
    ASSERT_TRUE(waitUntil([&] { return !states(spy).isEmpty(); }));
    EXPECT_TRUE(h.countdown->calls.isEmpty());
    EXPECT_EQ(states(spy).first(), State::starting());
}

TEST(RecorderViewModel, CancelledCountdownEndsQuietlyAndBlocksAStartUntilItsSecondIsOver)
{
    RecorderHarness h;
    h.chooseWindow();
    h.set(keys::countdownEnabled, true);
    // Forgets the listings made while choosing the window, so the zero expected at the end speaks
    // for the cancelled start alone.
    h.source->listCalls = 0;
    detach(h.model->start());
    ASSERT_TRUE(waitUntil([&] { return h.model->state() == State::countdown(3); }));
    h.clock->advance(1s);
    ASSERT_EQ(h.model->state(), State::countdown(2));

    // The cancel takes effect on state and badge before the call returns, without the clock
    // moving; the loop behind it ends later.
    h.model->toggleRecording();
    EXPECT_EQ(h.model->state(), State::idle()) << "cancelled at once";
    EXPECT_EQ(h.countdown->calls.last(), QStringLiteral("hide()"));

    // The loop is still in its second: another start is refused.
    detach(h.model->start());
    // A refused start gives nothing to wait for, so the event loop is drained before checking that
    // the state has not moved.
    drainEvents();
    EXPECT_EQ(h.model->state(), State::idle());
    // Still set by the cancelled start, not by the refused one. Without it a second countdown
    // could begin beside a loop that has not yet ended.
    EXPECT_TRUE(RecorderTestAccess::isPreparingStart(*h.model));

    h.clock->advance(1s);
    // Traced: show(3) at 0 s, show(2) at 1 s, hide() from the cancel, and a second hide() as the
    // loop ends at 2 s. Hiding a badge that is already hidden must therefore be harmless.
    EXPECT_EQ(h.countdown->calls, (QStringList { u"show(3)"_s, u"show(2)"_s, u"hide()"_s, u"hide()"_s }));
    EXPECT_FALSE(h.model->notice());
    EXPECT_EQ(h.source->listCalls, 0) << "a cancelled start lists no windows";
    EXPECT_FALSE(RecorderTestAccess::isPreparingStart(*h.model));

    detach(h.model->start());
    EXPECT_TRUE(waitUntil([&] { return h.model->state() == State::countdown(3); }))
        << "a new start works once the loop has ended";
    h.clock->advance(3s);
    EXPECT_TRUE(waitUntil([&] { return h.model->state() == State::recording(); }));
}

// A writer ignores a pause before its first frame; the model must not say "Paused" then.
TEST(RecorderViewModel, PauseWaitsForTheWritersFirstFrame)
{
    RecorderHarness h;
    auto session = std::make_shared<FakeRecordingSession>();
    // Stands for a writer that has not yet had its first frame.
    session->started = false;
    RecorderTestAccess::recordingBegan(*h.model, session);

    h.model->pause();
    EXPECT_EQ(h.model->state(), State::recording());
    EXPECT_TRUE(session->calls.isEmpty()) << "no pause asked of a writer that would ignore it";

    session->started = true;
    // The earlier pause was dropped, not kept for later: the session sees exactly one pause, from
    // this second call.
    h.model->pause();
    EXPECT_EQ(h.model->state(), State::paused());
    EXPECT_EQ(session->calls, QStringList { u"pause"_s });
}

// Only the stretches between pause and resume count, in seconds: 10 s recording adds nothing, 5 s
// paused gives 5.0, 2 s recording adds nothing, and a further 0.5 s paused gives 5.5. The sum is
// read after a resume, when the stretch just ended has been added.
TEST(RecorderViewModel, PausedTimeAddsUpOnTheMonotonicClock)
{
    RecorderHarness h;
    RecorderTestAccess::recordingBegan(*h.model, std::make_shared<FakeRecordingSession>());
    h.clock->advance(10s);
    h.model->pause();
    h.clock->advance(5s);
    h.model->resume();
    EXPECT_DOUBLE_EQ(RecorderTestAccess::pausedAccum(*h.model), 5.0);
    h.clock->advance(2s);
    h.model->pause();
    h.clock->advance(500ms);
    h.model->resume();
    EXPECT_DOUBLE_EQ(RecorderTestAccess::pausedAccum(*h.model), 5.5);
}

TEST(RecorderViewModel, ChangeSignalsOnlyOnARealChange)
{
    RecorderHarness h;
    h.devices->list = { { "mic1", "Microphone" } };
    h.source->windows = { fakeWindow(1, QStringLiteral("a")), fakeWindow(2, QStringLiteral("b")) };
    // The spies are set up before the first listing, so the change from an empty list to a full
    // one is counted as well.
    QSignalSpy windows(&h.model->catalogue(), &RecorderWindows::windowsChanged);
    QSignalSpy microphones(&h.model->catalogue(), &RecorderWindows::microphonesChanged);
    QSignalSpy loading(&h.model->catalogue(), &RecorderWindows::isLoadingWindowsChanged);
    QSignalSpy step(&h.model->catalogue(), &RecorderWindows::stepChanged);

    h.refresh();
    h.refresh();
    // The first refresh goes from no windows to two and is told; the second finds the same two and
    // is not.
    EXPECT_EQ(windows.count(), 1);
    EXPECT_EQ(microphones.count(), 1);
    EXPECT_EQ(loading.count(), 4) << "true and false for each refresh";

    // Fields that plain equality leaves out must still show.
    h.source->windows[1].isOnScreen = false;
    h.refresh();
    EXPECT_EQ(windows.count(), 2) << "a window going off screen";
    h.source->windows[0].appName = QStringLiteral("Renamed");
    h.refresh();
    EXPECT_EQ(windows.count(), 3) << "another application name";
    h.source->windows[0].title = QStringLiteral("New title");
    h.refresh();
    EXPECT_EQ(windows.count(), 4) << "a changed title";

    h.model->catalogue().setStep(Step::options);
    h.model->catalogue().setStep(Step::options);
    EXPECT_EQ(step.count(), 1);

    // Made only now, so the refreshes above cannot add to its count.
    QSignalSpy selected(&h.model->catalogue(), &RecorderWindows::selectedWindowIDChanged);
    h.model->catalogue().selectWindow(h.source->windows[0]);
    h.model->catalogue().selectWindow(h.source->windows[0]);
    EXPECT_EQ(selected.count(), 1);
}

TEST(RecorderViewModel, DerivedFieldsFollowTheListAndTheSelection)
{
    RecorderHarness h;
    // Application ids missing from this map, such as org.example.Other, fall into the category
    // "other", which the count further down relies on.
    h.categories = { { QStringLiteral("chromium"), AppCategory::browsers },
        { QStringLiteral("org.example.Editor"), AppCategory::developer } };
    const CaptureWindow browser = fakeWindow(1, QStringLiteral("chromium"));
    const CaptureWindow editor = fakeWindow(2, QStringLiteral("org.example.Editor"));
    const CaptureWindow other = fakeWindow(3, QStringLiteral("org.example.Other"));
    h.source->windows = { browser, editor, other };
    h.refresh();

    EXPECT_FALSE(h.model->catalogue().selectedWindow());
    // Without a selection the tab step is left out; it appears for a browser window and goes again
    // for any other kind.
    EXPECT_EQ(h.model->catalogue().visibleSteps(), (QList<Step> { Step::window, Step::options }));
    h.model->catalogue().selectWindow(browser);
    ASSERT_TRUE(h.model->catalogue().selectedWindow());
    EXPECT_EQ(h.model->catalogue().selectedWindow()->id, 1u);
    EXPECT_EQ(h.model->catalogue().visibleSteps(), (QList<Step> { Step::window, Step::tab, Step::options }));
    h.model->catalogue().selectWindow(editor);
    EXPECT_EQ(h.model->catalogue().visibleSteps(), (QList<Step> { Step::window, Step::options }));
    EXPECT_EQ(h.crops.lastCropApp(), QStringLiteral("org.example.Editor")) << "the chosen application's crop";

    EXPECT_EQ(h.model->catalogue().windowsInCategory(AppCategory::all).size(), 3);
    EXPECT_EQ(h.model->catalogue().windowsInCategory(AppCategory::developer), (QList<CaptureWindow> { editor }));
    EXPECT_EQ(h.model->catalogue().windowCount(AppCategory::other), 1);
    EXPECT_EQ(h.model->catalogue().windowCount(AppCategory::media), 0);

    // The same through the meta-object, as generic observers read them.
    EXPECT_EQ(h.model->property("statusText").toString(), u"Ready"_s);
    EXPECT_EQ(h.model->property("state").value<State>(), State::idle());
    EXPECT_EQ(h.model->catalogue().property("windows").value<RecorderWindows::Windows>().size(), 3);
    EXPECT_EQ(h.model->catalogue().property("step").value<Step>(), Step::window);
    // Choosing a window leaves work behind that begins after the call returns, such as listing
    // tabs or taking a picture. It is run out here while the harness still exists.
    drainEvents();
}

// The window list never waits behind the microphones: a sound server that does not answer
// leaves the microphones unlisted until it does, and the windows arrive all the same.
TEST(RecorderViewModel, WindowsArriveWhileTheMicrophonesAreHeld)
{
    RecorderHarness h;
    h.devices->list = { { "mic1", "Microphone" } };
    // The fake keeps the microphone listing unanswered until its gate is opened below.
    h.devices->holdListing = true;
    h.source->windows = { fakeWindow(1, QStringLiteral("a")), fakeWindow(2, QStringLiteral("b")) };
    bool refreshed = false;
    // The model and the flag are passed as parameters, not captured: the lambda object is a
    // temporary that is gone once this statement ends, while a coroutine's parameters are kept in
    // its frame until it finishes.
    detach([](RecorderViewModel* model, bool* done) -> QCoro::Task<> {
        co_await model->catalogue().refreshWindows();
        *done = true;
    }(h.model.get(), &refreshed));
    ASSERT_TRUE(waitUntil([&] { return refreshed; }));
    EXPECT_EQ(h.model->catalogue().windows().size(), 2);
    // The loading flag follows the windows alone and does not stay up for the microphones still
    // missing.
    EXPECT_FALSE(h.model->catalogue().isLoadingWindows());
    EXPECT_TRUE(h.model->catalogue().microphones().empty());

    h.devices->listingGate.open();
    // Opening the gate is enough for the microphones to appear; no second refresh is asked for.
    drainEvents();
    ASSERT_EQ(h.model->catalogue().microphones().size(), 1u);
    EXPECT_EQ(h.model->catalogue().microphones()[0].id, "mic1");
}

TEST(RecorderViewModel, ASecondRefreshWhileOneRunsReturnsAtOnce)
{
    RecorderHarness h;
    h.source->holdListing = true;
    detach(h.model->catalogue().refreshWindows());
    // Lets the first refresh reach the held listing, so the second really does meet one in
    // progress.
    drainEvents();
    ASSERT_TRUE(h.model->catalogue().isLoadingWindows());
    const auto stamped = RecorderTestAccess::lastWindowRefresh(*h.model);

    // Time has to pass before the second call; on a clock standing still, a rewritten time stamp
    // would equal the old one and go unnoticed.
    h.clock->advance(2s);
    // Comes back although the first listing is still held. If it joined that one instead, this
    // await could not end, since the gate is opened further down.
    test::await(h.model->catalogue().refreshWindows());
    EXPECT_EQ(h.source->listCalls, 1);
    EXPECT_EQ(RecorderTestAccess::lastWindowRefresh(*h.model), stamped) << "not even the time stamp";

    h.source->listingGate.open();
    drainEvents();
    EXPECT_FALSE(h.model->catalogue().isLoadingWindows());
}

// The stages build on each other: whether a failure empties the list or leaves it depends on the
// declined flag left by the stage before, so they cannot be reordered freely.
TEST(RecorderViewModel, ListingFailuresAndTheDeclinedCapture)
{
    RecorderHarness h;
    h.source->windows = { fakeWindow(1, QStringLiteral("a")) };
    h.refresh();
    ASSERT_EQ(h.model->catalogue().windows().size(), 1);

    // Declined: the list goes, no notice.
    h.source->listError = PlatformError(QStringLiteral("x11"), PlatformError::kCaptureDeclined, QStringLiteral("no X"));
    h.refresh();
    EXPECT_TRUE(h.permissions->captureDenied());
    EXPECT_TRUE(h.model->catalogue().windows().isEmpty());
    EXPECT_FALSE(h.model->notice());

    // Neither another failure nor the permission refresh clears the declined flag.
    h.source->listError = PlatformError(QStringLiteral("x11"), 5, QStringLiteral("Broken pipe"));
    h.refresh();
    h.permissions->refresh();
    EXPECT_TRUE(h.permissions->captureDenied());
    EXPECT_TRUE(h.model->catalogue().windows().isEmpty());

    // A listing that works clears it.
    h.source->listError.reset();
    h.refresh();
    EXPECT_FALSE(h.permissions->captureDenied());
    EXPECT_EQ(h.model->catalogue().windows().size(), 1);

    // Another failure while capture is allowed keeps the list and says why.
    h.source->listError = PlatformError(QStringLiteral("x11"), 5, QStringLiteral("Broken pipe"));
    h.refresh();
    EXPECT_EQ(h.model->catalogue().windows().size(), 1);
    ASSERT_TRUE(h.model->notice());
    EXPECT_EQ(h.model->notice()->kind, Notice::Kind::error);
    EXPECT_EQ(h.model->notice()->title, texts::listWindowsFailedTitle);
    EXPECT_EQ(h.model->notice()->message, QStringLiteral("Broken pipe"));
    EXPECT_FALSE(h.model->notice()->fileURL);

    // Without screen capture a failure empties the list too.
    h.probes->screen = false;
    // The notice from the failure above would otherwise still be there and hide whether this
    // refresh raised one. The listing error itself stays set.
    h.model->dismissNotice();
    h.refresh();
    EXPECT_TRUE(h.model->catalogue().windows().isEmpty());
    EXPECT_FALSE(h.model->notice());
}

// The same loss of the second window, met once while idle and once while recording. The two blocks
// each have their own harness, as the first leaves its selection cleared.
TEST(RecorderViewModel, AChosenWindowThatVanishes)
{
    {
        RecorderHarness h;
        h.source->windows = { fakeWindow(1, QStringLiteral("a")), fakeWindow(2, QStringLiteral("b")) };
        h.refresh();
        // pickWindow both selects and moves on: to the options step for this window, and to the
        // tab step for a browser. selectWindow leaves the step alone.
        h.model->catalogue().pickWindow(h.source->windows[1]);
        ASSERT_EQ(h.model->catalogue().step(), Step::options);
        h.source->windows.pop_back();
        h.refresh();
        EXPECT_FALSE(h.model->catalogue().selectedWindowID()) << "idle: the selection goes";
        EXPECT_EQ(h.model->catalogue().step(), Step::window);
    }
    {
        RecorderHarness h;
        h.source->windows = { fakeWindow(1, QStringLiteral("a")), fakeWindow(2, QStringLiteral("b")) };
        h.refresh();
        h.model->catalogue().pickWindow(h.source->windows[1]);
        // Must come before the window is taken away, as it is the running recording that protects
        // selection and step.
        RecorderTestAccess::recordingBegan(*h.model, std::make_shared<FakeRecordingSession>());
        h.source->windows.pop_back();
        h.refresh();
        EXPECT_EQ(h.model->catalogue().selectedWindowID(), 2u) << "recording: the selection stays";
        EXPECT_EQ(h.model->catalogue().step(), Step::options);
    }
}

// The numbers: 40 browsers on screen are cut to the first 36, and the chosen hidden window makes
// 37. In batches of six that is six full ones and a last one holding window 99 alone, so seven.
TEST(RecorderViewModel, ThumbnailsComeInBatchesOfSixAndAreStoredAsTheyFinish)
{
    RecorderHarness h;
    h.categories = { { QStringLiteral("chromium"), AppCategory::browsers } };
    for (quint32 id = 1; id <= 40; ++id)
        h.source->windows.push_back(fakeWindow(id, QStringLiteral("chromium")));
    h.source->windows.push_back(fakeWindow(99, QStringLiteral("org.example.Hidden"), false));
    h.source->windows.push_back(fakeWindow(98, QStringLiteral("chromium"), false)); // off screen, not chosen
    h.refresh();
    // Index 40 is the window with id 99, right after the 40 browsers. Being off screen and of
    // another category, it gets a picture only because it is chosen.
    h.model->catalogue().selectWindow(h.source->windows[40]);
    drainEvents();
    // The refresh and the choice have taken pictures already. Their calls are forgotten, but the
    // pictures stay and serve as the old ones that a failure must not remove.
    h.source->thumbnailCalls.clear();
    h.source->maxInFlight = 0;

    h.source->holdThumbnails = true;
    h.source->failing = { 3 };
    QSignalSpy stored(&h.model->catalogue(), &RecorderWindows::thumbnailChanged);
    const QImage before = h.model->catalogue().thumbnails().value(3);
    ASSERT_FALSE(before.isNull());
    bool finished = false;
    // The callback is tied to the model as its context, and sets the flag when the whole pass is
    // over, not after a single batch.
    QCoro::connect(h.model->catalogue().loadThumbnails(), h.model.get(), [&] { finished = true; });
    drainEvents();

    QList<quint32> storedOrder;
    int batches = 0;
    while (!h.source->heldThumbnails().isEmpty()) {
        ++batches;
        QList<quint32> batch = h.source->heldThumbnails();
        // Highest id first, so the first batch finishes as 6, 5, 4, 3, 2, 1. Were pictures stored
        // in the order asked, the signals compared at the end would differ.
        std::sort(batch.begin(), batch.end(), std::greater<>());
        EXPECT_LE(batch.size(), 6);
        const std::size_t calledBefore = h.source->thumbnailCalls.size();
        // Finish them backwards; the next batch waits for the whole of this one.
        for (qsizetype i = 0; i < batch.size(); ++i) {
            // Looked at before each finish, so even with five of six done no further picture may
            // have been asked for. During the first batch the count stays at 6.
            EXPECT_EQ(h.source->thumbnailCalls.size(), calledBefore) << "batch " << batches;
            h.source->finishThumbnail(batch[i]);
            // Runs what follows a finished picture, so it is stored and signalled before the next
            // one finishes.
            drainEvents();
            // Window 3 is the one set to fail and sends no signal, so the first batch adds 6, 5,
            // 4, 2, 1.
            if (batch[i] != 3)
                storedOrder << batch[i];
        }
    }
    EXPECT_TRUE(finished);
    EXPECT_EQ(batches, 7);
    EXPECT_EQ(h.source->thumbnailCalls.size(), 37u) << "the first 36 shown browsers and the chosen hidden window";
    // The chosen window is asked for after the browsers, although it is off screen.
    EXPECT_EQ(h.source->thumbnailCalls.back(), 99u);
    EXPECT_LE(h.source->maxInFlight, 6);

    QList<quint32> signalled;
    for (const QList<QVariant>& arguments : stored)
        signalled << arguments.at(0).toUInt();
    EXPECT_EQ(signalled, storedOrder) << "each picture is stored as it finishes";
    EXPECT_EQ(h.model->catalogue().thumbnails().value(3), before) << "a failed picture keeps the old one";
    EXPECT_EQ(h.model->catalogue().thumbnails().value(99).width(), 520);
}

// A stored text that names no category is read as browsers, so the refresh pictures window 1
// alone. With "all" stored, the window of the other application is included too.
TEST(RecorderViewModel, AnUnknownPickerCategoryMeansBrowsers)
{
    RecorderHarness h;
    h.categories = { { QStringLiteral("chromium"), AppCategory::browsers } };
    h.source->windows = { fakeWindow(1, QStringLiteral("chromium")), fakeWindow(2, QStringLiteral("org.example.Other")) };
    h.set(keys::windowCategory, QStringLiteral("no such category"));
    h.refresh();
    EXPECT_EQ(h.source->thumbnailCalls, std::vector<quint32> { 1 });

    h.set(keys::windowCategory, QStringLiteral("all"));
    h.source->thumbnailCalls.clear();
    test::await(h.model->catalogue().loadThumbnails());
    EXPECT_EQ(h.source->thumbnailCalls, (std::vector<quint32> { 1, 2 }));
}

// The pictures follow the category the picker shows: All while it shows every window in place of
// the stored choice, which stays stored; a new stored choice ends that.
TEST(RecorderViewModel, ThumbnailsFollowTheShownCategory)
{
    RecorderHarness h;
    h.categories = { { QStringLiteral("chromium"), AppCategory::browsers } };
    h.source->windows = { fakeWindow(1, QStringLiteral("org.example.Terminal")),
        fakeWindow(2, QStringLiteral("org.example.Editor")) };
    RecorderWindows& catalogue = h.model->catalogue();
    h.refresh();
    EXPECT_TRUE(h.source->thumbnailCalls.empty()) << "no browser is open";

    QSignalSpy shown(&catalogue, &RecorderWindows::shownCategoryChanged);
    // Showing everything is a passing override kept beside the stored choice, and it changes the
    // shown category from browsers to all: the first signal.
    catalogue.setShowingAll(true);
    EXPECT_EQ(catalogue.shownCategory(), AppCategory::all);
    EXPECT_EQ(shown.size(), 1);
    test::await(catalogue.loadThumbnails());
    EXPECT_EQ(h.source->thumbnailCalls, (std::vector<quint32> { 1, 2 }));
    EXPECT_FALSE(h.settings.hasStoredValue(QLatin1String(keys::windowCategory))) << "nothing stored";

    // Writing the setting is enough to end the override; nobody calls setShowingAll(false) first.
    // The shown category goes from all to developer, the second signal.
    h.set(keys::windowCategory, QStringLiteral("developer"));
    EXPECT_EQ(catalogue.shownCategory(), AppCategory::developer)
        << "a new stored choice ends the showing of All";
    EXPECT_EQ(shown.size(), 2);
    h.set(keys::windowCategory, QStringLiteral("no such category"));
    EXPECT_EQ(catalogue.shownCategory(), AppCategory::browsers);
    // The third signal came from the unknown text falling back to browsers. The override had
    // already ended with the stored choice, so switching it off now changes nothing and the count
    // stays at 3.
    catalogue.setShowingAll(false);
    EXPECT_EQ(shown.size(), 3) << "told only of real changes";
}

// The chosen window's picture is the record step's preview: it is taken in whatever category, on
// screen or not, and at once when the window is chosen without one.
TEST(RecorderViewModel, TheChosenWindowHasItsPictureWhateverTheCategory)
{
    RecorderHarness h;
    h.source->windows = { fakeWindow(1, QStringLiteral("org.example.Terminal")) };
    h.refresh();
    ASSERT_TRUE(h.source->thumbnailCalls.empty()) << "browsers are shown, and none is open";

    // Terminal is no browser, so the refresh left it without a picture; choosing it is what asks
    // for one.
    h.model->catalogue().pickWindow(h.source->windows[0]);
    drainEvents();
    EXPECT_EQ(h.source->thumbnailCalls, std::vector<quint32> { 1 });
    EXPECT_FALSE(h.model->catalogue().thumbnails().value(1).isNull());

    h.source->thumbnailCalls.clear();
    h.model->catalogue().selectWindow(h.source->windows[0]);
    drainEvents();
    EXPECT_TRUE(h.source->thumbnailCalls.empty())
        << "a window that has its picture keeps it until the next pass";
    h.refresh();
    EXPECT_EQ(h.source->thumbnailCalls, std::vector<quint32> { 1 }) << "every pass takes it anew";
}

// A step is accepted if it is among the visible steps for the chosen window; a refused move leaves
// the step as it was and reports nothing.
TEST(RecorderViewModel, StepsMoveOnlyWhereThePagerGoes)
{
    RecorderHarness h;
    h.source->windows = { fakeWindow(1, QStringLiteral("org.example.Editor")) };
    h.refresh();
    h.model->catalogue().selectWindow(h.source->windows[0]);

    h.model->catalogue().setStep(Step::tab);
    EXPECT_EQ(h.model->catalogue().step(), Step::window) << "no tab step for a non-browser window";
    h.model->catalogue().setStep(Step::options);
    EXPECT_EQ(h.model->catalogue().step(), Step::options);
    h.model->catalogue().goBack();
    EXPECT_EQ(h.model->catalogue().step(), Step::window);
    h.model->catalogue().goBack();
    EXPECT_EQ(h.model->catalogue().step(), Step::window) << "nothing before the window step";

    h.model->catalogue().setStep(Step::options);
    // A running recording blocks goBack, yet the window step can still be set directly, as the
    // last check shows.
    RecorderTestAccess::recordingBegan(*h.model, std::make_shared<FakeRecordingSession>());
    h.model->catalogue().goBack();
    EXPECT_EQ(h.model->catalogue().step(), Step::options) << "no going back while recording";
    h.model->catalogue().setStep(Step::window);
    EXPECT_EQ(h.model->catalogue().step(), Step::window) << "the window step is always accepted";
}

TEST(RecorderViewModel, PickingABrowserWindowStartsTabsAndToolbarAfterReturning)
{
    RecorderHarness h;
    QStringList log;
    // Both fakes write into the same list, which makes the order between tab listing and snapshot
    // visible.
    h.source->log = &log;
    h.tabs->log = &log;
    // With this setting on, picking a browser window also measures its toolbar, which is where the
    // "snapshot" entry comes from.
    h.set(keys::hideToolbar, true);
    h.source->windows = { fakeWindow(1, QStringLiteral("chromium")) };
    h.refresh();
    log.clear();

    h.model->catalogue().pickWindow(h.source->windows[0]);
    EXPECT_EQ(h.model->catalogue().step(), Step::tab);
    // Loading is set before pickWindow returns, so the tab step has no moment in which it looks
    // idle, even though the listing has not begun.
    EXPECT_EQ(h.model->tabs().tabsState(), TabsState::loading());
    EXPECT_TRUE(log.isEmpty()) << "both begin after pickWindow has returned";
    drainEvents();
    EXPECT_EQ(log, (QStringList { u"tabs"_s, u"snapshot"_s }));
    // The source has been given no screenshot, so the measuring ends in a note and the detecting
    // flag falls again.
    EXPECT_EQ(h.model->tabs().toolbarNote(), texts::toolbarSnapshotFailed);
    EXPECT_FALSE(h.model->tabs().isDetectingToolbar());
    EXPECT_EQ(h.model->tabs().tabsState(), TabsState::unavailable(u"The browser isn't running."_s));

    // Choosing the same window from elsewhere keeps the step and measures nothing.
    log.clear();
    h.model->catalogue().setStep(Step::options);
    h.model->catalogue().selectWindow(h.source->windows[0]);
    drainEvents();
    EXPECT_EQ(h.model->catalogue().step(), Step::options);
    // Selecting lists the tabs once more but takes no snapshot, even with the toolbar setting on:
    // measuring goes with picking.
    EXPECT_EQ(log, QStringList { u"tabs"_s });
}

TEST(RecorderViewModel, TabListingFailures)
{
    RecorderHarness h;
    h.source->windows = { fakeWindow(1, QStringLiteral("chromium")) };
    h.refresh();
    // Set before the window is chosen, because choosing a browser window is what asks for its
    // tabs.
    h.tabs->error = browser::TabError::notAuthorized(browser::BrowserNaming::Generic);
    h.model->catalogue().selectWindow(h.source->windows[0]);
    drainEvents();
    EXPECT_EQ(h.model->tabs().tabsState(), TabsState::needsPermission());
    EXPECT_FALSE(h.model->tabs().chromeTabs());

    // While the permission is missing a refresh leaves the browser alone.
    const int asked = h.tabs->windowsCalls;
    h.refresh();
    EXPECT_EQ(h.tabs->windowsCalls, asked);

    // Window 5 is not in the source's list, so the selection goes by the window handed in. As it
    // is no browser, the missing permission is forgotten and the tabs return to idle.
    h.model->catalogue().selectWindow(fakeWindow(5, QStringLiteral("org.example.Editor")));
    EXPECT_EQ(h.model->tabs().tabsState(), TabsState::idle());
}

// The age limit lies somewhere between the 5 s that are fresh enough and the 11 s that are not.
// The second listing restarts the count, so the last 11 s would be old enough again, and it is the
// later step alone that prevents a third.
TEST(RecorderViewModel, BecomingActiveRefreshesOnlyAStaleList)
{
    RecorderHarness h;
    h.refresh();
    ASSERT_EQ(h.source->listCalls, 1);

    h.clock->advance(5s);
    RecorderTestAccess::applicationBecameActive(*h.model);
    drainEvents();
    EXPECT_EQ(h.source->listCalls, 1) << "5 s after the last listing";

    h.clock->advance(6s);
    RecorderTestAccess::applicationBecameActive(*h.model);
    drainEvents();
    EXPECT_EQ(h.source->listCalls, 2) << "11 s after it";

    h.clock->advance(11s);
    h.model->catalogue().setStep(Step::options);
    RecorderTestAccess::applicationBecameActive(*h.model);
    drainEvents();
    EXPECT_EQ(h.source->listCalls, 2) << "not on a later step";
}

// livePass tells whether the updates are still running, not whether it listed anything: in the
// background it returns true while the listing count stays at 0.
TEST(RecorderViewModel, LiveUpdatesRefreshOnlyWhileIdleOnTheWindowStepAndActive)
{
    RecorderHarness h;
    EXPECT_FALSE(RecorderTestAccess::livePass(*h.model)) << "nothing runs before they start";
    h.model->catalogue().startLiveUpdates();

    h.applicationActive = false;
    EXPECT_TRUE(RecorderTestAccess::livePass(*h.model));
    EXPECT_EQ(h.source->listCalls, 0) << "in the background";

    h.applicationActive = true;
    EXPECT_TRUE(RecorderTestAccess::livePass(*h.model)) << "timed again after each pass";
    EXPECT_EQ(h.source->listCalls, 1);

    h.model->catalogue().setStep(Step::options);
    RecorderTestAccess::livePass(*h.model);
    EXPECT_EQ(h.source->listCalls, 1) << "on a later step";

    h.model->catalogue().stopLiveUpdates();
    EXPECT_FALSE(RecorderTestAccess::livePass(*h.model));
}

// A grey toolbar 88 rows high ending in a darker line, over a white page.
QImage toolbarPicture()
{
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 0; y < 87; ++y)
        for (int x = 0; x < 800; ++x)
            picture.setPixel(x, y, qRgb(0xde, 0xe1, 0xe6));
    for (int x = 0; x < 800; ++x)
        picture.setPixel(x, 87, qRgb(0x9a, 0xa0, 0xa6));
    return picture;
}

TEST(RecorderViewModel, ToolbarMeasuredOnASnapshotMovesTheCropTop)
{
    RecorderHarness h;
    CaptureWindow browser = fakeWindow(1, QStringLiteral("chromium"));
    // The same size as the picture, so with a scale of 1.0 one pixel row is one point and the 88
    // rows become 88 pt.
    browser.frame = { 0, 0, 800, 600 };
    h.source->windows = { browser };
    h.refresh();
    h.model->catalogue().selectWindow(browser);
    drainEvents();

    h.source->screenshot = CaptureService::Screenshot { toolbarPicture(), 1.0 };

    test::await(h.model->tabs().detectToolbar());
    EXPECT_DOUBLE_EQ(h.settings.doubleValue(QLatin1String(keys::cropTopPoints)), 88.0);
    EXPECT_EQ(h.model->tabs().toolbarNote(), u"Detected 88 pt of browser toolbar."_s);
    // The crop is a fraction of the height it is asked for: 88 of 600 is about 0.147.
    EXPECT_NEAR(h.crops.currentCrop(600).y, 88.0 / 600, 1e-6);
}

// A measure that comes back after the user chose another window, of another application or
// of the same browser, moves no crop and says nothing.
TEST(RecorderViewModel, AToolbarMeasuredForAWindowNoLongerChosenIsDropped)
{
    // The second pass picks another window of the same browser. There the application is
    // unchanged, so comparing applications would not notice the switch; the window itself has to
    // be compared.
    for (const QString& otherApp : { u"org.example.Editor"_s, u"chromium"_s }) {
        RecorderHarness h;
        CaptureWindow browser = fakeWindow(1, u"chromium"_s);
        CaptureWindow other = fakeWindow(2, otherApp);
        browser.frame = other.frame = { 0, 0, 800, 600 };
        h.source->windows = { browser, other };
        h.refresh();
        h.model->catalogue().selectWindow(browser);
        // Deliberately not 88, the height in the picture, so a measure that was applied after all
        // would show.
        h.set(keys::cropTopPoints, 42.0);
        h.source->screenshot = CaptureService::Screenshot { toolbarPicture(), 1.0 };
        h.source->holdSnapshots = true;

        bool finished = false;
        QCoro::connect(h.model->tabs().detectToolbar(), h.model.get(), [&] { finished = true; });
        // Holds without draining events: the measuring sets its flag as soon as it is called and
        // then waits for the held snapshot.
        ASSERT_TRUE(h.model->tabs().isDetectingToolbar());
        h.model->catalogue().selectWindow(other);
        // Taken after the switch and before the snapshot is let through, so the comparison at the
        // end shows what the late measure did and not what choosing the window did.
        const RectD otherCrop = h.crops.currentCrop(600);
        h.source->snapshotGate.open();
        // A dropped measure must still run to its end; otherwise the detecting flag checked next
        // would stay up.
        ASSERT_TRUE(waitUntil([&] { return finished; })) << otherApp.toStdString();

        EXPECT_FALSE(h.model->tabs().isDetectingToolbar());
        EXPECT_FALSE(h.model->tabs().toolbarNote()) << otherApp.toStdString();
        EXPECT_DOUBLE_EQ(h.settings.doubleValue(QLatin1String(keys::cropTopPoints)), 42.0) << otherApp.toStdString();
        EXPECT_EQ(h.crops.currentCrop(600), otherCrop) << otherApp.toStdString();
    }
}

} // namespace
} // namespace bastovin::test
