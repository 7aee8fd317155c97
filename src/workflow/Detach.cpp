#include "workflow/Detach.h"

#include "workflow/WorkflowLog.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <deque>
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

// The queue of work for later passes: one piece each time its timer fires.
class LaterPasses : public QObject {
public:
    explicit LaterPasses(QObject* parent)
        : QObject(parent)
    {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        connect(&timer_, &QTimer::timeout, this, &LaterPasses::runOne);
    }

    void add(QObject* context, std::function<void()> work)
    {
        queue_.push_back({ context, std::move(work) });
        if (!timer_.isActive())
            timer_.start();
    }

private:
    struct Piece {
        QPointer<QObject> context;
        std::function<void()> work;
    };

    void runOne()
    {
        while (!queue_.empty()) {
            Piece piece = std::move(queue_.front());
            queue_.pop_front();
            if (!piece.context)
                continue;
            piece.work();
            break;
        }
        if (!queue_.empty() && !timer_.isActive())
            timer_.start();
    }

    std::deque<Piece> queue_;
    QTimer timer_;
};

} // namespace

namespace detail {

void queueForLaterPass(QObject* context, std::function<void()> work)
{
    // Made with the application and gone with it, so a test's next application starts afresh.
    static QPointer<LaterPasses> passes;
    if (!passes)
        passes = new LaterPasses(QCoreApplication::instance());
    passes->add(context, std::move(work));
}

} // namespace detail

void detach(QCoro::Task<> task)
{
    // Dropping the wrapper's handle leaves its coroutine running; its frame goes when it ends.
    guarded(std::move(task));
}

} // namespace bastovin
