// A recording through the recorder model over fakes: the start's checks and steps, the running
// recording's time, size and automatic stops, and the outcomes of the stop.
#include "common/WorkflowFakes.h"

#include "common/Fixtures.h"
#include "common/Watchdog.h"
#include "engine/CameraService.h"
#include "model/Formatting.h"
#include "workflow/Detach.h"
#include "workflow/WorkflowTexts.h"
#include "workflow/RecorderWindows.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

namespace bastovin::test {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using State = RecorderState;
using Step = RecorderStep;
using Kind = Notice::Kind;
namespace texts = workflow::texts;

// Tests that give this fixed start time to the harness can compare whole file names and notice
// texts. The name is built from it with dots in place of the colons of the time, so 14:07:09
// becomes 14.07.09, and month and day keep their leading zero.
const QDateTime kStartDate(QDate(2025, 3, 5), QTime(14, 7, 9));
const QString kFileName = u"Recording 2025-03-05 14.07.09.mp4"_s;

// Streamed into state checks, so that when a recording did not reach the expected state the
// failure shows the reason the model gave. An empty optional is a normal input here, as most runs
// that go well leave no notice.
std::string describe(const std::optional<Notice>& notice)
{
    return notice ? (notice->title + u" / "_s + notice->message).toStdString() : std::string("no notice");
}

// ---- The start ----

// Each refusal of the start checks, and the checks that let a start go on, in their order.
TEST(RecorderStart, ChecksRefuseInTheirOrder)
{
    // A row's setUp runs on a harness that already has a chosen window, so it changes just what
    // its case needs. The title and message are compared only in rows with a kind.
    struct Row {
        const char* name;
        std::function<void(RecorderHarness&)> setUp;
        std::optional<Kind> kind; // none: the start goes on and records
        QString title;
        QString message;
        Step step;
        QStringList prompts; // the permission prompts, in order
        // This count pins the place of the disk check: it is 0 in the rows refused over the
        // window, the capture or a device, and 1 in the rows that get as far as the free space,
        // whether that refuses or not.
        int diskQueries;
    };
    const Row rows[] = {
        { "no window chosen",
            [](RecorderHarness& h) {
                // The harness chose a window before this runs, so emptying the source is not
                // enough: the refresh is what makes the catalogue drop its selection. A failing
                // ASSERT inside a lambda leaves the lambda and not the test, so the checks of the
                // loop still run after it.
                h.source->windows.clear();
                h.refresh();
                ASSERT_FALSE(h.model->catalogue().selectedWindowID());
            },
            Kind::warning,
            texts::chooseWindowTitle, texts::chooseWindowMessage, Step::window, {}, 0 },
        { "no window capture, so no window listed",
            [](RecorderHarness& h) {
                // The step is moved back by hand to show that this refusal leaves the step where
                // it was: here it stays on the window step, while the next two rows are refused
                // for the same reason and stay on the options.
                h.model->catalogue().setStep(Step::window);
                h.probes->screen = false;
                h.source->listError = PlatformError(u"x11"_s, PlatformError::kCaptureDeclined, u"no X"_s);
                h.refresh();
                ASSERT_TRUE(h.model->catalogue().windows().isEmpty());
            },
            Kind::warning, texts::screenCaptureTitle, texts::screenCaptureMessage, Step::window, {}, 0 },
        { "a chosen window without window capture", [](RecorderHarness& h) { h.probes->screen = false; }, Kind::warning,
            texts::screenCaptureTitle, texts::screenCaptureMessage, Step::options, {}, 0 },
        { "a declined listing", [](RecorderHarness& h) { h.permissions->setCaptureDenied(true); }, Kind::warning,
            texts::screenCaptureTitle, texts::screenCaptureMessage, Step::options, {}, 0 },
        { "microphone refused",
            [](RecorderHarness& h) {
                // Both devices are switched on, yet the row expects the microphone prompt alone:
                // once the microphone is denied the checks end, and the camera is not asked for.
                h.set(keys::micEnabled, true);
                h.set(keys::webcamEnabled, true);
                h.probes->mic = AccessStatus::notDetermined;
                h.probes->afterPrompt = AccessStatus::denied;
            },
            Kind::warning, texts::microphoneTitle, texts::microphoneMessage, Step::options,
            { u"prompt microphone"_s }, 0 },
        { "camera refused",
            [](RecorderHarness& h) {
                h.set(keys::webcamEnabled, true);
                // A status that is already denied is refused without a prompt, so the row's prompt
                // list is empty. The prompts in the other rows come from devices that are still
                // notDetermined.
                h.probes->cam = AccessStatus::denied;
            },
            Kind::warning, texts::cameraTitle, texts::cameraMessage, Step::options, {}, 0 },
        { "499,999,999 bytes free", [](RecorderHarness& h) { h.disk->free = 499'999'999; }, Kind::error,
            texts::diskSpaceTitle, texts::diskSpaceMessage(u"500 MB"_s), Step::options, {}, 1 },
        { "500,000,000 bytes free", [](RecorderHarness& h) { h.disk->free = 500'000'000; }, std::nullopt, {}, {},
            Step::options, {}, 1 },
        { "a volume that cannot be read", [](RecorderHarness& h) { h.disk.reset(); }, std::nullopt, {}, {},
            Step::options, {}, 1 },
        { "microphone and camera asked for, in this order",
            [](RecorderHarness& h) {
                h.set(keys::micEnabled, true);
                h.set(keys::webcamEnabled, true);
                // Neither device has an answer yet, so both must be prompted for in one start. The
                // harness's own answer to a prompt is left as it is and lets the start go on,
                // unlike the microphone row above, which sets a denial.
                h.probes->mic = AccessStatus::notDetermined;
                h.probes->cam = AccessStatus::notDetermined;
            },
            std::nullopt, {}, {}, Step::options, { u"prompt microphone"_s, u"prompt camera"_s }, 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecorderHarness h;
        h.chooseWindow();
        row.setUp(h);
        // Choosing the window and the row's setUp have already listed windows and read
        // permissions. Clearing both records here means that what is compared below comes from the
        // start alone.
        h.log.clear();
        h.probes->calls.clear();

        test::await(h.model->start());

        // The probes also record plain status reads, so only the entries that contain "prompt" are
        // compared. The lists are compared whole, which checks the order of the prompts as well as
        // their number.
        EXPECT_EQ(h.probes->calls.filter(u"prompt"_s), row.prompts);
        EXPECT_EQ(h.diskQueries, row.diskQueries);
        EXPECT_EQ(h.model->catalogue().step(), row.step);
        // The mark that a start is being prepared has to be taken down on both ways out, the
        // refusal and the running recording, so it is checked before the two cases part.
        EXPECT_FALSE(RecorderTestAccess::isPreparingStart(*h.model));
        if (row.kind) {
            ASSERT_TRUE(h.model->notice());
            EXPECT_EQ(h.model->notice()->kind, *row.kind);
            EXPECT_EQ(h.model->notice()->title, row.title);
            EXPECT_EQ(h.model->notice()->message, row.message);
            EXPECT_FALSE(h.model->notice()->fileURL);
            EXPECT_EQ(h.model->state(), State::idle());
            EXPECT_EQ(h.broughtToFront, 1);
            EXPECT_TRUE(h.log.isEmpty()) << h.log.join(u", "_s).toStdString() << ": nothing listed or started";
        } else {
            EXPECT_EQ(h.model->state(), State::recording()) << describe(h.model->notice());
            EXPECT_EQ(h.broughtToFront, 0);
            // A start that goes on lists the windows once more before it makes the session, so it
            // works from the window as it is now and not as it was when chosen.
            EXPECT_EQ(h.log, (QStringList { u"listWindows"_s, u"session.start"_s }));
        }
    }
}

// The window is on another workspace, so the start activates it and waits before the session
// begins. That wait runs on the harness's clock, which moves only when the test advances it, so
// the start is detached here: awaiting it would block the very code that has to move the clock.
TEST(RecorderStart, BringsAWindowFromAnotherWorkspaceAndNamesTheFile)
{
    RecorderHarness h;
    h.date = kStartDate;
    // With the countdown off, the wait after activating the window is the one delay the clock has
    // to be advanced through.
    h.set(keys::countdownEnabled, false);
    h.set(keys::micEnabled, true);
    h.set(keys::micDeviceID, u"mic1"_s);
    h.set(keys::showClicks, true);
    h.source->windows = { fakeWindow(7, u"org.example.Editor"_s, false, u"Notes"_s) };
    h.refresh();
    h.model->catalogue().pickWindow(h.source->windows[0]);
    h.log.clear();

    detach(h.model->start());
    // The checks ask the save folder off the main thread first.
    ASSERT_TRUE(waitUntil([&] { return h.log.size() == 2; }));
    EXPECT_EQ(h.log, (QStringList { u"listWindows"_s, u"activate 7"_s })) << "the session waits for the window";
    EXPECT_EQ(h.model->state(), State::starting());
    // The two steps bracket the wait: after 1100 ms the session has not been started, and after
    // 1100 + 100 = 1200 ms it may start. A change of the delay beyond these bounds fails one of
    // the two checks.
    h.clock->advance(1100ms);
    EXPECT_EQ(h.log.size(), 2);
    h.clock->advance(100ms);
    ASSERT_TRUE(waitUntil([&] { return h.model->state() == State::recording(); }));
    EXPECT_EQ(h.log, (QStringList { u"listWindows"_s, u"activate 7"_s, u"session.start"_s }));

    const FakeRecordingSession& session = *h.sessions.back();
    EXPECT_EQ(session.config.outputURL, h.saveFolder.defaultFolder() + u'/' + kFileName);
    EXPECT_EQ(session.config.keepFolder, h.saveFolder.defaultFolder()) << "where a removed file is kept";
    EXPECT_EQ(session.config.windowTitle, u"Notes"_s);
    EXPECT_TRUE(session.config.hasAudio);
    EXPECT_EQ(session.sources.microphoneID, u"mic1"_s);
    EXPECT_TRUE(session.sources.tracker) << "clicks are drawn";
    EXPECT_EQ(h.model->activeRecordingPath(), session.config.outputURL) << "the library leaves it alone";

    // The time and size start from nothing; the estimate counts the sound track.
    h.clock->advance(1s);
    RecorderTestAccess::tick(*h.model);
    EXPECT_DOUBLE_EQ(h.model->elapsed(), 1.0);
    // The bitrates are in bits per second, so one second of video and sound is divided by 8 to get
    // bytes. With a video bitrate of 8,000,000, for example, the estimate is (8,000,000 + 192,000)
    // / 8 = 1,024,000 bytes. Without the microphone the 192,000 would not belong in the sum.
    EXPECT_EQ(h.model->fileSize(), (session.config.videoBitrate + 192'000) / 8);

    // Without the switch setting a window off screen is taken as it is.
    test::await(h.model->stop());
    h.set(keys::switchToSpace, false);
    // The source is changed without a refresh, since the start lists the windows itself. With the
    // switch setting off no "activate 7" may appear in the log, and as there is no wait for the
    // window either, the start can simply be awaited with the clock standing still.
    h.source->windows[0].isOnScreen = false;
    h.log.clear();
    test::await(h.model->start());
    EXPECT_EQ(h.log, (QStringList { u"listWindows"_s, u"session.start"_s }));
}

// The writer replaces whatever is at its path, so a second recording in the same second needs
// a name of its own.
TEST(RecorderStart, TwoRecordingsInTheSameSecondKeepTheirOwnFiles)
{
    RecorderHarness h;
    h.date = kStartDate;
    h.chooseWindow();
    // Each fake file is filled with its own path. If the second recording were written over the
    // first, the first file would hold the second path, and the comparison of its contents below
    // would show it.
    h.prepareSession = [](FakeRecordingSession& s) { s.contents = s.config.outputURL.toUtf8(); };
    // The date stays fixed through both rounds, so both ask for the same name. The first file is
    // still in the folder when the second start picks its name, which is what gives the second one
    // a " 2" in front of the extension.
    for (int i = 0; i < 2; ++i) {
        h.record();
        ASSERT_EQ(h.model->state(), State::recording()) << describe(h.model->notice());
        test::await(h.model->stop());
    }
    const QString first = h.sessions[0]->config.outputURL;
    const QString second = h.sessions[1]->config.outputURL;
    EXPECT_EQ(QFileInfo(first).fileName(), kFileName);
    EXPECT_EQ(QFileInfo(second).fileName(), u"Recording 2025-03-05 14.07.09 2.mp4"_s);
    QFile kept(first);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), first.toUtf8()) << "the first file is as it was written";
    EXPECT_EQ(h.model->lastRecording(), second);
}

// The picture is imported once and stays stored for both rounds, so the difference comes from the
// background setting alone. With "image" the session gets a picture of 64 by 48; with "midnight"
// it gets a null image, whose size is 0 by 0.
TEST(RecorderStart, TheFrameGetsTheStoredPictureOnlyWhenItShowsIt)
{
    RecorderHarness h;
    QTemporaryDir source;
    ASSERT_TRUE(source.isValid());
    const QString png = source.filePath(u"wall.png"_s);
    QImage wall(64, 48, QImage::Format_RGB32);
    wall.fill(Qt::darkCyan);
    ASSERT_TRUE(wall.save(png));
    ASSERT_TRUE(h.backgroundImages().importImage(png));
    h.chooseWindow();
    h.set(keys::styleEnabled, true);

    for (const auto& [background, shown] : { std::pair { u"image"_s, true }, std::pair { u"midnight"_s, false } }) {
        SCOPED_TRACE(background.toStdString());
        h.set(keys::styleBackground, background);
        const auto session = h.record();
        ASSERT_TRUE(session);
        EXPECT_EQ(session->config.backgroundPicture.size(), shown ? wall.size() : QImage().size());
        test::await(h.model->stop());
    }
}

TEST(RecorderStart, AWindowGoneFromTheFreshListing)
{
    RecorderHarness h;
    h.chooseWindow();
    // The source is emptied without a refresh, so the model still holds the chosen window and
    // passes the check for a selection. The loss is noticed in the start's own listing, and the
    // refresh that follows is what clears the selection.
    h.source->windows.clear();
    test::await(h.model->start());
    EXPECT_EQ(h.model->state(), State::idle());
    ASSERT_TRUE(h.model->notice());
    EXPECT_EQ(h.model->notice()->kind, Kind::warning);
    EXPECT_EQ(h.model->notice()->title, texts::windowGoneTitle);
    EXPECT_EQ(h.model->notice()->message, texts::windowGoneMessage);
    // Unlike a refusal by the start checks, this outcome does not bring the main window forward,
    // although it is a warning as well.
    EXPECT_EQ(h.broughtToFront, 0);
    EXPECT_EQ(h.log, (QStringList { u"listWindows"_s, u"listWindows"_s })) << "the fresh listing, then a refresh";
    EXPECT_TRUE(h.sessions.empty());
    EXPECT_FALSE(h.model->catalogue().selectedWindowID());
}

// A microphone whose probe got no answer in time is not refused at the start: only a real
// answer refuses, and the session's own start says what really fails. With the desktop's own
// probes and a sound server that takes the connection and never answers, too.
TEST(RecorderStart, AMicrophoneThatGaveNoAnswerIsNotRefused)
{
    {
        // The first round uses the harness's fake probes with the unknown status set by hand,
        // which tests the model's rule alone. The block ends this harness before the second round
        // builds one on the system's probes.
        RecorderHarness h;
        h.chooseWindow();
        h.set(keys::micEnabled, true);
        h.probes->mic = AccessStatus::unknown;
        h.record();
        EXPECT_EQ(h.model->state(), State::recording()) << describe(h.model->notice());
        EXPECT_EQ(h.permissions->micStatus(), AccessStatus::unknown);
    }
    SilentSoundServer silent;
    ASSERT_TRUE(silent.listening());
    // The order of these declarations matters. The variable must point at the silent server before
    // the harness and its probes exist, and as locals are destroyed in reverse order, the harness
    // goes first, then the environment setting, then the server it names.
    const ScopedEnvironment hung("PULSE_SERVER", silent.address().toUtf8());
    RecorderHarness h(nullptr, std::make_shared<SystemPermissionProbes>());
    h.chooseWindow();
    h.set(keys::micEnabled, true);
    h.record();
    EXPECT_EQ(h.model->state(), State::recording()) << describe(h.model->notice());
    EXPECT_EQ(h.log, (QStringList { u"listWindows"_s, u"session.start"_s }));
    EXPECT_EQ(h.permissions->micStatus(), AccessStatus::unknown);
}

// A session that fails to start has stopped what it started and removed its file; the model
// lets go of it, says why and can start again.
TEST(RecorderStart, AFailedSessionStart)
{
    const struct {
        const char* name;
        // An exception_ptr lets one table hold errors of different types. The type decides the
        // title: a WriterError is reported as a file that could not be created, the camera and
        // platform errors as a start that failed. The message is the error's own text in all three
        // rows.
        std::exception_ptr error;
        QString title;
        QString message;
        bool permissionsRead; // the permissions are read again when a source failed
    } rows[] = {
        { "the file", std::make_exception_ptr(WriterError::failed(u"No such file or directory"_s)),
            texts::createFileFailedTitle, u"No such file or directory"_s, false },
        { "the camera", std::make_exception_ptr(CameraError::noDevice()), texts::startFailedTitle,
            u"No camera was found."_s, true },
        { "the window", std::make_exception_ptr(PlatformError(u"x11"_s, 3, u"The window is gone."_s)),
            texts::startFailedTitle, u"The window is gone."_s, true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RecorderHarness h;
        h.chooseWindow();
        h.prepareSession = [&](FakeRecordingSession& s) {
            s.startError = row.error;
            // The start stops at a gate, which gives the test a moment in which the session exists
            // but does not run yet. In that moment the model must already report the file as in
            // use.
            s.holdStart = true;
        };
        detach(h.model->start());
        ASSERT_TRUE(waitUntil([&] { return h.sessions.size() == 1u; }));
        drainEvents();
        EXPECT_EQ(h.model->activeRecordingPath(), h.sessions[0]->config.outputURL) << "held while it starts";
        // The start's checks have read the permissions by now. Clearing the calls before the gate
        // opens means that a "screen" entry found below can come only from the handling of the
        // failure.
        h.probes->calls.clear();
        h.sessions[0]->startGate.open();
        drainEvents();
        EXPECT_EQ(h.probes->calls.contains(u"screen"_s), row.permissionsRead) << h.probes->calls.join(u", "_s).toStdString();

        EXPECT_EQ(h.model->state(), State::idle());
        ASSERT_TRUE(h.model->notice());
        EXPECT_EQ(h.model->notice()->kind, Kind::error);
        EXPECT_EQ(h.model->notice()->title, row.title);
        EXPECT_EQ(h.model->notice()->message, row.message);
        EXPECT_EQ(h.broughtToFront, 0);
        ASSERT_EQ(h.sessions.size(), 1u);
        EXPECT_EQ(h.sessions[0]->calls, QStringList { u"start"_s }) << "nothing else asked of it";
        // The harness's own list holds the one remaining reference. A count of 2 would mean that
        // the model, or a callback it left somewhere, still keeps the failed session alive.
        EXPECT_EQ(h.sessions[0].use_count(), 1) << "the model let go of it";
        EXPECT_FALSE(h.model->activeRecordingPath());
        EXPECT_FALSE(RecorderTestAccess::isPreparingStart(*h.model));

        // Without this the next session would be prepared like the failed one, held at its gate
        // and then failing with the same error.
        h.prepareSession = nullptr;
        h.record();
        EXPECT_EQ(h.model->state(), State::recording()) << "a new start goes on";
    }
}

// Notices that let the start go on stay up while it records; a later one replaces an earlier.
TEST(RecorderStart, NoticesThatLetTheStartGoOn)
{
    RecorderHarness h;
    h.chooseWindow();
    h.set(keys::showKeystrokes, true);
    // Missing access to the input costs the recording its keystrokes and nothing else, so it gives
    // a notice and not a refusal.
    h.probes->input = false;
    h.record();
    ASSERT_EQ(h.model->state(), State::recording());
    ASSERT_TRUE(h.model->notice());
    EXPECT_EQ(h.model->notice()->title, texts::keystrokesTitle);
    EXPECT_EQ(h.model->notice()->message, texts::keystrokesMessage);
    test::await(h.model->stop());

    // A chosen folder that has gone: the recording goes to the default folder, and says so.
    const QString chosen = h.folder.filePath(u"Chosen"_s);
    ASSERT_TRUE(QDir().mkpath(chosen));
    ASSERT_TRUE(h.saveFolder.set(chosen));
    // The folder is removed after it was accepted as the choice, so the setting itself is sound
    // and the loss shows up when the start looks for the folder.
    ASSERT_TRUE(QDir(chosen).removeRecursively());
    h.record();
    ASSERT_EQ(h.model->state(), State::recording());
    ASSERT_TRUE(h.model->notice());
    EXPECT_EQ(h.model->notice()->title, texts::defaultFolderTitle);
    EXPECT_EQ(h.model->notice()->message, h.saveFolder.lastWarning());
    EXPECT_EQ(h.model->notice()->kind, Kind::warning);
    EXPECT_TRUE(h.sessions.back()->config.outputURL.startsWith(h.saveFolder.defaultFolder()));

    // A folder that cannot be made at all fails the start before any session.
    test::await(h.model->stop());
    h.saveFolder.reset();
    // Constructing the QFile touches nothing on disk; the file is created by open(), which has to
    // come after the directory of the same name is removed. A plain file in the way makes the
    // folder impossible to create for any user, where taking away write permission would not stop
    // a test run as root.
    QFile blocker(h.saveFolder.defaultFolder());
    ASSERT_TRUE(QDir(h.saveFolder.defaultFolder()).removeRecursively());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    const std::size_t made = h.sessions.size();
    h.record();
    EXPECT_EQ(h.model->state(), State::idle());
    ASSERT_TRUE(h.model->notice());
    EXPECT_EQ(h.model->notice()->kind, Kind::error);
    EXPECT_EQ(h.model->notice()->title, texts::createFileFailedTitle);
    EXPECT_TRUE(h.model->notice()->message.startsWith(u"Couldn't create the folder"_s)) << describe(h.model->notice());
    EXPECT_EQ(h.sessions.size(), made);
    EXPECT_EQ(h.broughtToFront, 0) << "only the start checks bring the main window forward";
}

// A cause of an automatic stop that comes while the session starts is acted on once it runs;
// one from an earlier session is not.
TEST(RecorderStart, AStopCauseWhileStartingIsKept)
{
    RecorderHarness h;
    h.chooseWindow();
    h.record();
    // Keeping the session alive keeps its callbacks callable after the model has finished with it,
    // which is how a late report from an old recording is imitated.
    const auto earlier = h.sessions.back();
    test::await(h.model->stop());

    h.prepareSession = [](FakeRecordingSession& s) { s.holdStart = true; };
    detach(h.model->start());
    ASSERT_TRUE(waitUntil([&] { return h.sessions.size() == 2u; }));
    drainEvents();
    ASSERT_EQ(h.model->state(), State::starting());
    const auto starting = h.sessions.back();
    // Three reports arrive before the new session runs. The first belongs to the old session and
    // must leave no trace; of the two from the new session the first one is kept. The final notice
    // therefore names the closed window, and neither the minimizing nor the writer's failure.
    earlier->callbacks.windowEvent(CaptureService::WindowEvent::minimized); // long gone
    starting->callbacks.windowEvent(CaptureService::WindowEvent::closed);
    starting->callbacks.failure(WriterError::failed(u"later"_s));
    drainEvents();
    EXPECT_EQ(h.model->state(), State::starting());

    // Opening the gate lets the start finish, and the kept cause then stops the recording with no
    // further report. Waiting for idle covers both steps, as the recording state may pass too
    // quickly to be seen.
    starting->startGate.open();
    ASSERT_TRUE(waitUntil([&] { return h.model->state() == State::idle(); }));
    ASSERT_TRUE(h.model->notice());
    EXPECT_EQ(h.model->notice()->title, texts::stoppedTitle);
    EXPECT_EQ(h.model->notice()->message, texts::stoppedMessage(texts::windowClosedReason, u"1 KB"_s));

    // The earlier session's report reaches a recording that runs: still nothing.
    h.prepareSession = nullptr;
    h.record();
    earlier->callbacks.windowEvent(CaptureService::WindowEvent::closed);
    drainEvents();
    EXPECT_EQ(h.model->state(), State::recording());
}

// ---- The running recording ----

TEST(RecorderRunning, TimeAndPausesOnTheMonotonicClock)
{
    RecorderHarness h;
    h.chooseWindow();
    const auto session = h.record();
    QSignalSpy elapsed(h.model.get(), &RecorderViewModel::elapsedChanged);

    h.clock->advance(10s);
    RecorderTestAccess::tick(*h.model);
    EXPECT_DOUBLE_EQ(h.model->elapsed(), 10.0);
    h.model->pause();
    // The second call falls in a pause that is already running and must do nothing; the same goes
    // for the second resume. The session's call list at the end shows one of each.
    h.model->pause();
    h.clock->advance(5s);
    RecorderTestAccess::tick(*h.model);
    EXPECT_DOUBLE_EQ(h.model->elapsed(), 10.0) << "time stands still in a pause";
    h.model->resume();
    h.model->resume();
    // The clock has moved 10 + 5 seconds so far, of which the 5 are paused. After 2 more seconds
    // the recorded time is 17 - 5 = 12, the value the last tick has to show.
    EXPECT_DOUBLE_EQ(RecorderTestAccess::pausedAccum(*h.model), 5.0);
    h.clock->advance(2s);
    RecorderTestAccess::tick(*h.model);
    EXPECT_DOUBLE_EQ(h.model->elapsed(), 12.0) << "and goes on from where it stood";
    EXPECT_EQ(session->calls, (QStringList { u"start"_s, u"pause"_s, u"resume"_s })) << "once each";
    // Three ticks are made but two signals are expected, at 10 and at 12 seconds: the tick in the
    // pause leaves the value as it is and so reports no change.
    EXPECT_EQ(elapsed.count(), 2);
}

TEST(RecorderRunning, FileSizeIsTheLargerOfTheFileAndTheEstimate)
{
    const struct {
        qint64 real;
        qint64 shown;
    } rows[] = { { 1'500'000, 2'000'000 }, { 2'500'000, 2'500'000 } };
    for (const auto& row : rows) {
        RecorderHarness h;
        h.chooseWindow();
        h.prepareSession = [&](FakeRecordingSession& s) { s.contents = QByteArray(row.real, 'x'); };
        h.record();
        // 8,000,000 bits per second over 2 seconds are 16,000,000 bits, or 2,000,000 bytes. The
        // file of 1,500,000 bytes is below that, so the estimate is shown; the file of 2,500,000
        // is above it, so its real size is shown.
        RecorderTestAccess::setEstimatedBitrate(*h.model, 8'000'000);
        h.clock->advance(2s);
        RecorderTestAccess::tick(*h.model);
        EXPECT_EQ(h.model->fileSize(), row.shown) << row.real;
    }
}

TEST(RecorderRunning, ATickOutsideARecordingChangesNothing)
{
    for (const State state : { State::idle(), State::countdown(2), State::starting(), State::stopping() }) {
        RecorderHarness h;
        // The state is set directly, without the steps that lead to it, so there is no session and
        // no start time behind it. A tick must look at the state before anything else. The clock
        // is moved 3 seconds so that a tick that did count would have something to report.
        RecorderTestAccess::setState(*h.model, state);
        QSignalSpy elapsed(h.model.get(), &RecorderViewModel::elapsedChanged);
        QSignalSpy size(h.model.get(), &RecorderViewModel::fileSizeChanged);
        h.clock->advance(3s);
        RecorderTestAccess::tick(*h.model);
        EXPECT_EQ(elapsed.count() + size.count(), 0) << state.statusText().toStdString();
    }
}

TEST(RecorderRunning, AnAlmostFullDiskStopsTheRecording)
{
    // A recording needs 250,000,000 bytes to stay free: one byte less stops it, exactly that much
    // lets it run on. The space is lowered only after the start, whose own check asks for more
    // than this.
    for (const qint64 free : { 249'999'999LL, 250'000'000LL }) {
        SCOPED_TRACE(free);
        RecorderHarness h;
        h.chooseWindow();
        h.record();
        h.disk->free = free;
        // Not each tick looks at the free space, so up to eight are made to be sure of one that
        // does, and draining the events lets the answer come back to the model. The loop ends
        // early once the recording is stopping; at the exact limit it runs through all eight.
        for (int i = 0; i < 8 && h.model->state() == State::recording(); ++i) {
            RecorderTestAccess::tick(*h.model);
            drainEvents();
        }
        if (free < 250'000'000) {
            EXPECT_TRUE(waitUntil([&] { return h.model->state() == State::idle(); }));
            ASSERT_TRUE(h.model->notice());
            EXPECT_EQ(h.model->notice()->message,
                texts::stoppedMessage(u"The disk is almost full (250 MB left)."_s, u"1 KB"_s));
        } else {
            EXPECT_EQ(h.model->state(), State::recording());
        }
    }
}

// No first frame within five seconds: the recording is stopped, and as the writer wrote no
// file, the notice says both why it stopped and that nothing was kept.
TEST(RecorderRunning, WithoutFramesTheWatchdogStopsTheRecording)
{
    RecorderHarness h;
    h.chooseWindow();
    // The copy is switched on so that the empty clipboard at the end proves something: with the
    // setting off it would be empty in any case.
    h.set(keys::copyToClipboard, true);
    h.prepareSession = [](FakeRecordingSession& s) {
        // The two settings belong together: the session says that no first frame has come, which
        // is what the watchdog asks, and its finish then fails as a writer without frames does.
        s.started = false;
        s.finishError = std::make_exception_ptr(WriterError::noFrames());
    };
    h.record();
    ASSERT_EQ(h.model->state(), State::recording());
    h.clock->advance(std::chrono::milliseconds(4900));
    RecorderTestAccess::tick(*h.model);
    drainEvents();
    EXPECT_EQ(h.model->state(), State::recording()) << "not before five seconds";

    // 4900 + 100 ms make exactly 5 seconds, so the limit itself already stops the recording and
    // not just a time beyond it.
    h.clock->advance(std::chrono::milliseconds(100));
    RecorderTestAccess::tick(*h.model);
    EXPECT_TRUE(waitUntil([&] { return h.model->state() == State::idle(); }, 20000));
    ASSERT_TRUE(h.model->notice());
    EXPECT_EQ(h.model->notice()->kind, Kind::error);
    EXPECT_EQ(h.model->notice()->title, texts::finishFailedTitle);
    EXPECT_EQ(h.model->notice()->message,
        texts::noFramesReason + u" No video frames were captured, so no file was written."_s);
    EXPECT_FALSE(h.model->notice()->fileURL);
    EXPECT_FALSE(h.model->lastRecording());
    EXPECT_EQ(h.finishedHooks, 0);
    EXPECT_TRUE(h.clipboard->copied.isEmpty());
    EXPECT_EQ(h.notifier->asked, 0);
}

// The five seconds count from each recording's own start; a recording whose first frame came
// is never checked again.
TEST(RecorderRunning, TheWatchdogCountsFromItsOwnRecordingsStart)
{
    RecorderHarness h;
    h.chooseWindow();
    // The setting holds for both recordings that follow, so neither gets a first frame. The first
    // is stopped by hand at 3 seconds, before its watchdog could act.
    h.prepareSession = [](FakeRecordingSession& s) { s.started = false; };
    h.record();
    h.clock->advance(std::chrono::seconds(3));
    test::await(h.model->stop());
    h.record();
    h.clock->advance(std::chrono::seconds(3)); // six seconds after the first start
    RecorderTestAccess::tick(*h.model);
    drainEvents();
    EXPECT_EQ(h.model->state(), State::recording());
    // The second recording began at 3 seconds on the clock, so the tick at 6 is 3 seconds into it
    // and must let it run. This step brings the clock to 8, which is 5 seconds into it, and the
    // stop is due.
    h.clock->advance(std::chrono::seconds(2));
    RecorderTestAccess::tick(*h.model);
    EXPECT_TRUE(waitUntil([&] { return h.model->state() == State::idle(); }, 20000));

    h.prepareSession = {};
    const auto started = h.record();
    h.clock->advance(std::chrono::seconds(5));
    RecorderTestAccess::tick(*h.model);
    drainEvents();
    EXPECT_EQ(h.model->state(), State::recording());
    // The tick at 5 seconds has found the first frame and settled the question. If the model still
    // asked the session after that, this flag would make the next tick stop a healthy recording.
    started->started = false; // as if it were asked again
    h.clock->advance(std::chrono::seconds(5));
    RecorderTestAccess::tick(*h.model);
    drainEvents();
    EXPECT_EQ(h.model->state(), State::recording());
}

TEST(RecorderRunning, ReportsOfTheEngine)
{
    RecorderHarness h;
    h.chooseWindow();
    const auto session = h.record();
    QImage picture(64, 36, QImage::Format_RGBA8888);
    picture.fill(Qt::red);
    session->callbacks.preview(picture);
    session->callbacks.level(0.5f);
    // The reports reach the model through the event loop, so nothing of them can be seen until the
    // events have been drained. This holds for the later reports in this test too.
    drainEvents();
    EXPECT_EQ(h.model->livePreview(), picture);
    EXPECT_FLOAT_EQ(h.model->audioLevel(), 0.5f);

    h.model->pause();
    session->callbacks.level(0.7f);
    drainEvents();
    EXPECT_FLOAT_EQ(h.model->audioLevel(), 0.0f) << "no level while paused";

    // A stop cause while idle or stopping is dropped; one while paused stops.
    session->callbacks.captureStopped(PlatformError(u"x11"_s, 1, u"The X server went away."_s));
    // The stop asks the file's size off the main thread.
    EXPECT_TRUE(waitUntil([&] { return h.model->state() == State::idle(); }));
    ASSERT_TRUE(h.model->notice());
    EXPECT_EQ(h.model->notice()->message,
        texts::stoppedMessage(u"The capture stopped unexpectedly. The X server went away."_s, u"1 KB"_s));
    EXPECT_TRUE(h.model->livePreview().isNull());
    // The recording is over, so this late reason must be dropped and not stored. A reason left
    // behind would turn up in the notice of the next recording's stop.
    test::await(h.model->stopWithReason(u"too late"_s));
    EXPECT_FALSE(RecorderTestAccess::stopReason(*h.model));
}

// ---- The save folder ----

// A network folder can stop answering, and every call into it would then hold the thread that
// made it: the start's checks and the file's name, the running size and free space, and the
// stop's size all reach the disk off the main thread.
TEST(RecorderFolder, TheSaveFolderIsReachedOnlyOffTheMainThread)
{
    RecorderHarness h;
    h.date = kStartDate;
    h.chooseWindow();
    // A chosen folder, so its bookmark is resolved as well.
    const QString chosen = h.folder.filePath(u"Chosen"_s);
    ASSERT_TRUE(QDir().mkpath(chosen));
    ASSERT_TRUE(h.saveFolder.set(chosen));
    // Choosing the folder above went through the bookmarks as well. The record is cleared so that
    // the counts below cover the recording alone.
    h.bookmarks.threads.clear();

    const auto session = h.record();
    ASSERT_EQ(h.model->state(), State::recording()) << describe(h.model->notice());
    EXPECT_EQ(session->config.outputURL, chosen + u'/' + kFileName);
    // The estimate is kept small on purpose: 8 ticks of 250 ms are 2 seconds, and 8,000 bits per
    // second over 2 seconds are 2,000 bytes, just above the real file. The loop needs all eight
    // ticks, as the running check of the free space comes with the eighth.
    RecorderTestAccess::setEstimatedBitrate(*h.model, 8'000);
    for (int i = 0; i < 8; ++i) {
        h.clock->advance(250ms);
        RecorderTestAccess::tick(*h.model);
    }
    EXPECT_EQ(h.model->fileSize(), 2000) << "the estimate, above the 1000 bytes of the file";
    test::await(h.model->stop());
    ASSERT_TRUE(h.model->notice());
    EXPECT_EQ(h.model->notice()->kind, Kind::success);

    EXPECT_GE(h.bookmarks.threads.count(), 2u) << "the checks and the file's name";
    EXPECT_EQ(h.bookmarks.threads.onMainThread(), 0u);
    EXPECT_GE(h.diskQueries, 2) << "the start's check and the eighth tick's";
    // At least one call for the start, one for each of the eight ticks and one for the stop. The
    // lower bound leaves room for further calls, while the next check allows none of them on the
    // main thread.
    EXPECT_GE(h.folderThreads.count(), 1u + 8u + 1u);
    EXPECT_EQ(h.folderThreads.onMainThread(), 0u);
}

// A folder that does not answer within the limit shows as unavailable, and the window keeps its
// events meanwhile: a start is refused with the reason, a running recording shows its estimated
// size, and its stop ends with the size last shown, the call still hanging.
TEST(RecorderFolder, AFolderThatDoesNotAnswerShowsAsUnavailable)
{
    RecorderHarness h;
    h.date = kStartDate;
    h.chooseWindow();
    RecorderTestAccess::setFolderAnswerLimit(*h.model, 200ms);
    // The guard also covers the early return of a failing ASSERT. The hold must be released first,
    // since a pool thread stuck in the held call would keep waitForDone() from returning. As the
    // guard is declared after the harness it runs before the harness is destroyed, so no call is
    // left using it.
    const auto release = qScopeGuard([&] {
        h.folderHold.release();
        folderPool()->waitForDone();
    });

    h.folderHold.hold();
    // A call that waited on the main thread would never let it come back: the test fails.
    Watchdog watchdog(std::chrono::seconds(120));
    watchdog.expect("the event loop answers while the folder does not");
    detach(h.model->start());
    ASSERT_TRUE(waitUntil([&] { return h.folderThreads.count() == 1; }));
    bool answered = false;
    // A timer of zero fires only when control is back in the event loop. Its firing while the
    // folder call is still held shows that the main thread is not the one waiting.
    QTimer::singleShot(0, [&] { answered = true; });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    watchdog.met();
    EXPECT_EQ(h.diskQueries, 0) << "the folder's call has not come back";
    ASSERT_TRUE(waitUntil([&] { return h.model->notice().has_value(); }));
    EXPECT_EQ(h.model->notice()->kind, Kind::error);
    EXPECT_EQ(h.model->notice()->title, texts::folderNotAnsweringTitle);
    EXPECT_EQ(h.model->notice()->message, texts::folderNotAnsweringMessage(h.saveFolder.displayPath()));
    EXPECT_EQ(h.model->state(), State::idle());
    EXPECT_TRUE(h.sessions.empty());
    EXPECT_FALSE(RecorderTestAccess::isPreparingStart(*h.model));
    // This refusal belongs to the start checks, so it brings the main window forward like the
    // others.
    EXPECT_EQ(h.broughtToFront, 1);

    // Answering again (a folder that answers is waited for as long as a loaded machine needs).
    h.folderHold.release();
    RecorderTestAccess::setFolderAnswerLimit(*h.model, 1min);
    const auto session = h.record();
    ASSERT_EQ(h.model->state(), State::recording()) << describe(h.model->notice());
    RecorderTestAccess::setEstimatedBitrate(*h.model, 8'000'000);
    h.clock->advance(2s);
    // The short limit comes back before the folder is held again, otherwise the tick and the stop
    // would each wait out the full minute.
    RecorderTestAccess::setFolderAnswerLimit(*h.model, 200ms);
    h.folderHold.hold();
    RecorderTestAccess::tick(*h.model);
    EXPECT_EQ(h.model->fileSize(), 2'000'000) << "the estimate";
    test::await(h.model->stop());
    EXPECT_EQ(h.model->state(), State::idle());
    ASSERT_TRUE(h.model->notice());
    // The size is the one the tick last showed: 8,000,000 bits per second over 2 seconds, or 2 MB.
    // The file's real size cannot be read while the call hangs, and the stop must neither wait for
    // it nor show a size of nothing.
    EXPECT_EQ(h.model->notice()->message, kFileName + u" \u00B7 00:02 \u00B7 2 MB"_s) << describe(h.model->notice());
    EXPECT_EQ(h.model->lastRecording(), session->config.outputURL);
}

// ---- The stop ----

TEST(RecorderStop, Outcomes)
{
    const QString saved = kFileName + u" \u00B7 00:02 \u00B7 1 KB"_s;
    const QString reason = texts::windowClosedReason;
    struct Row {
        const char* name;
        // With a reason the stop goes through stopWithReason(), as an automatic stop does; without
        // one it is the plain stop().
        std::optional<QString> reason;
        std::int64_t dropped;
        // What the finish throws, for the file of the recording; none finishes it.
        std::function<std::exception_ptr(const QString& file)> error;
        Kind kind;
        QString title;
        QString message;
        bool keepsFile; // the notice has the file, lastRecording is it, the hook is called
        // Kept apart from keepsFile because of the partial result: its file is there and the
        // library is told, but it is neither copied nor announced as saved.
        bool announced; // copied and notified
    };
    // The first two rows fix the limit for skipped frames: 30 pass without a word, 31 turn the
    // notice into a warning with advice. Where a stop has both a reason and an error, the reason
    // comes first in the message and the error's text after it.
    const Row rows[] = {
        { "finished", std::nullopt, 30, nullptr, Kind::success, texts::savedTitle, saved, true, true },
        { "finished, 31 frames skipped", std::nullopt, 31, nullptr, Kind::warning, texts::savedTitle,
            saved + u"\nYour computer couldn't keep up for part of this recording (31 frames skipped). A lower "
                     "quality, 30 fps or closing other apps can help."_s,
            true, true },
        { "finished after an automatic stop", reason, 0, nullptr, Kind::warning, texts::stoppedTitle,
            reason + u" Everything recorded up to that point was saved (1 KB)."_s, true, true },
        { "partial", reason, 0,
            [](const QString& file) {
                return std::make_exception_ptr(WriterError::partial(file, u"Writing to the file failed."_s));
            },
            Kind::warning, texts::stoppedEarlyTitle,
            reason + u" Writing to the file failed. Everything recorded before that was kept (1 KB)."_s, true, false },
        { "failed", std::nullopt, 0,
            [](const QString&) {
                return std::make_exception_ptr(WriterError::failed(u"The file could not be finalized."_s));
            },
            Kind::error, texts::finishFailedTitle, u"The file could not be finalized."_s, false, false },
        { "no frames", std::nullopt, 0, [](const QString&) { return std::make_exception_ptr(WriterError::noFrames()); },
            Kind::error,
            texts::finishFailedTitle, u"No video frames were captured, so no file was written."_s, false, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecorderHarness h;
        h.date = kStartDate;
        h.set(keys::copyToClipboard, true);
        h.chooseWindow();
        h.prepareSession = [&](FakeRecordingSession& s) {
            s.dropped = row.dropped;
            if (row.error)
                s.finishError = row.error(s.config.outputURL);
        };
        const auto session = h.record();
        const QString file = session->config.outputURL;
        h.clock->advance(2s);
        RecorderTestAccess::tick(*h.model);
        // Taken after the start, which lists windows too, so that the difference below counts the
        // stop's own refresh.
        const int listings = h.source->listCalls;

        if (row.reason)
            test::await(h.model->stopWithReason(*row.reason));
        else
            test::await(h.model->stop());
        drainEvents();

        EXPECT_EQ(h.model->state(), State::idle());
        ASSERT_TRUE(h.model->notice());
        EXPECT_EQ(h.model->notice()->kind, row.kind);
        EXPECT_EQ(h.model->notice()->title, row.title);
        EXPECT_EQ(h.model->notice()->message, row.message);
        EXPECT_EQ(h.model->notice()->fileURL, row.keepsFile ? std::optional<QString>(file) : std::nullopt);
        EXPECT_EQ(h.model->lastRecording(), row.keepsFile ? std::optional<QString>(file) : std::nullopt);
        EXPECT_EQ(h.finishedHooks, row.keepsFile ? 1 : 0);
        EXPECT_EQ(h.clipboard->copied, row.announced ? QStringList { file } : QStringList());
        ASSERT_EQ(h.notifier->posted.size(), row.announced ? 1u : 0u);
        if (row.announced) {
            EXPECT_EQ(h.notifier->posted[0].title, u"Recording saved"_s);
            // The body is the same in all announced rows: the advice on skipped frames and the
            // reason of an automatic stop stay in the notice and are not repeated in the
            // notification.
            EXPECT_EQ(h.notifier->posted[0].body, saved + u" \u00B7 copied to clipboard"_s);
            EXPECT_EQ(h.notifier->posted[0].path, file);
        }
        EXPECT_EQ(h.source->listCalls, listings + 1) << "the window list is read again";
        EXPECT_FALSE(h.model->activeRecordingPath());
        EXPECT_FALSE(RecorderTestAccess::stopReason(*h.model));
        // The first entry is the start and is skipped. The sources are stopped before the file is
        // finished, and this order is expected in the failing rows as well, since there it is the
        // finish that throws.
        EXPECT_EQ(h.sessions[0]->calls.mid(1), (QStringList { u"stopSources"_s, u"finish"_s }));
    }
}

// The recording's file removed while recording: the writer stops the recording as it finds it
// (or finds it at the finish) and keeps the file where it can. The notice names where it is, or
// is an error when nothing could be kept; never "Recording saved", no notification, no copy.
TEST(RecorderStop, AFileRemovedWhileRecordingIsNeverSaidToBeSaved)
{
    const QString reason = texts::windowClosedReason;
    struct Row {
        const char* name;
        // Both ways end in the same error from the finish. They differ in who starts the stop: the
        // writer's report during the recording, or an unrelated reason with the removal found
        // afterwards.
        bool toldWhileRecording; // else the finish finds it, after a stop for `reason`
        bool kept;
        Kind kind;
        QString title;
        QString message;
    };
    const QString removed = u"The recording's file was removed while recording."_s;
    const QString keptAs = u" What was recorded was kept as ~/Recordings/"_s + kFileName + u" (1 KB)."_s;
    const QString lost
        = u" It couldn't be put back in the save folder or the default folder, so it is lost."_s;
    const Row rows[] = {
        { "kept, told while recording", true, true, Kind::warning, texts::fileKeptTitle, removed + keptAs },
        { "kept, found at the finish", false, true, Kind::warning, texts::fileKeptTitle,
            reason + u' ' + removed + keptAs },
        { "lost, told while recording", true, false, Kind::error, texts::finishFailedTitle, removed + lost },
        { "lost, found at the finish", false, false, Kind::error, texts::finishFailedTitle,
            reason + u' ' + removed + lost },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecorderHarness h;
        h.date = kStartDate;
        h.set(keys::copyToClipboard, true);
        h.chooseWindow();
        const auto session = h.record();
        const QString file = session->config.outputURL;
        // An empty path tells the model that nothing could be kept. It decides between a warning
        // that carries the file and an error that carries none, and whether lastRecording is set.
        const WriterError error = WriterError::removed(row.kept ? file : QString());
        session->finishError = std::make_exception_ptr(error);
        h.clock->advance(2s);
        RecorderTestAccess::tick(*h.model);

        if (row.toldWhileRecording) {
            // The same error now reaches the model twice, as the cause of the stop and from the
            // finish. The expected message names the removal once, so the cause must not be put in
            // front of it as an ordinary reason would be.
            session->callbacks.failure(error);
            ASSERT_TRUE(waitUntil([&] { return h.model->state() == State::idle(); }));
        } else {
            test::await(h.model->stopWithReason(reason));
        }
        drainEvents();

        ASSERT_TRUE(h.model->notice());
        EXPECT_EQ(h.model->notice()->kind, row.kind);
        EXPECT_EQ(h.model->notice()->title, row.title);
        EXPECT_EQ(h.model->notice()->message, row.message);
        EXPECT_NE(h.model->notice()->title, texts::savedTitle);
        EXPECT_EQ(h.model->notice()->fileURL, row.kept ? std::optional<QString>(file) : std::nullopt);
        EXPECT_EQ(h.model->lastRecording(), row.kept ? std::optional<QString>(file) : std::nullopt);
        EXPECT_EQ(h.finishedHooks, row.kept ? 1 : 0) << "the library hears of a kept file";
        EXPECT_TRUE(h.clipboard->copied.isEmpty());
        EXPECT_TRUE(h.notifier->posted.empty()) << "no \"Recording saved\" notification";
    }
}

// A microphone or camera that stops during a recording (unplugged, the sound server gone): the
// recording goes on without it, and the end notice and the notification are a warning naming
// the first loss and its recorded time.
TEST(RecorderStop, ALostMicrophoneOrCameraIsNamedWhenTheRecordingIsSaved)
{
    const struct {
        const char* name;
        bool microphoneFirst;
        QString note;
    } rows[] = {
        { "microphone", true, u"The microphone stopped at 01:23; the rest has no microphone sound."_s },
        { "camera", false, u"The camera stopped at 01:23; the rest has no webcam picture."_s },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RecorderHarness h;
        h.date = kStartDate;
        h.chooseWindow();
        const auto session = h.record();
        // The two callbacks are swapped from row to row, so each device is once the first to be
        // lost and once the second.
        const auto first = row.microphoneFirst ? session->callbacks.microphoneStopped : session->callbacks.cameraStopped;
        const auto second = row.microphoneFirst ? session->callbacks.cameraStopped : session->callbacks.microphoneStopped;
        // 01:23 of recorded time, a pause of ten seconds left out.
        h.clock->advance(60s);
        h.model->pause();
        h.clock->advance(10s);
        h.model->resume();
        h.clock->advance(23s);
        // 60 + 23 seconds are recorded time, 83 in all or 01:23, although the clock has moved 93.
        // A time taken from the clock alone would read 01:33.
        first(PlatformError(u"pulse"_s, 1, u"Connection terminated"_s));
        drainEvents();
        EXPECT_EQ(h.model->state(), State::recording()) << "the recording goes on";
        h.clock->advance(7s);
        // The second loss comes at 01:30 and without an error to go with it. The notice must keep
        // the first one, so neither the device nor the time in the note may change.
        second(std::nullopt);
        RecorderTestAccess::tick(*h.model);
        test::await(h.model->stop());
        drainEvents();

        const QString saved = kFileName + u" \u00B7 01:30 \u00B7 1 KB"_s;
        ASSERT_TRUE(h.model->notice());
        EXPECT_EQ(h.model->notice()->kind, Kind::warning);
        EXPECT_EQ(h.model->notice()->title, u"Recording saved"_s);
        EXPECT_EQ(h.model->notice()->message, saved + u"\n"_s + row.note);
        ASSERT_EQ(h.notifier->posted.size(), 1u);
        EXPECT_EQ(h.notifier->posted[0].title, u"Recording saved"_s);
        // The note on a lost device is part of the notification too, unlike the advice on skipped
        // frames, which stays in the notice.
        EXPECT_EQ(h.notifier->posted[0].body, saved + u"\n"_s + row.note);
    }
    {
        // The next recording starts with both devices.
        RecorderHarness h;
        h.chooseWindow();
        // The loss is reported in the first of two recordings on one harness. If the model kept it
        // past the stop, the second recording, which lost nothing, would end in a warning.
        h.record()->callbacks.microphoneStopped(std::nullopt);
        drainEvents();
        test::await(h.model->stop());
        h.record();
        test::await(h.model->stop());
        ASSERT_TRUE(h.model->notice());
        EXPECT_EQ(h.model->notice()->kind, Kind::success);
    }
}

// The library hook comes while the recording is still held, so the library skips the file and
// lists it on its next reload.
TEST(RecorderStop, TheHookComesWhileTheFileIsStillHeld)
{
    RecorderHarness h;
    h.chooseWindow();
    const auto session = h.record();
    std::optional<QString> active;
    // The path has to be read inside the hook: once the stop has returned the model holds no
    // recording, and the same question would give an empty answer.
    h.model->setOnRecordingFinished([&] { active = h.model->activeRecordingPath(); });
    test::await(h.model->stop());
    EXPECT_EQ(active, session->config.outputURL);
}

TEST(RecorderStop, TheClipboardAndTheNotificationFollowTheirSettings)
{
    // The three rows separate the setting from the permission: with the setting off the notifier
    // is not even asked, and with the setting on but permission refused it is asked once and
    // nothing is posted.
    const struct {
        bool copy;
        bool notify;
        bool allowed;
        int copies;
        int asked;
        int posted;
        QString suffix;
    } rows[] = {
        { false, true, true, 0, 1, 1, {} },
        { true, false, true, 1, 0, 0, {} },
        { false, true, false, 0, 1, 0, {} },
    };
    for (const auto& row : rows) {
        RecorderHarness h;
        h.chooseWindow();
        h.set(keys::copyToClipboard, row.copy);
        h.set(keys::notifyOnFinish, row.notify);
        h.notifier->allowed = row.allowed;
        h.record();
        test::await(h.model->stop());
        drainEvents();
        EXPECT_EQ(h.clipboard->copied.size(), row.copies);
        EXPECT_EQ(h.notifier->asked, row.asked);
        ASSERT_EQ(int(h.notifier->posted.size()), row.posted);
        if (row.posted) {
            // The row that posts has the copy switched off, so its body must not claim that the
            // file was copied.
            EXPECT_FALSE(h.notifier->posted[0].body.endsWith(u"clipboard"_s));
        }
    }
}

// Two stops at once (the stop button and quitting, say): the sequence runs once, and both
// return once the file is done.
TEST(RecorderStop, TwoStopsAtOnceRunTheSequenceOnce)
{
    RecorderHarness h;
    h.chooseWindow();
    // The finish waits at a gate, which keeps the first stop in the middle of its sequence while
    // the second one arrives.
    h.prepareSession = [](FakeRecordingSession& s) { s.holdFinish = true; };
    const auto session = h.record();
    bool first = false, second = false;
    // Awaiting either stop here would block the test, since neither can return before the gate is
    // opened further down. Connecting them lets both run and sets a flag as each one ends.
    QCoro::connect(h.model->stop(), h.model.get(), [&] { first = true; });
    QCoro::connect(h.model->stop(), h.model.get(), [&] { second = true; });
    drainEvents();
    EXPECT_EQ(h.model->state(), State::stopping());
    EXPECT_FALSE(first || second);

    session->finishGate.open();
    EXPECT_TRUE(waitUntil([&] { return first && second; }));
    // A second run of the sequence would show up here as a repeated "stopSources" or "finish", and
    // in the count of the hook below.
    EXPECT_EQ(session->calls, (QStringList { u"start"_s, u"stopSources"_s, u"finish"_s }));
    EXPECT_EQ(h.finishedHooks, 1);
    EXPECT_EQ(h.model->state(), State::idle());
}

TEST(RecorderStop, StopWhilePausedFinishesWithTheTimeOfThePause)
{
    RecorderHarness h;
    h.date = kStartDate;
    h.chooseWindow();
    const auto session = h.record();
    h.clock->advance(3s);
    RecorderTestAccess::tick(*h.model);
    h.model->pause();
    h.clock->advance(2s);
    test::await(h.model->stop());
    // No "resume" appears: the stop goes straight from the pause to stopping the sources. The 2
    // seconds of the open pause must still be left out, so the time stays at 3.0 and the notice
    // says 00:03, not 00:05.
    EXPECT_EQ(session->calls, (QStringList { u"start"_s, u"pause"_s, u"stopSources"_s, u"finish"_s }));
    EXPECT_DOUBLE_EQ(h.model->elapsed(), 3.0);
    ASSERT_TRUE(h.model->notice());
    EXPECT_EQ(h.model->notice()->message, kFileName + u" \u00B7 00:03 \u00B7 1 KB"_s);
}

} // namespace
} // namespace bastovin::test
