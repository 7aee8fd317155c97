#pragma once

#include <QMetaObject>
#include <QObject>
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

} // namespace bastovin
