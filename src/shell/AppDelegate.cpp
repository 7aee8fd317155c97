/*
 * Turns launching, activation, window closing and the various quit requests into calls on the
 * model or into an orderly exit. The quits meet in requestQuit(), which raises quitPending_ and
 * starts finishThenQuit(), a coroutine that stops the exports, waits for the recording and then
 * the exports, and finally exits. The flags quitPending_, sessionQuit_ and exiting_ decide whether
 * a repeated request is ignored or cuts the wait short. The model is held weakly, so the methods
 * that use it look it up and check it first.
 */
#include "shell/AppDelegate.h"

#include "exports/ExportJobs.h"
#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"
#include "platform/desktop/NotificationCenter.h"
#include "shell/AppModel.h"
#include "shell/RecordingFinish.h"
#include "shell/ShellLog.h"
#include "workflow/Detach.h"
#include "workflow/RecorderViewModel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSystemTrayIcon>
#include <cstdio>
#include <unistd.h>

namespace bastovin::shell {

AppDelegate::Environment AppDelegate::Environment::standard()
{
    Environment environment;
    environment.exit = [](int code) { QCoreApplication::exit(code); };
    environment.exitAtOnce = [](int code) {
        // _exit() runs no destructors or exit handlers and flushes no stdio buffers, so buffered
        // output has to be written out first.
        std::fflush(nullptr);
        ::_exit(code);
    };
    environment.systemTrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    return environment;
}

AppDelegate::AppDelegate(Environment environment, QObject* parent)
    : QObject(parent)
    , environment_(std::move(environment))
{
}

void AppDelegate::setModel(AppModel& model)
{
    model_ = &model;
}

void AppDelegate::didFinishLaunching(NotificationCenter* notifications)
{
    if (notifications)
        connect(notifications, &NotificationCenter::activated, this, &AppDelegate::openRecording);
    if (environment_.startUpdates)
        environment_.startUpdates();
    if (AppModel* model = model_.data())
        model->showMainWindow();
}

void AppDelegate::activate()
{
    if (AppModel* model = model_.data())
        model->showMainWindow();
}

void AppDelegate::openRecording(const QString& path)
{
    AppModel* model = model_.data();
    if (!model || path.isEmpty())
        return;
    model->setPlayerItem(PlayerItem::forFile(path));
    model->showMainWindow();
}

bool AppDelegate::quitsWhenMainWindowCloses() const
{
    const AppModel* model = model_.data();
    if (!model)
        return true;
    if (!model->settings().boolValue(bastovin::keys::showMenuBarItem))
        return true;
    // A probe that was not set counts as no tray, and closing the window then quits.
    return !(environment_.systemTrayAvailable && environment_.systemTrayAvailable());
}

void AppDelegate::mainWindowClosed()
{
    if (!quitsWhenMainWindowCloses())
        return;
    const AppModel* model = model_.data();
    // Any state but idle keeps the program alive, so this also covers a recording that is still
    // being started or saved.
    if (model && !model->recorder().state().is(RecorderState::Kind::idle)) {
        qCInfo(shellLog) << "the main window was closed during a recording, which goes on";
        return;
    }
    requestQuit();
}

void AppDelegate::requestQuit()
{
    // Checked before quitPending_, which stays true after the exit was asked for; the other way
    // round, a late request would turn an ordinary exit into an immediate one.
    if (exiting_)
        return;
    if (quitPending_) {
        qCWarning(shellLog) << "asked again to quit while the recording is being finished: leaving now; what was "
                               "written so far stays";
        exit(true);
        return;
    }
    // Raised before the finish starts, so that a request arriving during it is seen as the second
    // one.
    quitPending_ = true;
    AppModel* model = model_.data();
    if (!model) {
        exit(false);
        return;
    }
    detach(finishThenQuit(model));
}

void AppDelegate::sessionQuitRequested()
{
    // A quit that is already pending keeps its origin: if the user began it, sessionQuit_ stays
    // false and a later termination signal counts as a second request, which leaves at once.
    if (quitPending_ || exiting_)
        return;
    qCInfo(shellLog) << "the desktop session is ending";
    sessionQuit_ = true;
    requestQuit();
}

void AppDelegate::terminationSignalReceived(int signalNumber)
{
    if (sessionQuit_ && quitPending_) {
        qCInfo(shellLog) << "signal" << signalNumber << "came during the session's own quit; the finish goes on";
        return;
    }
    qCInfo(shellLog) << "asked to quit by signal" << signalNumber;
    requestQuit();
}

void AppDelegate::sessionSaveRequested()
{
    const AppModel* model = model_.data();
    if (!model || model->recorder().state().is(RecorderState::Kind::idle))
        return;
    sessionQuitRequested();
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    // QCoreApplication::exit() ends the event loop without sending a Quit event, so the delegate's
    // own exit does not come back through here.
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        sessionQuitRequested();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void AppDelegate::exit(bool atOnce)
{
    exiting_ = true;
    // Without an exitAtOnce function, an immediate exit falls back to the ordinary one.
    if (atOnce && environment_.exitAtOnce)
        environment_.exitAtOnce(0);
    else
        environment_.exit(0);
}

// The delegate and the model may both be destroyed while this waits, so it holds them through weak
// pointers and copies the export limit before the first wait.
QCoro::Task<> AppDelegate::finishThenQuit(QPointer<AppModel> model)
{
    QPointer<AppDelegate> self(this);
    const std::chrono::milliseconds exportLimit = environment_.exportLimit;
    // The exports stop while the recording is finished; each removes its own file as it ends.
    QPointer<ExportJobs> exports = model ? &model->exports() : nullptr;
    if (exports)
        exports->stopAll();
    const bool settled = model ? co_await finishRecording(&model->recorder(), environment_.transitionLimit) : true;
    // The removal gets the full limit again, so with the default of 5 seconds the wait and the
    // removal are each given 5.
    if (exports && !co_await ExportJobs::waitForAll(exports, exportLimit)) {
        qCWarning(shellLog) << "exports were still under way at the quit; their files are removed";
        co_await ExportJobs::removeUnfinished(exports, exportLimit);
    }
    // A second request may have exited during the waits, in which case nothing is left to do. A
    // recording that did not settle in time takes the immediate exit.
    if (self && !exiting_)
        exit(!settled);
}

} // namespace bastovin::shell
