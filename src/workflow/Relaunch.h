#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

namespace bastovin {

// Starting this program anew and quitting this copy, for a permission that only a fresh start
// picks up.
class IRelauncher {
public:
    virtual ~IRelauncher() = default;
    // Starts a new instance that waits until this one has gone. False, with `error` set, when it
    // could not be started.
    virtual bool startNewInstance(QString& error) = 0;
    // Asks this instance to quit by the way every quit takes, so a recording is finished first.
    virtual void requestQuit() = 0;
};

// Starts the program's own executable with this instance's arguments. The shell hands in its
// quit path; without one the event loop is told to end.
class ProcessRelauncher final : public IRelauncher {
public:
    explicit ProcessRelauncher(std::function<void()> requestQuit = {}, QString program = {});

    bool startNewInstance(QString& error) override;
    void requestQuit() override;

private:
    std::function<void()> requestQuit_;
    QString program_;
};

// How a relaunched instance learns whom to wait for: "--after-pid=N" among its arguments. It
// must wait until that process has gone before it takes over as the single instance, or it
// would only hand its start to the instance that is quitting.
namespace relaunch {
inline constexpr char afterOption[] = "--after-pid=";

// The new instance's arguments (without the program): the current ones, minus an earlier wait,
// plus a wait for `pid`.
QStringList argumentsFor(const QStringList& current, qint64 pid);
// The instance to wait for, from the arguments (the program's own included or not).
std::optional<qint64> predecessor(const QStringList& arguments);
// Waits until process `pid` has exited, for at most `limit`; whether it has.
bool waitUntilGone(qint64 pid, std::chrono::milliseconds limit);
} // namespace relaunch

} // namespace bastovin
