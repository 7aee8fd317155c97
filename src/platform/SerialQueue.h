#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace bastovin {

class DeliveryQueue;

// One thread running posted jobs in the order they were posted. The owner's destructor
// runs every job already posted, then joins the thread; from then on the queue is closed and
// takes no more jobs.
//
// A posted job that throws ends there: what it threw goes to the owner's `onJobFailed`, on the
// queue's thread, and the queue runs on with the next job (without a receiver it is logged).
// A job run through `sync` throws to its caller instead.
class SerialQueue {
public:
    using JobFailure = std::function<void(std::exception_ptr)>;

    // The name is the thread's name, cut to the 15 characters Linux allows.
    explicit SerialQueue(std::string name, JobFailure onJobFailed = {});
    ~SerialQueue();

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // Queues the job; a closed queue drops it.
    void post(std::function<void()> job);

    // Runs the job on the queue and waits for it; what the job throws is thrown here. Called
    // from the queue's own thread it runs the job at once instead of waiting for itself; on a
    // closed queue it does nothing.
    void sync(const std::function<void()>& job);

    // Bounds the samples (see DeliveryQueue::postSample) that may wait at once to `bytes` of
    // them; the first one refused calls `onOverrun`, on the thread that posted it. Set once,
    // before anything posts samples.
    void limitSamples(std::size_t bytes, std::function<void()> onOverrun);

    bool isCurrent() const { return std::this_thread::get_id() == threadId_; }
    // Jobs posted and not yet begun: what waits behind a busy job.
    std::size_t waiting() const;
    // The bytes of the samples among them.
    std::size_t sampleBytesWaiting() const;
    const std::string& name() const { return name_; }

private:
    friend class DeliveryQueue;

    struct Job {
        std::function<void()> run;
        std::size_t sampleBytes = 0; // 0 for anything but a sample
    };
    // Held by the thread and by every DeliveryQueue too, so the queue may be destroyed from one
    // of its own jobs, and a source may post after it is gone.
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<Job> jobs;
        bool stopping = false;
        std::uint64_t refused = 0;
        JobFailure onJobFailed; // set once, before the thread starts
        std::string name;
        std::size_t sampleBytes = 0; // of the samples waiting
        std::size_t sampleLimit = SIZE_MAX;
        std::function<void()> onOverrun; // taken by the first sample refused
    };
    static void run(const std::shared_ptr<State>& state);
    static bool post(State& state, std::function<void()>&& job);
    static bool postSample(State& state, std::function<void()>&& job, std::size_t bytes);
    static void jobFailed(const State& state, std::exception_ptr error);

    std::string name_;
    std::shared_ptr<State> state_;
    std::thread thread_;
    std::thread::id threadId_;
};

// What a source (a window stream, a microphone, a camera) delivers its samples through: the
// queue it was started with, shared rather than pointed to. A source thread can outlive the
// recording it served for a moment (a cancel, a failed start), and its last posts then go
// nowhere instead of into a freed queue. Copies share the queue.
class DeliveryQueue {
public:
    // Posts nowhere.
    DeliveryQueue() = default;
    // Not explicit: a queue is passed where its delivery side is asked for.
    DeliveryQueue(SerialQueue& queue)
        : state_(queue.state_)
    {
    }

    // Queues the job; false, and the job dropped, once the queue has closed.
    bool post(std::function<void()> job) const;
    // Queues a job that carries a sample of `bytes` (sound, which comes whether or not the
    // queue keeps up); false, and the job dropped, once the queue has closed or while its
    // owner's limit of waiting samples would be passed (a queue held up by a stalled disk).
    bool postSample(std::function<void()> job, std::size_t bytes) const;
    bool isClosed() const;
    // Posts refused since the queue closed: what sources tried to deliver too late.
    std::uint64_t refusedPosts() const;

private:
    std::shared_ptr<SerialQueue::State> state_;
};

} // namespace bastovin
