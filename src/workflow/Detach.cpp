#include "workflow/Detach.h"

#include "workflow/WorkflowLog.h"

#include <exception>

namespace bastovin {

namespace {

QCoro::Task<> guarded(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        qCWarning(workflowLog) << "a detached task failed:" << e.what();
    } catch (...) {
        qCWarning(workflowLog) << "a detached task failed with an unknown exception";
    }
}

} // namespace

void detach(QCoro::Task<> task)
{
    // Dropping the wrapper's handle leaves its coroutine running; its frame goes when it ends.
    guarded(std::move(task));
}

} // namespace bastovin
