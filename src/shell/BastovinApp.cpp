#include "shell/BastovinApp.h"

#include "model/SettingsStore.h"
#include "platform/desktop/DesktopIdentity.h"
#include "platform/desktop/ShowInFolder.h"
#include "platform/desktop/SingleInstance.h"
#include "setup/SelectorPanel.h"
#include "shell/AppModel.h"
#include "shell/QuickRecordController.h"
#include "shell/ShellLog.h"
#include "shell/FeedUpdater.h"
#include "shell/ShellTexts.h"
#include "shell/TrayItem.h"
#include "shell/UpdateManager.h"
#include "ui/Appearance.h"
#include "workflow/Detach.h"
#include "workflow/EngineAdapters.h"
#include "workflow/Relaunch.h"

#include <QApplication>
#include <QIcon>
#include <QSessionManager>
#include <QTimer>

// The program's icon lives in a resource of this static library; naming its initialiser here
// makes the linker keep it.
static void initAppResources()
{
    Q_INIT_RESOURCE(app);
}

namespace bastovin::shell {

namespace {

QCoro::Task<> revealInFolder(QString path)
{
    co_await showInFolder(path);
}

} // namespace

void BastovinApp::describeApplication()
{
    initAppResources();
    QApplication::setApplicationName(texts::appName);
    QApplication::setOrganizationName(texts::appName);
    QApplication::setApplicationVersion(QStringLiteral(BASTOVIN_VERSION));
    // The desktop finds our windows' and notifications' icon and name through this file.
    QGuiApplication::setDesktopFileName(identity::applicationId);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/bastovin/app/com.bastovin.app.svg")));
    // The main window's close decides by itself whether the program quits.
    QApplication::setQuitOnLastWindowClosed(false);
}

int BastovinApp::exec(const std::function<void(BastovinApp&)>& started)
{
    // A relaunch waits until the instance it replaces has gone.
    SingleInstance instance;
    const QStringList arguments = QCoreApplication::arguments();
    std::optional<qint64> predecessor = SingleInstance::relaunchedFrom(arguments);
    if (!predecessor)
        predecessor = relaunch::predecessor(arguments);
    if (QCoro::waitFor(instance.claim(predecessor)) == SingleInstance::Outcome::handedOver) {
        qCInfo(shellLog) << "Bastovin already runs; it was brought to the front";
        return 0;
    }

    ui::Appearance::install();
    BastovinApp bastovin(SettingsStore::shared(), &instance);
    if (started)
        started(bastovin);
    QTimer::singleShot(0, &bastovin, &BastovinApp::didFinishLaunching);
    return QApplication::exec();
}

BastovinApp::BastovinApp(SettingsStore& settings, SingleInstance* instance, QObject* parent)
    : QObject(parent)
    , settings_(settings)
    , saveFolder_(settings_, bookmarks_)
    , crops_(settings_)
    , delegate_([this] {
        AppDelegate::Environment environment = AppDelegate::Environment::standard();
        environment.startUpdates = [this] { startUpdates(); };
        return environment;
    }())
{
    // The delegate exists before the model, so the model's relaunch and every other quit go
    // through the delegate's one quit path.
    AppModel::Services services = AppModel::Services::forDesktop(
        settings_, saveFolder_, crops_, notifications_, [this] { delegate_.requestQuit(); });
    services.makeQuickRecord = [](AppModel& model) {
        return std::make_unique<QuickRecordController>(
            model, QuickRecordController::Environment::forDesktop(model.crops(), model.areaSelector()));
    };
    model_ = std::make_unique<AppModel>(std::move(services));

    windowParts_.commands.quit = [this] { delegate_.requestQuit(); };
    // A build without an update feed shows "Check for Updates…" turned off.
    if (!UpdateChannelPreference::buildBase().isEmpty())
        windowParts_.commands.checkForUpdates = [this] {
            if (updates_)
                updates_->checkForUpdates();
        };
    model_->setMainWindowPresenter([this] { showMainWindow(); });
    tray_ = std::make_unique<TrayItem>(*model_,
        TrayPanel::Actions {
            [this] { delegate_.requestQuit(); },
            [](const QString& path) { detach(revealInFolder(path)); },
        });

    if (instance)
        connect(instance, &SingleInstance::activateRequested, &delegate_, &AppDelegate::activate);
    connect(&signals_, &TerminationSignals::received, &delegate_, [this](int number) {
        qCInfo(shellLog) << "asked to quit by signal" << number;
        delegate_.requestQuit();
    });
    // The desktop session's end: Qt turns the session manager's "die" into a Quit event, which
    // would otherwise end the event loop under a running recording.
    QCoreApplication::instance()->installEventFilter(&delegate_);
#ifndef QT_NO_SESSIONMANAGER
    connect(qApp, &QGuiApplication::commitDataRequest, &delegate_,
        [this](QSessionManager&) { delegate_.sessionSaveRequested(); });
#endif
}

BastovinApp::~BastovinApp()
{
    tray_.reset();
    MainWindow::releaseShared();
    updates_.reset();
}

void BastovinApp::startUpdates()
{
    if (updates_)
        return;
    UpdateManager::Environment environment;
    const QString running = QApplication::applicationVersion();
    environment.makeUpdater = [this, running](UpdaterDelegate& delegate) {
        return std::make_unique<FeedUpdater>(settings_, delegate, running);
    };
    environment.recorder = [] { return AppModel::shared() ? &AppModel::shared()->recorder() : nullptr; };
    environment.requestQuit = [this] { delegate_.requestQuit(); };
    updates_ = std::make_unique<UpdateManager>(
        UpdateChannelPreference(settings_, UpdateChannelPreference::buildBase()), std::move(environment));
}

void BastovinApp::didFinishLaunching()
{
    delegate_.didFinishLaunching(&notifications_);
}

void BastovinApp::showMainWindow()
{
    const bool first = !MainWindow::shared();
    MainWindow& window = MainWindow::show(*model_, windowParts_);
    if (first)
        connect(&window, &MainWindow::closed, &delegate_, &AppDelegate::mainWindowClosed);
}

} // namespace bastovin::shell
