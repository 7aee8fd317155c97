#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <qcoro/qcorotask.h>

namespace bastovin {
class NotificationCenter;
}

namespace bastovin::shell {

class AppModel;

// What happens when launching ends, when the program is asked for again, when the main window
// closes and when anything asks the program to quit. It reaches the model through
// AppModel::shared() and keeps no state beyond a pending quit.
//
// Quitting has exactly one path, requestQuit(): the Quit command, the tray's Quit, closing the
// window without a tray, a relaunch, and SIGTERM/SIGINT all take it. A recording is finished
// before the process exits.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    struct Environment {
        // Ends the event loop with this code.
        std::function<void(int)> exit;
        // Whether the desktop shows tray items at all.
        std::function<bool()> systemTrayAvailable;
        // How long a quit waits for a recording that is being started or saved to get there.
        std::chrono::milliseconds transitionLimit = std::chrono::seconds(30);
        // Runs once launching has finished (the update checker, when there is one).
        std::function<void()> startUpdates;

        static Environment standard();
    };

    explicit AppDelegate(Environment environment = Environment::standard(), QObject* parent = nullptr);

    // Launching has finished: listen to clicks on the program's notifications, start the
    // update checker, show the main window.
    void didFinishLaunching(NotificationCenter* notifications);
    // A later launch, or the desktop's launcher, asked for the program: the main window comes
    // to the front.
    void activate();
    // A click on a saved-recording notification: the player for that file, in the main window.
    void openRecording(const QString& path);

    // Closing the main window only hides it, unless there is no tray item to reach the program
    // by afterwards (turned off, or the desktop has no tray): then the program quits.
    bool quitsWhenMainWindowCloses() const;
    void mainWindowClosed();

    // While recording or paused, the recording is stopped and its file finished first; while a
    // recording is being started or saved, the quit waits for the next state (at most
    // transitionLimit); otherwise the program exits at once. A request while one is pending
    // does nothing.
    void requestQuit();
    bool isQuitPending() const { return quitPending_; }

private:
    QCoro::Task<> finishThenQuit(QPointer<AppModel> model);

    Environment environment_;
    bool quitPending_ = false;
};

} // namespace bastovin::shell
