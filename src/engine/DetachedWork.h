#pragma once

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <qcoro/qcorofuture.h>

namespace bastovin {

// Runs blocking work on the shared thread pool; the future carries what it threw, if anything.
// The device services start and stop their sessions this way, so a coroutine on the main thread
// can await the work without blocking. Build the work outside the coroutine body: this
// compiler does not keep a lambda's captures safely when the lambda is made inside one.
template <typename Work> QFuture<std::exception_ptr> runDetached(Work work)
{
    return QtConcurrent::run([work = std::move(work)] {
        try {
            work();
            return std::exception_ptr();
        } catch (...) {
            return std::current_exception();
        }
    });
}

} // namespace bastovin
