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
// closes and when anything asks the program to quit. It is made before the model (so the
// model's quit path is the delegate's), is handed the model once that exists, and keeps no
// state beyond a pending quit.
//
// Quitting has exactly one path, requestQuit(): the Quit command, the tray's Quit, closing the
// window without a tray, a relaunch, SIGTERM/SIGINT/SIGHUP and the desktop session's end (its
// save request and the Quit event Qt turns its "die" into) all take it. A recording is finished
// before the process exits, and an export under way is stopped and its file removed.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    struct Environment {
        // Ends the event loop with this code.
        std::function<void(int)> exit;
        // Ends the process at once, unwinding nothing, for a recording whose finish does not
        // come: every fragment already written stays as it is.
        std::function<void(int)> exitAtOnce;
        // Whether the desktop shows tray items at all.
        std::function<bool()> systemTrayAvailable;
        // How long a quit waits for a recording that is being started to get there, and then
        // for its file to be finished.
        std::chrono::milliseconds transitionLimit = std::chrono::seconds(30);
        // How long a quit waits for the exports under way to stop and take their files away;
        // the files of those still going then are removed all the same.
        std::chrono::milliseconds exportLimit = std::chrono::seconds(5);
        // Runs once launching has finished (the update checker, when there is one).
        std::function<void()> startUpdates;

        static Environment standard();
    };

    explicit AppDelegate(Environment environment = Environment::standard(), QObject* parent = nullptr);

    // The program's model, once it is built; until then (and once it is gone) the delegate
    // acts as for a program without one.
    void setModel(AppModel& model);

    // Launching has finished: listen to clicks on the program's notifications, start the
    // update checker, show the main window.
    void didFinishLaunching(NotificationCenter* notifications);
    // A later launch, or the desktop's launcher, asked for the program: the main window comes
    // to the front.
    void activate();
    // A click on a saved-recording notification: the player for that file, in the main window.
    void openRecording(const QString& path);

    // Closing the main window only hides it, unless there is no tray item to reach the program
    // by afterwards (turned off, or the desktop has no tray): then the program quits, except
    // while a recording is under way, which goes on (the hot keys, the quick-record bar and a
    // later launch still reach the program).
    bool quitsWhenMainWindowCloses() const;
    void mainWindowClosed();

    // While recording or paused, the recording is stopped and its file finished first; while a
    // recording is being started or saved, the quit waits for the next state. Each wait lasts
    // at most transitionLimit; a recording that does not get there is left as written and the
    // process ends at once. Exports under way are stopped meanwhile and waited for (at most
    // exportLimit), so none leaves a partial file. Otherwise the program exits at once. A
    // second request while one waits ends the process at once (a stop that hangs can be
    // escaped, and then an export that has not ended yet may leave its file); once the exit
    // has been asked for, requests do nothing.
    void requestQuit();
    bool isQuitPending() const { return quitPending_; }

    // The desktop session is ending: Qt's Quit event (the session manager's "die") and the
    // session manager's request to save data. Takes the quit path, but a repeat while the quit
    // waits is the session going through its steps and leaves the finish alone. A save request
    // while no recording is under way does nothing (the session's end comes as a Quit event).
    void sessionQuitRequested();
    void sessionSaveRequested();

    // A termination signal (SIGTERM, SIGINT, SIGHUP) takes the quit path like any request.
    // Once the desktop session has begun the quit, a signal is that same end going on (desktops
    // send SIGTERM to the session's programs after asking them) and leaves the finish alone:
    // then only the user's own second request, or the time limit, leaves at once.
    void terminationSignalReceived(int signalNumber);

protected:
    // Installed on the application: its Quit event takes the quit path instead of ending the
    // event loop under a running recording.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> finishThenQuit(QPointer<AppModel> model);
    void exit(bool atOnce);

    Environment environment_;
    QPointer<AppModel> model_;
    bool quitPending_ = false;
    // The pending quit was begun by the desktop session.
    bool sessionQuit_ = false;
    bool exiting_ = false;
};

} // namespace bastovin::shell
