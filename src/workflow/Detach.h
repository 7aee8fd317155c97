#pragma once

#include <QMetaObject>
#include <QObject>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>
#include <utility>

namespace bastovin {

// Lets a task run to its end with nobody awaiting it. Whatever it throws is logged and stops
// there: a fire-and-forget step must never end the process.
void detach(QCoro::Task<> task);

namespace detail {
template <typename T> QCoro::Task<> withoutResult(QCoro::Task<T> task)
{
    co_await std::move(task);
}
} // namespace detail

// The same for a task whose result nobody needs.
template <typename T> void detach(QCoro::Task<T> task)
{
    detach(detail::withoutResult(std::move(task)));
}

// Runs `work` on `context`'s thread once the current event has been handled, so the caller
// returns first and posts keep their order. Dropped when `context` is gone by then, which is
// how engine callbacks hold the model weakly. `work` must capture by value.
template <typename Work> void post(QObject* context, Work work)
{
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

namespace detail {
void queueForLaterPass(QObject* context, std::function<void()> work);
} // namespace detail

// Runs `work` on the main thread on a later event-loop pass of its own, after the timers that
// fell due meanwhile; dropped when `context` is gone by then. Qt runs a timer that has just fired
// again only once no posted event waits, so steps that post each other run back to back ahead of
// every timer (animations, timeouts). Work queued this way runs one piece per pass, in the order
// queued, each taking its turn among the timers: for long work (building pages) split into steps.
template <typename Work> void postAfterTimers(QObject* context, Work work)
{
    auto shared = std::make_shared<Work>(std::move(work));
    detail::queueForLaterPass(context, [shared] { (*shared)(); });
}

} // namespace bastovin
