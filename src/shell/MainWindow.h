#pragma once

#include "shell/MainMenu.h"
#include "shell/ShellPages.h"

#include <QMainWindow>
#include <QSize>
#include <QTimer>

class QAction;

namespace bastovin::shell {

class AppModel;
class ContentView;

// What the main window is built from.
struct MainWindowParts {
    PageFactories pages = PageFactories::standard();
    MainMenu::Actions commands;
};

// The program's one ordinary window: the menus, the sidebar toggle and the content. Built once,
// on the first show; closing it only hides it, and the next show brings the same window back
// with its page and its place. Its frame is kept in the settings (size and place when it was
// last moved or resized).
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize initialSize { 1240, 800 };
    static constexpr QSize smallestSize { 1040, 720 };

    using Parts = MainWindowParts;

    // Makes the window on the first call, for `model` with `parts`, then brings the program and
    // the window to the front. Later calls only bring it forward. Every part of the program
    // shows the main window through this.
    static MainWindow& show(AppModel& model, const Parts& parts = {});
    // Makes the window on the first call without showing it (launching builds and shows it on
    // passes of their own); later calls return it as it is.
    static MainWindow& make(AppModel& model, const Parts& parts = {});
    // The window once it exists.
    static MainWindow* shared();
    // Ends the window (at the end of the process, or of a test).
    static void releaseShared();

    MainWindow(AppModel& model, Parts parts, QWidget* parent = nullptr);
    ~MainWindow() override;

    ContentView* content() const { return content_; }
    MainMenu* mainMenu() const { return menu_; }
    QAction* toggleSidebarAction() const { return toggleSidebar_; }

    // Shows the window if it is hidden or minimized, raises it and asks for the keyboard.
    void bringToFront();

signals:
    // The user closed the window (it is hidden, not gone).
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A relaunch the user asked for did not happen: this instance keeps running.
    void showRelaunchFailure(const QString& title, const QString& message);
    void restoreFrame();
    void saveFrame();

    AppModel& model_;
    ContentView* content_;
    MainMenu* menu_;
    QAction* toggleSidebar_;
    QTimer saveTimer_;
};

} // namespace bastovin::shell
