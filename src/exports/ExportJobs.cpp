/*
 * Keeps a map of running exports, each entry owned by a move-only Job handle whose end erases it.
 * When the last entry goes, allEnded wakes waitForAll. At a quit the order is stopAll, waitForAll,
 * then removeUnfinished for whatever outlasted the limit.
 */
#include "exports/ExportJobs.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorosignal.h>
#include <vector>

namespace bastovin {

// The source's id becomes 0, so its destructor ends nothing.
ExportJobs::Job::Job(Job&& other) noexcept
    : jobs_(std::move(other.jobs_))
    , id_(std::exchange(other.id_, 0))
{
}

ExportJobs::Job& ExportJobs::Job::operator=(Job&& other) noexcept
{
    if (this != &other) {
        // The export this handle held so far ends first, or its entry would stay in the map.
        end();
        jobs_ = std::move(other.jobs_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void ExportJobs::Job::writes(const ExportFile& file)
{
    if (!jobs_)
        return;
    const auto running = jobs_->running_.find(id_);
    if (running != jobs_->running_.end())
        running->second.file = file;
}

void ExportJobs::Job::end()
{
    if (jobs_ && id_ != 0)
        jobs_->end(id_);
    jobs_.clear();
    id_ = 0;
}

ExportJobs::Job ExportJobs::begin(std::stop_source stop)
{
    // Copies of a stop_source share one state, so this stops the caller's export too.
    if (stopping_)
        stop.request_stop();
    const quint64 id = ++lastId_;
    running_.emplace(id, Running { std::move(stop), std::nullopt });
    Job job;
    job.jobs_ = this;
    job.id_ = id;
    return job;
}

void ExportJobs::end(quint64 id)
{
    if (running_.erase(id) != 0 && running_.empty())
        emit allEnded();
}

void ExportJobs::stopAll()
{
    stopping_ = true;
    for (auto& [id, job] : running_)
        job.stop.request_stop();
}

QCoro::Task<bool> ExportJobs::waitForAll(QPointer<ExportJobs> jobs, std::chrono::milliseconds limit)
{
    // With nothing running allEnded would not come, and the wait would last the whole limit.
    if (!jobs || jobs->running_.empty())
        co_return true;
    co_await qCoro(jobs.data(), &ExportJobs::allEnded, limit);
    co_return !jobs || jobs->running_.empty();
}

QCoro::Task<> ExportJobs::removeUnfinished(QPointer<ExportJobs> jobs, std::chrono::milliseconds limit)
{
    if (!jobs)
        co_return;
    std::vector<ExportFile> files;
    for (const auto& [id, job] : jobs->running_)
        if (job.file)
            files.push_back(*job.file);
    if (files.empty())
        co_return;
    // The job owns copies of the files, so it can go on after the limit has passed and the watcher
    // is gone.
    QFutureWatcher<void> watcher;
    watcher.setFuture(QtConcurrent::run([files = std::move(files)] {
        for (const ExportFile& file : files)
            file.remove();
    }));
    // Its end comes as a queued signal, so it cannot pass between this look and the wait.
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QFutureWatcher<void>::finished, limit);
}

} // namespace bastovin
