// The main window: each page of the sidebar (the Settings page by its sections), the status
// pill while a recording runs, the tray item's panel and the quick-record bar.

#include "Scene.h"
#include "SceneArt.h"
#include "common/WorkflowFakes.h"
#include "model/CropMemory.h"
#include "model/SaveFolder.h"
#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"
#include "platform/desktop/PathBookmarks.h"
#include "shell/AppModel.h"
#include "shell/BastovinApp.h"
#include "shell/DesktopUrlOpener.h"
#include "shell/FeedUpdater.h"
#include "shell/MainWindow.h"
#include "shell/QuickRecordController.h"
#include "shell/QuickRecordView.h"
#include "shell/TrayPanel.h"
#include "shell/UpdateManager.h"
#include "workflow/EngineAdapters.h"
#include "workflow/PermissionService.h"
#include "workflow/RecorderSeams.h"
#include "workflow/RecorderViewModel.h"
#include "workflow/RecorderWindows.h"

#include <QDir>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>


using namespace bastovin;
using bastovin::screenshots::Scene;
using bastovin::screenshots::SceneRegistration;

namespace {

// Grabs nothing: the gallery leaves the desktop's keys alone.
class NoGrabs : public x11::HotKeyGrabber {
public:
    std::optional<GrabId> grab(const x11::KeyCombination&) override { return next_++; }
    void ungrab(GrabId) override { }

private:
    GrabId next_ = 1;
};

// One model for the whole gallery, over settings and a save folder of its own, with three
// recordings to count.
struct Gallery {
    QTemporaryDir folder;
    SettingsStore settings { folder.filePath(QStringLiteral("settings.json")) };
    PathBookmarks bookmarks;
    SaveFolder saveFolder { settings, bookmarks, folder.filePath(QStringLiteral("Bastovin")), folder.path() };
    CropMemory crops { settings };
    std::unique_ptr<shell::AppModel> model;
    std::unique_ptr<shell::UpdateManager> updates;

    Gallery()
    {
        shell::BastovinApp::describeApplication();
        QDir().mkpath(saveFolder.defaultFolder());
        for (const char* name : { "Recording 2025-03-05 14.07.09.mp4", "Recording 2025-03-06 09.12.44.mp4",
                 "Recording 2025-03-07 17.30.02.mp4" }) {
            QFile file(QDir(saveFolder.defaultFolder()).filePath(QString::fromLatin1(name)));
            if (file.open(QIODevice::WriteOnly))
                file.write("x");
        }
        shell::AppModel::Services services;
        services.settings = &settings;
        services.saveFolder = &saveFolder;
        services.crops = &crops;
        services.areaSelection = setup::AreaSelectorServices::forDesktop(crops, std::make_shared<EngineWindowSource>());
        services.grabber = std::make_unique<NoGrabs>();
        services.makePermissions = [] { return PermissionService::forDesktop(std::make_shared<shell::DesktopUrlOpener>()); };
        services.recorderSeams = [this] { return RecorderSeams::forDesktop(settings, crops, saveFolder); };
        model = std::make_unique<shell::AppModel>(std::move(services));

        // A checker with a feed that is never fetched: the gallery asks for no check.
        shell::UpdateManager::Environment environment;
        environment.makeUpdater = [this](shell::UpdaterDelegate& delegate) {
            return std::make_unique<shell::FeedUpdater>(settings, delegate, QStringLiteral("0.1.0"));
        };
        environment.version = shell::AppVersion { QStringLiteral("0.1.0"), QStringLiteral("42") };
        updates = std::make_unique<shell::UpdateManager>(
            shell::UpdateChannelPreference(settings, QStringLiteral("https://updates.example.org/bastovin")),
            std::move(environment));
        settings.set(keys::lastUpdateCheck, QDateTime(QDate(2026, 12, 14), QTime(9, 41)).toString(Qt::ISODateWithMs));
    }

    static Gallery& shared()
    {
        // Kept until the process ends: windows of every scene refer to it.
        static Gallery* gallery = new Gallery;
        return *gallery;
    }
};

QWidget* mainWindow(shell::SidebarItem page, RecorderState state = RecorderState::idle())
{
    Gallery& gallery = Gallery::shared();
    gallery.model->setSelection(page);
    // States only a recording reaches.
    RecorderViewModel& recorder = gallery.model->recorder();
    RecorderTestAccess::setElapsed(recorder, state.isRunning() ? 83.4 : 0);
    RecorderTestAccess::setFileSize(recorder, state.isRunning() ? 48'200'000 : 0);
    RecorderTestAccess::setState(recorder, state);
    return new shell::MainWindow(*gallery.model, {});
}

// The windows page lists the desktop's windows once it has first been painted; the picture shows
// the page once that listing has ended, not half-way through it.
void settleWindows(QWidget*)
{
    RecorderWindows& catalogue = Gallery::shared().model->recorder().catalogue();
    QSignalSpy loading(&catalogue, &RecorderWindows::isLoadingWindowsChanged);
    const auto ended = [&] {
        return std::any_of(loading.cbegin(), loading.cend(), [](const QList<QVariant>& change) { return !change.at(0).toBool(); });
    };
    if (!QTest::qWaitFor(ended, 10000))
        std::fprintf(stderr, "screenshots: the windows page's listing did not end\n");
}

const SceneRegistration windowsPage({ QStringLiteral("main-window-windows"), { 1240, 800 },
    [] { return mainWindow(shell::SidebarItem::windows); }, settleWindows });
const SceneRegistration recordingsPage({ QStringLiteral("main-window-recordings"), { 1240, 800 },
    [] { return mainWindow(shell::SidebarItem::recordings); } });
const SceneRegistration settingsPage({ QStringLiteral("main-window-settings"), { 1240, 800 },
    [] { return mainWindow(shell::SidebarItem::settings); } });
const SceneRegistration recording({ QStringLiteral("main-window-recording"), { 1240, 800 },
    [] { return mainWindow(shell::SidebarItem::windows, RecorderState::recording()); } });
const SceneRegistration paused({ QStringLiteral("main-window-paused"), { 1240, 800 },
    [] { return mainWindow(shell::SidebarItem::windows, RecorderState::paused()); } });

// The Settings page scrolled so that the section named `section` is at the top.
void scrollTo(QWidget* content, const char* section)
{
    auto* scroll = content->findChild<QScrollArea*>(QStringLiteral("settings.scroll"));
    auto* target = content->findChild<QWidget*>(QString::fromLatin1(section));
    if (!scroll || !target)
        return;
    scroll->verticalScrollBar()->setValue(target->mapTo(scroll->widget(), QPoint(0, 0)).y() - 16);
}

const SceneRegistration settingsShortcuts({ QStringLiteral("main-window-settings-shortcuts"), { 1240, 800 },
    [] { return mainWindow(shell::SidebarItem::settings); },
    [](QWidget* content) { scrollTo(content, "settings.shortcuts"); } });
const SceneRegistration settingsPermissions({ QStringLiteral("main-window-settings-permissions"), { 1240, 800 },
    [] { return mainWindow(shell::SidebarItem::settings); },
    [](QWidget* content) { scrollTo(content, "settings.permissions"); } });
const SceneRegistration settingsUpdates({ QStringLiteral("main-window-settings-updates"), { 1240, 800 },
    [] { return mainWindow(shell::SidebarItem::settings); },
    [](QWidget* content) { scrollTo(content, "settings.updates"); } });

// The recorder with a browser window chosen, in `state`.
void showRecorder(RecorderState state)
{
    Gallery& gallery = Gallery::shared();
    CaptureWindow window;
    window.id = 0x3a00007;
    window.title = QStringLiteral("Quarterly review \u2014 Slides");
    window.appName = QStringLiteral("Chromium");
    window.bundleID = QStringLiteral("chromium");
    RecorderTestAccess::choose(gallery.model->recorder(), window);
    RecorderTestAccess::show(gallery.model->recorder(), state, state.isRunning() ? 83.4 : 0,
        state.isRunning() ? 48'200'000 : 0);
}

QWidget* trayPanel(RecorderState state)
{
    showRecorder(state);
    return new shell::TrayPanel(*Gallery::shared().model, {});
}

const SceneRegistration trayIdle({ QStringLiteral("tray-panel-idle"), { 280, 176 },
    [] { return trayPanel(RecorderState::idle()); } });
const SceneRegistration trayRecording({ QStringLiteral("tray-panel-recording"), { 280, 176 },
    [] { return trayPanel(RecorderState::recording()); } });
const SceneRegistration trayPaused({ QStringLiteral("tray-panel-paused"), { 280, 176 },
    [] { return trayPanel(RecorderState::paused()); } });
const SceneRegistration trayCountdown({ QStringLiteral("tray-panel-countdown"), { 280, 176 },
    [] { return trayPanel(RecorderState::countdown(2)); } });

// The quick-record bar floating over the bottom of a window being recorded.
class QuickBarBackdrop : public QWidget {
public:
    explicit QuickBarBackdrop(QWidget* bar)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 10);
        layout->addStretch(1);
        layout->addWidget(bar, 0, Qt::AlignHCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QImage picture = screenshots::windowPicture(
            size(), QColor(0xe9, 0xea, 0xee), QColor(0xfb, 0xfb, 0xfd), QColor(0x4a, 0x7d, 0xf0), true);
        painter.drawImage(rect(), picture);
    }
};

QWidget* quickBar(RecorderState state)
{
    Gallery& gallery = Gallery::shared();
    gallery.settings.set(keys::audioMode, QStringLiteral("app"));
    // The gallery's bar is the scene's content, never a window of its own.
    gallery.settings.set(keys::floatingControls, false);
    showRecorder(state);
    // Kept for the gallery's life, as the bar's owner is in the program.
    static auto* controller = new shell::QuickRecordController(*gallery.model, {});
    return new QuickBarBackdrop(new shell::QuickRecordView(*controller));
}

const SceneRegistration quickIdle({ QStringLiteral("quick-bar-idle"), { 900, 220 },
    [] { return quickBar(RecorderState::idle()); } });
const SceneRegistration quickRecording({ QStringLiteral("quick-bar-recording"), { 900, 220 },
    [] { return quickBar(RecorderState::recording()); } });

} // namespace
