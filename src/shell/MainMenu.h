#pragma once

#include "workflow/RecorderState.h"

#include <QObject>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;

namespace bastovin::shell {

class AppModel;

// The program's menus in the main window's menu bar: "Bastovin" (About, Check for Updates…,
// Quit) and "Recording" (the quick-record bar, start/stop, pause/resume). The recording
// commands work from any window of the program.
class MainMenu : public QObject {
    Q_OBJECT
public:
    struct Actions {
        // The one quit path.
        std::function<void()> quit;
        // The update checker's check on request; none until there is one (the command is then
        // shown disabled).
        std::function<void()> checkForUpdates;
    };

    MainMenu(QMenuBar& bar, AppModel& model, Actions actions);

    QMenu* appMenu() const { return appMenu_; }
    QMenu* recordingMenu() const { return recordingMenu_; }
    QAction* about() const { return about_; }
    QAction* checkForUpdates() const { return checkForUpdates_; }
    QAction* quit() const { return quit_; }
    QAction* quickRecordBar() const { return quickRecordBar_; }
    QAction* startStopRecording() const { return startStop_; }
    QAction* pauseResume() const { return pauseResume_; }

private:
    void render(RecorderState state);
    void renderHotKeys();
    void showAbout();

    AppModel& model_;
    Actions actions_;
    QMenu* appMenu_;
    QMenu* recordingMenu_;
    QAction* about_;
    QAction* checkForUpdates_;
    QAction* quit_;
    QAction* quickRecordBar_;
    QAction* startStop_;
    QAction* pauseResume_;
};

} // namespace bastovin::shell
