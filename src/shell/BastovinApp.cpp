#include "shell/BastovinApp.h"

#include "model/SettingsStore.h"
#include "platform/desktop/DesktopIdentity.h"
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

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QIcon>
#include <QImageReader>
#include <QSessionManager>
#include <QTimer>
#include <thread>

// The program's icon lives in a resource of this static library; naming its initialiser here
// makes the linker keep it.
static void initAppResources()
{
    Q_INIT_RESOURCE(app);
}

namespace bastovin::shell {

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

namespace {

// The first window needs the font list with the application font's fallbacks and the
// image-format plugins; both are safe to load off the main thread, so they load while the
// program claims its instance and builds its model instead of in the pass that first shows the
// window. (Whoever needs them first waits for the
// loader's lock, never for longer than loading them itself would take.)
class WarmUp {
public:
    WarmUp()
        : thread_([] {
            QImageReader::supportedImageFormats();
            QFontDatabase::families();
            // The application font's fallback families are looked up once, on its first use.
            QFontMetricsF(QFont()).leading();
        })
    {
    }
    ~WarmUp() { thread_.join(); }
    WarmUp(const WarmUp&) = delete;
    WarmUp& operator=(const WarmUp&) = delete;

private:
    std::thread thread_;
};

} // namespace

int BastovinApp::exec(const std::function<void(BastovinApp&)>& started)
{
    const WarmUp warmUp;
    // A relaunch waits until the instance it replaces has gone.
    SingleInstance instance;
    const std::optional<qint64> predecessor = SingleInstance::relaunchedFrom(QCoreApplication::arguments());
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
        settings_, saveFolder_, crops_, notifications_, [this] { delegate_.requestQuit(); }, instance);
    services.makeQuickRecord = [](AppModel& model) {
        return std::make_unique<QuickRecordController>(
            model, QuickRecordController::Environment::forDesktop(model.crops(), model.areaSelector()));
    };
    model_ = std::make_unique<AppModel>(std::move(services));
    delegate_.setModel(*model_);

    windowParts_.commands.quit = [this] { delegate_.requestQuit(); };
    // A build without an update feed shows "Check for Updates…" turned off.
    if (!UpdateChannelPreference::buildBase().isEmpty())
        windowParts_.commands.checkForUpdates = [this] {
            if (updates_)
                updates_->checkForUpdates();
        };
    model_->setMainWindowPresenter([this] { showMainWindow(); });

    if (instance)
        connect(instance, &SingleInstance::activateRequested, &delegate_, &AppDelegate::activate);
    connect(&signals_, &TerminationSignals::received, &delegate_, &AppDelegate::terminationSignalReceived);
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
    updates_ = std::make_unique<UpdateManager>(
        UpdateChannelPreference(settings_, UpdateChannelPreference::buildBase()), std::move(environment));
    // Made before the main window's first show (launching ends with it).
    windowParts_.pages = PageFactories::standard(updates_.get());
}

void BastovinApp::didFinishLaunching()
{
    // Launching ends over three passes, each taking its turn after the timers that fell due,
    // so that none holds the events for long: the tray item and the update checker; the main
    // window built; the window shown (made native, mapped, first painted).
    if (!tray_)
        tray_ = std::make_unique<TrayItem>(*model_, TrayPanel::Actions::forDesktop([this] { delegate_.requestQuit(); }));
    startUpdates();
    postAfterTimers(this, [this] {
        mainWindow();
        postAfterTimers(this, [this] {
            delegate_.didFinishLaunching(&notifications_);
        });
    });
}

MainWindow& BastovinApp::mainWindow()
{
    const bool first = !MainWindow::shared();
    MainWindow& window = MainWindow::make(*model_, windowParts_);
    if (first)
        connect(&window, &MainWindow::closed, &delegate_, &AppDelegate::mainWindowClosed);
    return window;
}

void BastovinApp::showMainWindow()
{
    mainWindow().bringToFront();
}

} // namespace bastovin::shell
