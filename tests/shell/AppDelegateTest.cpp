// The delegate: the one quit path and what it waits for, whether closing the main window
// quits, a later launch's activation, and a click on the saved-recording notification.
#include "ShellHarness.h"
#include "common/AwaitTask.h"
#include "common/FakeNotificationServer.h"
#include "common/Fixtures.h"
#include "common/MediaFixtures.h"
#include "common/PrivateBus.h"
#include "player/PlayerSheet.h"
#include "platform/desktop/NotificationCenter.h"
#include "platform/desktop/TerminationSignals.h"
#include "shell/AppDelegate.h"
#include "shell/ContentView.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <csignal>
#include <mutex>
#include <unistd.h>

namespace bastovin::shell {
namespace {

using namespace Qt::StringLiterals;
using test::AppHarness;
using test::waitUntil;

struct DelegateHarness : AppHarness {
    int exits = 0;
    int exitsAtOnce = 0;
    bool trayAvailable = true;
    std::unique_ptr<AppDelegate> delegate;

    explicit DelegateHarness(std::chrono::milliseconds transitionLimit = std::chrono::seconds(30), bool realWindow = false,
        MainWindow::Parts parts = {})
    {
        start(nullptr, realWindow, std::move(parts));
        AppDelegate::Environment environment;
        environment.exit = [this](int code) {
            EXPECT_EQ(code, 0);
            ++exits;
        };
        environment.exitAtOnce = [this](int code) {
            EXPECT_EQ(code, 0);
            ++exitsAtOnce;
        };
        environment.systemTrayAvailable = [this] { return trayAvailable; };
        environment.transitionLimit = transitionLimit;
        delegate = std::make_unique<AppDelegate>(environment);
        delegate->setModel(*model);
    }

    // A recording that runs; with `holdFinish` its file is finished once its finishGate opens.
    std::shared_ptr<test::FakeRecordingSession> record(bool holdFinish = false)
    {
        auto session = std::make_shared<test::FakeRecordingSession>();
        session->holdFinish = holdFinish;
        RecorderTestAccess::recordingBegan(recorder(), session);
        return session;
    }
};

TEST(AppDelegate, QuittingWhileARecordingRunsFinishesItsFileFirst)
{
    struct Case {
        const char* name;
        bool paused;
        bool finishFails;
    };
    const Case cases[] = {
        { "recording", false, false },
        { "paused", true, false },
        { "a finish that fails", false, true },
    };
    for (const Case& c : cases) {
        DelegateHarness h;
        const auto writer = h.record(true);
        if (c.finishFails)
            writer->finishError = std::make_exception_ptr(WriterError::noFrames());
        if (c.paused)
            h.recorder().pause();

        h.delegate->requestQuit();
        EXPECT_TRUE(h.delegate->isQuitPending()) << c.name;
        EXPECT_EQ(writer->calls.count(u"finish"_s), 1) << c.name;
        EXPECT_EQ(h.exits, 0) << c.name;
        writer->finishGate.open();
        EXPECT_TRUE(waitUntil([&] { return h.exits == 1; })) << c.name;
        EXPECT_EQ(writer->calls.count(u"finish"_s), 1) << c.name;
        EXPECT_EQ(h.exitsAtOnce, 0) << c.name;
        h.delegate->requestQuit();
        EXPECT_EQ(h.exits + h.exitsAtOnce, 1) << "once the exit was asked for, nothing more";
    }
}

// The desktop session's end comes as Qt's Quit event to the application (the session manager's
// "die") and as its request to save data; both take the quit path, and their repeats while the
// finish runs leave it alone.
TEST(AppDelegate, TheSessionsEndFinishesTheRecordingFirst)
{
    {
        DelegateHarness h;
        QCoreApplication::instance()->installEventFilter(h.delegate.get());
        const auto writer = h.record(true);
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
        EXPECT_TRUE(waitUntil([&] { return writer->calls.count(u"finish"_s) == 1; }))
            << "the Quit event alone takes the quit path";
        EXPECT_TRUE(h.delegate->isQuitPending());
        // The session going through its steps leaves the finish alone.
        h.delegate->sessionSaveRequested();
        QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
        EXPECT_EQ(writer->calls.count(u"finish"_s), 1);
        EXPECT_EQ(h.exits + h.exitsAtOnce, 0);
        writer->finishGate.open();
        EXPECT_TRUE(waitUntil([&] { return h.exits == 1; }));
        EXPECT_EQ(h.exitsAtOnce, 0);
    }
    {
        // A save request with nothing recording: the session may go on, and so does the program.
        DelegateHarness h;
        h.delegate->sessionSaveRequested();
        test::drainEvents();
        EXPECT_FALSE(h.delegate->isQuitPending());
        EXPECT_EQ(h.exits, 0);
        h.delegate->sessionQuitRequested();
        EXPECT_EQ(h.exits, 1);
    }
}

// At a logout the session asks the program to end, and the desktop then sends SIGTERM as well:
// that signal is the same end going on and leaves the finish alone. A signal after a quit the
// user asked for, and the user's own second request after the session's, still leave at once.
TEST(AppDelegate, ASignalAfterTheSessionsRequestLeavesTheFinishAlone)
{
    enum class First { session, user };
    enum class Then { signal, signalThenUser };
    const struct {
        const char* name;
        First first;
        Then then;
        bool leavesAtOnce;
    } cases[] = {
        { "the session, then a signal", First::session, Then::signal, false },
        { "the session, a signal, then the user", First::session, Then::signalThenUser, true },
        { "the user, then a signal", First::user, Then::signal, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DelegateHarness h;
        TerminationSignals termination;
        ASSERT_TRUE(termination.isActive());
        QObject::connect(&termination, &TerminationSignals::received, h.delegate.get(),
            &AppDelegate::terminationSignalReceived);
        QSignalSpy received(&termination, &TerminationSignals::received);
        const auto writer = h.record(true);
        if (c.first == First::session)
            h.delegate->sessionQuitRequested();
        else
            h.delegate->requestQuit();
        ASSERT_EQ(writer->calls.count(u"finish"_s), 1);

        ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        ASSERT_TRUE(waitUntil([&] { return received.count() == 1; }));
        if (c.then == Then::signalThenUser) {
            test::drainEvents();
            EXPECT_EQ(h.exits + h.exitsAtOnce, 0);
            h.delegate->requestQuit();
        }
        test::drainEvents();
        EXPECT_EQ(h.exitsAtOnce, c.leavesAtOnce ? 1 : 0);
        EXPECT_EQ(h.exits, 0) << "nothing exits before the finish ends";
        writer->finishGate.open();
        if (!c.leavesAtOnce) {
            EXPECT_TRUE(waitUntil([&] { return h.exits == 1; }));
        }
        test::drainEvents();
        EXPECT_EQ(h.exits + h.exitsAtOnce, 1);
        EXPECT_EQ(writer->calls.count(u"finish"_s), 1);
    }
}

// A finish that does not come (a save folder that stopped answering) holds the quit up to its
// limit, or until asked again; then the process leaves at once, keeping what was written.
TEST(AppDelegate, AFinishThatHangsIsLeftAtTheLimitOrASecondRequest)
{
    {
        DelegateHarness h;
        const auto writer = h.record(true);
        h.delegate->requestQuit();
        test::drainEvents();
        EXPECT_EQ(h.exits + h.exitsAtOnce, 0);
        h.delegate->requestQuit();
        EXPECT_EQ(h.exitsAtOnce, 1);
        writer->finishGate.open();
        test::drainEvents();
        EXPECT_EQ(h.exits, 0) << "the finish that came late asks for no second exit";
    }
    {
        DelegateHarness h(std::chrono::milliseconds(100));
        const auto writer = h.record(true);
        h.delegate->requestQuit();
        EXPECT_TRUE(waitUntil([&] { return h.exitsAtOnce == 1; }));
        EXPECT_EQ(h.exits, 0);
        writer->finishGate.open();
    }
}

TEST(AppDelegate, QuittingWithNothingToFinishExitsAtOnce)
{
    for (const RecorderState state : { RecorderState::idle(), RecorderState::countdown(2) }) {
        DelegateHarness h;
        RecorderTestAccess::setState(h.recorder(), state);
        h.delegate->requestQuit();
        EXPECT_EQ(h.exits, 1) << state.statusText().toStdString();
        h.delegate->requestQuit();
        EXPECT_EQ(h.exits, 1) << state.statusText().toStdString();
    }
}

TEST(AppDelegate, QuittingWhileARecordingStartsOrIsSavedWaitsForTheNextState)
{
    {
        // Starting, then recording: stopped, then the exit.
        DelegateHarness h;
        RecorderTestAccess::setState(h.recorder(), RecorderState::starting());
        h.delegate->requestQuit();
        test::drainEvents();
        EXPECT_EQ(h.exits, 0);
        const auto writer = h.record();
        EXPECT_TRUE(waitUntil([&] { return h.exits == 1; }));
        EXPECT_EQ(writer->calls.count(u"finish"_s), 1);
    }
    for (const RecorderState state : { RecorderState::starting(), RecorderState::stopping() }) {
        // Then idle: the exit.
        DelegateHarness h;
        RecorderTestAccess::setState(h.recorder(), state);
        h.delegate->requestQuit();
        test::drainEvents();
        EXPECT_EQ(h.exits, 0);
        RecorderTestAccess::setState(h.recorder(), RecorderState::idle());
        EXPECT_TRUE(waitUntil([&] { return h.exits == 1; })) << state.statusText().toStdString();
    }
    {
        // A recorder that never gets there: once the limit has passed the process leaves at
        // once, with the file as far as it was written.
        DelegateHarness h(std::chrono::milliseconds(100));
        RecorderTestAccess::setState(h.recorder(), RecorderState::stopping());
        h.delegate->requestQuit();
        EXPECT_TRUE(waitUntil([&] { return h.exitsAtOnce == 1; }));
        EXPECT_EQ(h.exits, 0);
    }
}

TEST(AppDelegate, ClosingTheMainWindowQuitsOnlyWhenTheTrayItemCannotBringItBack)
{
    struct Case {
        bool trayItemOn;
        bool trayAvailable;
        bool quits;
    };
    for (const Case c : { Case { true, true, false }, Case { false, true, true }, Case { true, false, true } }) {
        DelegateHarness h;
        h.settings.set(bastovin::keys::showMenuBarItem, c.trayItemOn);
        h.trayAvailable = c.trayAvailable;
        h.delegate->mainWindowClosed();
        EXPECT_EQ(h.exits, c.quits ? 1 : 0) << c.trayItemOn << c.trayAvailable;
    }
}

TEST(AppDelegate, ClosingTheMainWindowDuringARecordingLetsItGoOn)
{
    DelegateHarness h;
    h.settings.set(bastovin::keys::showMenuBarItem, false);
    const auto writer = h.record();
    h.delegate->mainWindowClosed();
    test::drainEvents();
    EXPECT_EQ(h.exits + h.exitsAtOnce, 0);
    EXPECT_FALSE(h.delegate->isQuitPending());
    EXPECT_EQ(h.recorder().state(), RecorderState::recording());
    EXPECT_EQ(writer->calls.count(u"finish"_s), 0);
}

TEST(AppDelegate, ALaterLaunchBringsTheWindowForward)
{
    DelegateHarness h;
    h.delegate->didFinishLaunching(nullptr);
    EXPECT_EQ(h.presented, 1);
    h.delegate->activate();
    EXPECT_EQ(h.presented, 2);
}

TEST(AppDelegate, AClickOnTheSavedNotificationOpensThatRecordingInTheMainWindow)
{
    test::PrivateBus bus;
    test::FakeNotificationServer server(bus.address());
    ASSERT_TRUE(server.registered());
    NotificationCenter center(bus.connect());
    DelegateHarness h(std::chrono::seconds(30), true);
    h.delegate->didFinishLaunching(&center);
    ASSERT_NE(MainWindow::shared(), nullptr);
    MainWindow::shared()->close();
    ASSERT_FALSE(MainWindow::shared()->isVisible());

    const QString path = h.addRecording(u"Recording 2025-03-05 14.07.09.mp4"_s);
    const auto id = test::await(center.post({ u"Recording saved"_s, QString(), path }));
    ASSERT_TRUE(id);
    server.invokeAction(*id);
    ASSERT_TRUE(waitUntil([&] { return h.model->playerItem().has_value(); }));
    EXPECT_EQ(h.model->playerItem(), PlayerItem::forFile(path));
    EXPECT_TRUE(MainWindow::shared()->isVisible());
}

// A real export that, once it has begun writing, holds at its next progress report until it
// is asked to stop (or a minute has passed), as a long one would still be running.
struct HeldExport {
    std::atomic<bool> writing = false;
    std::mutex mutex;
    std::condition_variable_any wake;

    ExportRunner runner()
    {
        return [this](ExportChoice choice, QString source, media::TimeRange range, ExportFile dest, std::stop_token stop,
                   std::function<void(double)> progress) {
            return runExportChoice(std::move(choice), std::move(source), range, std::move(dest), stop,
                [this, stop, progress = std::move(progress)](double fraction) {
                    progress(fraction);
                    writing = true;
                    std::unique_lock lock(mutex);
                    wake.wait_for(lock, stop, std::chrono::minutes(1), [] { return false; });
                });
        };
    }
};

// A quit while an export is under way: the export stops and its file is gone before the
// program exits; the recording it was made from stays as it was.
TEST(AppDelegate, QuittingDuringAnExportLeavesNoPartialFile)
{
    HeldExport held;
    MainWindow::Parts parts;
    parts.pages.playerSheet = PageFactories::playerSheetExportingWith(held.runner());
    DelegateHarness h(std::chrono::seconds(30), true, std::move(parts));
    const QDir folder(h.saveFolder.defaultFolder());
    const QString clip = test::makeSource(folder.filePath(u"clip.mp4"_s), {});
    ASSERT_FALSE(clip.isEmpty());
    const qint64 clipSize = QFileInfo(clip).size();
    h.delegate->didFinishLaunching(nullptr);
    h.model->setPlayerItem(PlayerItem::forFile(clip));
    QDialog* sheet = MainWindow::shared()->content()->playerSheet();
    ASSERT_NE(sheet, nullptr);
    QPointer<PlayerSheet> content = sheet->findChild<PlayerSheet*>();
    ASSERT_TRUE(content);
    ASSERT_TRUE(waitUntil([&] { return content->model().canExport(); }, 60000));

    const auto precise = std::find_if(exportChoices().begin(), exportChoices().end(),
        [](const ExportChoice& choice) { return choice.kind == ExportKind::PreciseTrim; });
    content->model().startExport(*precise);
    ASSERT_TRUE(waitUntil([&] { return held.writing.load(); }, 60000));
    const QStringList files = folder.entryList(QDir::Files);
    ASSERT_EQ(files.size(), 2) << files.join(u", "_s).toStdString();

    h.delegate->requestQuit();
    ASSERT_TRUE(waitUntil([&] { return h.exits == 1; }, 60000));
    EXPECT_EQ(folder.entryList(QDir::Files).join(u", "_s).toStdString(), "clip.mp4") << "when the exit is asked for";
    EXPECT_EQ(QFileInfo(clip).size(), clipSize);
    EXPECT_EQ(h.exitsAtOnce, 0);
}

} // namespace
} // namespace bastovin::shell
