#pragma once

#include "model/CropMemory.h"
#include "model/SaveFolder.h"
#include "platform/desktop/NotificationCenter.h"
#include "platform/desktop/PathBookmarks.h"
#include "platform/desktop/TerminationSignals.h"
#include "shell/AppDelegate.h"
#include "shell/MainWindow.h"

#include <QObject>
#include <functional>
#include <memory>

namespace bastovin {
class SettingsStore;
class SingleInstance;
} // namespace bastovin

namespace bastovin::shell {

class AppModel;
class TrayItem;
class UpdateManager;

// The running program: the settings and the save folder, the delegate, the one application
// model, the main window's parts and the quit signals, made in this order once the
// QApplication exists and this process is the one instance.
class BastovinApp : public QObject {
    Q_OBJECT
public:
    // `instance` tells when a later launch asks for the program; none when running on its own.
    BastovinApp(SettingsStore& settings, SingleInstance* instance, QObject* parent = nullptr);
    ~BastovinApp() override;

    AppModel& model() const { return *model_; }
    AppDelegate& delegate() { return delegate_; }
    NotificationCenter& notifications() { return notifications_; }

    // Once the event loop runs: the delegate's end of launching (the main window opens).
    void didFinishLaunching();

    // The process-wide look of the program: its name, version, desktop file and icon.
    static void describeApplication();

    // The program from the QApplication on: one instance per session (a later launch hands
    // over to the running one and returns 0 here), the program, the end of launching, the
    // event loop. `started` runs once the program is built (test drivers use it).
    static int exec(const std::function<void(BastovinApp&)>& started = {});

private:
    // The main window, built (not shown) when it has not been yet.
    MainWindow& mainWindow();
    void showMainWindow();
    // The update checker, made once launching has finished.
    void startUpdates();

    SettingsStore& settings_;
    PathBookmarks bookmarks_;
    SaveFolder saveFolder_;
    CropMemory crops_;
    NotificationCenter notifications_;
    AppDelegate delegate_;
    // The one area selector of the program, for every screen that lets the user draw an area.
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<UpdateManager> updates_;
    std::unique_ptr<TrayItem> tray_;
    MainWindow::Parts windowParts_;
    TerminationSignals signals_;
};

} // namespace bastovin::shell
