/*
 * Replaces the running program with a fresh copy in two separate calls: starting the successor,
 * which is awaited and reports success, and asking this copy to quit.
 */
#include "workflow/Relaunch.h"

#include "platform/desktop/SingleInstance.h"
#include "workflow/WorkflowLog.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace bastovin {

SuccessorRelauncher::SuccessorRelauncher(SingleInstance* instance, std::function<void()> requestQuit, QString program)
    : instance_(instance)
    , requestQuit_(std::move(requestQuit))
    , program_(std::move(program))
{
}

QCoro::Task<bool> SuccessorRelauncher::startNewInstance()
{
    // The guarded pointer also turns null when the instance is destroyed.
    if (!instance_) {
        qCWarning(workflowLog) << "no single instance to hand over from; not relaunching";
        co_return false;
    }
    // Below, mid(1) drops the program's own path from the arguments, since the path is passed
    // separately.
    const QString program = program_.isEmpty() ? QCoreApplication::applicationFilePath() : program_;
    co_return co_await instance_->startSuccessor(program, QCoreApplication::arguments().mid(1));
}

void SuccessorRelauncher::requestQuit()
{
    if (requestQuit_)
        requestQuit_();
    else if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

} // namespace bastovin
