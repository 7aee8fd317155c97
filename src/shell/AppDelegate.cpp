#include "shell/AppDelegate.h"

#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"
#include "platform/desktop/NotificationCenter.h"
#include "shell/AppModel.h"
#include "shell/RecordingFinish.h"
#include "shell/ShellLog.h"
#include "workflow/Detach.h"
#include "workflow/RecorderViewModel.h"

#include <QCoreApplication>
#include <QSystemTrayIcon>

namespace bastovin::shell {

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
    if (model)
        co_await finishRecording(&model->recorder(), environment_.transitionLimit);
    exit(0);
}

} // namespace bastovin::shell
