#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <qcoro/qcorofuture.h>

namespace bastovin {

// The pool for the program's blocking work that has no pool of its own: device starts and
// stops, window lists, file reads. Not Qt's shared pool: Qt's painter hands parts of a large
// fill to that one and waits for them on the main thread, so a paint would wait behind a
// sound server that does not answer. Its work is waited for as the application object goes,
// as Qt's own pool's is.
QThreadPool* blockingPool();

// Runs blocking work on a thread pool (blockingPool() unless given); the future carries what it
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
    return runDetached(blockingPool(), std::move(work));
}

} // namespace bastovin
