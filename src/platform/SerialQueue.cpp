/*
 * Runs jobs one after another on a dedicated thread, fed through a deque that a mutex guards and a
 * condition variable announces. Owner, thread and delivery handles share one state object, so
 * posting stays valid after the owner is gone and is then refused. Samples take the same path as
 * other jobs but are also counted in bytes against a limit.
 */
#include "platform/SerialQueue.h"

#include <QLoggingCategory>
#include <future>
#include <pthread.h>
#include <utility>

namespace bastovin {

namespace {
Q_LOGGING_CATEGORY(lcQueue, "bastovin.queue")
}

SerialQueue::SerialQueue(std::string name, JobFailure onJobFailed)
    : name_(std::move(name))
    , state_(std::make_shared<State>())
{
    state_->onJobFailed = std::move(onJobFailed);
    state_->name = name_;
    // The thread holds the state and not `this`, since it outlives the object when detached. The
    // receiver and the name are set first because jobFailed reads them without the lock.
    thread_ = std::thread([state = state_] { run(state); });
    threadId_ = thread_.get_id();
    // Linux refuses a longer name outright, so it is cut here.
    pthread_setname_np(thread_.native_handle(), name_.substr(0, 15).c_str());
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(state_->mutex);
        // Set under the mutex, so the thread cannot miss it between testing its wait condition and
        // going to sleep.
        state_->stopping = true;
    }
    state_->wake.notify_one();
    if (isCurrent())
        thread_.detach(); // it finishes the jobs left and ends on its own
    else
        thread_.join();
}

bool SerialQueue::post(State& state, std::function<void()>&& job)
{
    {
        std::lock_guard lock(state.mutex);
        if (state.stopping) {
            ++state.refused;
            return false;
        }
        state.jobs.push_back({ std::move(job), 0 });
    }
    state.wake.notify_one();
    return true;
}

bool SerialQueue::postSample(State& state, std::function<void()>&& job, std::size_t bytes)
{
    std::function<void()> overrun;
    bool queued = false;
    {
        std::lock_guard lock(state.mutex);
        if (state.stopping) {
            ++state.refused;
            return false;
        }
        // One sample always fits when none waits, whatever its size.
        if (state.sampleBytes == 0 || state.sampleBytes + bytes <= state.sampleLimit) {
            state.jobs.push_back({ std::move(job), bytes });
            state.sampleBytes += bytes;
            queued = true;
        } else {
            // Taking the callback out under the lock makes it fire once, however many samples are
            // refused later. It is called after the lock is released, so it may use the queue
            // itself without deadlock.
            overrun = std::exchange(state.onOverrun, nullptr);
        }
    }
    if (queued)
        state.wake.notify_one();
    else if (overrun)
        overrun();
    return queued;
}

void SerialQueue::limitSamples(std::size_t bytes, std::function<void()> onOverrun)
{
    std::lock_guard lock(state_->mutex);
    state_->sampleLimit = bytes;
    state_->onOverrun = std::move(onOverrun);
}

void SerialQueue::post(std::function<void()> job)
{
    post(*state_, std::move(job));
}

void SerialQueue::sync(const std::function<void()>& job)
{
    if (isCurrent()) {
        job();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    // Capturing by reference is sound because the caller stays in get() until the job has ended. A
    // refused job would never fulfil the promise, hence the check before waiting.
    const bool queued = post(*state_, [&] {
        try {
            job();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    if (queued)
        finished.get();
}

std::size_t SerialQueue::waiting() const
{
    std::lock_guard lock(state_->mutex);
    return state_->jobs.size();
}

std::size_t SerialQueue::sampleBytesWaiting() const
{
    std::lock_guard lock(state_->mutex);
    return state_->sampleBytes;
}

void SerialQueue::run(const std::shared_ptr<State>& state)
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(state->mutex);
            state->wake.wait(lock, [&] { return state->stopping || !state->jobs.empty(); });
            // Empty here means stopping as well, so jobs already posted are run before the thread
            // ends.
            if (state->jobs.empty())
                return;
            job = std::move(state->jobs.front().run);
            // A sample stops counting when its job begins, not when it ends: with a limit of 100
            // and 60 waiting, 40 more fit and 41 do not.
            state->sampleBytes -= state->jobs.front().sampleBytes;
            state->jobs.pop_front();
        }
        // An exception leaving the thread would end the process.
        try {
            job();
        } catch (...) {
            jobFailed(*state, std::current_exception());
        }
    }
}

void SerialQueue::jobFailed(const State& state, std::exception_ptr error)
{
    QString what = QStringLiteral("an exception of unknown type");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = QString::fromUtf8(e.what());
    } catch (...) {
    }
    // Logged even when a receiver is set.
    qCWarning(lcQueue) << "a job of" << state.name.c_str() << "failed:" << what;
    if (!state.onJobFailed)
        return;
    try {
        state.onJobFailed(std::move(error));
    } catch (...) {
        qCWarning(lcQueue) << "the failure report of" << state.name.c_str() << "failed too";
    }
}

bool DeliveryQueue::post(std::function<void()> job) const
{
    return state_ && SerialQueue::post(*state_, std::move(job));
}

bool DeliveryQueue::postSample(std::function<void()> job, std::size_t bytes) const
{
    return state_ && SerialQueue::postSample(*state_, std::move(job), bytes);
}

bool DeliveryQueue::isClosed() const
{
    if (!state_)
        return true;
    std::lock_guard lock(state_->mutex);
    return state_->stopping;
}

// Counts refusals by a closed queue only; samples turned away by the byte limit are not included.
std::uint64_t DeliveryQueue::refusedPosts() const
{
    if (!state_)
        return 0;
    std::lock_guard lock(state_->mutex);
    return state_->refused;
}

} // namespace bastovin
