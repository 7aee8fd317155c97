#pragma once

#include "model/SaveFolder.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <chrono>
#include <optional>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>
#include <utility>

namespace bastovin {

// The threads that reach into the save folder and the files in it: resolving it, its volume's
// figures, a recording's size, the listing, moving to the trash, opening a recording. A network
// folder that stops answering parks the thread that asked for as long as it does, so these calls
// never run on the main thread, nor take the threads that list windows or start recordings. The
// exit waits for them only a short while: a call that never comes back must not hold it.
QThreadPool* folderPool();

// The size of a file; none when it cannot be read. Waits on the file's folder: run it on the
// folder's threads.
std::optional<qint64> fileSizeAt(const QString& path);

// Runs `call` on the folder's threads. Build the call outside a coroutine's body: this compiler
// does not keep a lambda's captures safely when the lambda is made inside one.
template <typename Call> auto askFolder(Call call)
{
    return QtConcurrent::run(folderPool(), std::move(call));
}

// What `future` gives, or none when it has not come within `limit`: the wait is bounded, not the
// call, which goes on and whose answer is then dropped. What the call threw is thrown. Main
// thread (any thread with an event loop).
template <typename T>
QCoro::Task<std::optional<T>> answerWithin(QFuture<T> future, std::chrono::milliseconds limit = kFolderAnswerLimit)
{
    if (!future.isFinished()) {
        QFutureWatcher<T> watcher;
        watcher.setFuture(future);
        // Its end comes as a queued signal, so it cannot pass between this look and the wait.
        co_await qCoro(&watcher, &QFutureWatcherBase::finished, limit);
    }
    if (!future.isFinished())
        co_return std::nullopt;
    co_return future.result();
}

} // namespace bastovin
