#include "shell/AppDelegate.h"

#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"
#include "platform/desktop/NotificationCenter.h"
#include "shell/AppModel.h"
#include "shell/ShellLog.h"
#include "workflow/Detach.h"
#include "workflow/RecorderViewModel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSystemTrayIcon>
#include <qcoro/qcorosignal.h>

namespace bastovin::shell {

using Kind = RecorderState::Kind;

AppDelegate::Environment AppDelegate::Environment::standard()
{
    Environment environment;
    environment.exit = [](int code) { QCoreApplication::exit(code); };
    environment.systemTrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    return environment;
}

AppDelegate::AppDelegate(Environment environment, QObject* parent)
    : QObject(parent)
    , environment_(std::move(environment))
{
}

void AppDelegate::didFinishLaunching(NotificationCenter* notifications)
{
    if (notifications)
        connect(notifications, &NotificationCenter::activated, this, &AppDelegate::openRecording);
    if (environment_.startUpdates)
        environment_.startUpdates();
    if (AppModel* model = AppModel::shared())
        model->showMainWindow();
}

void AppDelegate::activate()
{
    if (AppModel* model = AppModel::shared())
        model->showMainWindow();
}

void AppDelegate::openRecording(const QString& path)
{
    AppModel* model = AppModel::shared();
    if (!model || path.isEmpty())
        return;
    model->setPlayerItem(PlayerItem::forFile(path));
    model->showMainWindow();
}

bool AppDelegate::quitsWhenMainWindowCloses() const
{
    const AppModel* model = AppModel::shared();
    if (!model)
        return true;
    if (!model->settings().boolValue(bastovin::keys::showMenuBarItem))
        return true;
    return !(environment_.systemTrayAvailable && environment_.systemTrayAvailable());
}

void AppDelegate::mainWindowClosed()
{
    if (quitsWhenMainWindowCloses())
        requestQuit();
}

void AppDelegate::requestQuit()
{
    if (quitPending_)
        return;
    quitPending_ = true;
    AppModel* model = AppModel::shared();
    if (!model) {
        environment_.exit(0);
        return;
    }
    detach(finishThenQuit(model));
}

QCoro::Task<> AppDelegate::finishThenQuit(QPointer<AppModel> model)
{
    const std::function<void(int)> exit = environment_.exit;
    QDeadlineTimer deadline(environment_.transitionLimit);
    while (model) {
        RecorderViewModel* recorder = &model->recorder();
        const RecorderState state = recorder->state();
        if (state.isRunning()) {
            qCInfo(shellLog) << "finishing the recording before quitting";
            try {
                co_await recorder->stop();
            } catch (const std::exception& e) {
                qCWarning(shellLog) << "finishing the recording failed:" << e.what();
            }
            break;
        }
        if (!state.is(Kind::starting) && !state.is(Kind::stopping))
            break;
        // A file is being made or finished: quit once it is recording (then stop it) or idle.
        const std::chrono::milliseconds remaining(deadline.remainingTime());
        if (remaining.count() <= 0) {
            qCWarning(shellLog) << "the recorder did not settle in time; quitting anyway";
            break;
        }
        const auto next = co_await qCoro(recorder, &RecorderViewModel::stateChanged, remaining);
        if (!next) {
            qCWarning(shellLog) << "the recorder did not settle in time; quitting anyway";
            break;
        }
    }
    exit(0);
}

} // namespace bastovin::shell
