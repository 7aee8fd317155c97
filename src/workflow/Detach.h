#pragma once

#include <QMetaObject>
#include <QObject>
#include <qcoro/qcorotask.h>
#include <utility>

namespace bastovin {

// Lets a task run to its end with nobody awaiting it. Whatever it throws is logged and stops
// there: a fire-and-forget step must never end the process.
void detach(QCoro::Task<> task);

// Runs `work` on `context`'s thread once the current event has been handled, so the caller
// returns first and posts keep their order. Dropped when `context` is gone by then, which is
// how engine callbacks hold the model weakly. `work` must capture by value.
template <typename Work> void post(QObject* context, Work work)
{
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

} // namespace bastovin
