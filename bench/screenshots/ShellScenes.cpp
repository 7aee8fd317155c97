// The main window: each page of the sidebar, and the status pill while a recording runs.

#include "Scene.h"
#include "common/WorkflowFakes.h"
#include "model/CropMemory.h"
#include "model/SaveFolder.h"
#include "model/SettingsStore.h"
#include "platform/desktop/PathBookmarks.h"
#include "shell/AppModel.h"
#include "shell/BastovinApp.h"
#include "shell/MainWindow.h"
#include "workflow/PermissionService.h"
#include "workflow/RecorderSeams.h"
#include "workflow/RecorderViewModel.h"

#include <QDir>
#include <QTemporaryDir>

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
        services.grabber = std::make_unique<NoGrabs>();
        services.makePermissions = [] { return PermissionService::forDesktop(); };
        services.recorderSeams = [this] { return RecorderSeams::forDesktop(settings, crops, saveFolder); };
        model = std::make_unique<shell::AppModel>(std::move(services));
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
    RecorderViewModel& recorder = gallery.model->recorder();
    RecorderTestAccess::setProgress(recorder, state.isRunning() ? 83.4 : 0, state.isRunning() ? 48'200'000 : 0, 0);
    RecorderTestAccess::setState(recorder, state);
    return new shell::MainWindow(*gallery.model, {});
}

const SceneRegistration windowsPage({ QStringLiteral("main-window-windows"), { 1240, 800 },
    [] { return mainWindow(shell::SidebarItem::windows); } });
const SceneRegistration recordingsPage({ QStringLiteral("main-window-recordings"), { 1240, 800 },
    [] { return mainWindow(shell::SidebarItem::recordings); } });
const SceneRegistration settingsPage({ QStringLiteral("main-window-settings"), { 1240, 800 },
    [] { return mainWindow(shell::SidebarItem::settings); } });
const SceneRegistration recording({ QStringLiteral("main-window-recording"), { 1240, 800 },
    [] { return mainWindow(shell::SidebarItem::windows, RecorderState::recording()); } });
const SceneRegistration paused({ QStringLiteral("main-window-paused"), { 1240, 800 },
    [] { return mainWindow(shell::SidebarItem::windows, RecorderState::paused()); } });

} // namespace
