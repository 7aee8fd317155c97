#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <qcoro/qcorofuture.h>

namespace bastovin {

// Runs blocking work on a thread pool (the shared one unless given); the future carries what it
// threw, if anything.
// The device services start and stop their sessions this way, so a coroutine on the main thread
// can await the work without blocking. Build the work outside the coroutine body: this
// compiler does not keep a lambda's captures safely when the lambda is made inside one.
template <typename Work> QFuture<std::exception_ptr> runDetached(QThreadPool* pool, Work work)
{
    return QtConcurrent::run(pool, [work = std::move(work)] {
        try {
            work();
            return std::exception_ptr();
        } catch (...) {
            return std::current_exception();
        }
    });
}

template <typename Work> QFuture<std::exception_ptr> runDetached(Work work)
{
    return runDetached(QThreadPool::globalInstance(), std::move(work));
}

} // namespace bastovin
