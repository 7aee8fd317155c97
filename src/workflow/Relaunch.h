#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

namespace bastovin {

class SingleInstance;

// Starting this program anew and quitting this copy, for a permission that only a fresh start
// picks up.
class IRelauncher {
public:
    virtual ~IRelauncher() = default;
    // Starts a new instance that takes over once this one has gone; true once it runs and
    // waits for that. False when it could not be started or died before it got that far.
    virtual QCoro::Task<bool> startNewInstance() = 0;
    // Asks this instance to quit by the way every quit takes, so a recording is finished first.
    virtual void requestQuit() = 0;
};

// Starts the program's own executable with this instance's arguments as the successor of the
// one instance of the session. The shell hands in its quit path; without one the event loop is
// told to end. Without an instance (a program running on its own) nothing is started.
class SuccessorRelauncher final : public IRelauncher {
public:
    explicit SuccessorRelauncher(
        SingleInstance* instance, std::function<void()> requestQuit = {}, QString program = {});

    QCoro::Task<bool> startNewInstance() override;
    void requestQuit() override;

private:
    QPointer<SingleInstance> instance_;
    std::function<void()> requestQuit_;
    QString program_;
};

} // namespace bastovin
