#include "platform/DetachedWork.h"

#include "platform/NamedThreadPool.h"

#include <QCoreApplication>
#include <QThread>

namespace bastovin {

QThreadPool* blockingPool()
{
    static NamedThreadPool pool(QStringLiteral("blocking-work"), QThread::idealThreadCount());
    // Work that ends after the application object would report to a program that is gone.
    static const bool waitedForAtExit = [] {
        qAddPostRoutine([] { pool.waitForDone(); });
        return true;
    }();
    Q_UNUSED(waitedForAtExit);
    return &pool;
}

} // namespace bastovin
