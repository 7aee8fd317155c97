#include "workflow/Relaunch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QProcess>
#include <cerrno>
#include <csignal>
#include <thread>

namespace bastovin {

ProcessRelauncher::ProcessRelauncher(std::function<void()> requestQuit, QString program)
    : requestQuit_(std::move(requestQuit))
    , program_(std::move(program))
{
}

bool ProcessRelauncher::startNewInstance(QString& error)
{
    const QString program = program_.isEmpty() ? QCoreApplication::applicationFilePath() : program_;
    QProcess process;
    process.setProgram(program);
    process.setArguments(relaunch::argumentsFor(
        QCoreApplication::arguments().mid(1), QCoreApplication::applicationPid()));
    if (process.startDetached())
        return true;
    error = process.errorString();
    return false;
}

void ProcessRelauncher::requestQuit()
{
    if (requestQuit_)
        requestQuit_();
    else if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

namespace relaunch {

QStringList argumentsFor(const QStringList& current, qint64 pid)
{
    QStringList arguments;
    for (const QString& argument : current)
        if (!argument.startsWith(QLatin1String(afterOption)))
            arguments << argument;
    arguments << QLatin1String(afterOption) + QString::number(pid);
    return arguments;
}

std::optional<qint64> predecessor(const QStringList& arguments)
{
    std::optional<qint64> pid;
    for (const QString& argument : arguments) {
        if (!argument.startsWith(QLatin1String(afterOption)))
            continue;
        bool ok = false;
        const qint64 value = argument.mid(qsizetype(sizeof(afterOption) - 1)).toLongLong(&ok);
        pid = ok && value > 0 ? std::optional<qint64>(value) : std::nullopt;
    }
    return pid;
}

bool waitUntilGone(qint64 pid, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace relaunch

} // namespace bastovin
