#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace bastovin {

// One thread running posted jobs in the order they were posted. The owner's destructor
// runs every job already posted, then joins the thread.
class SerialQueue {
public:
    // The name is the thread's name, cut to the 15 characters Linux allows.
    explicit SerialQueue(std::string name);
    ~SerialQueue();

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void post(std::function<void()> job);

    // Runs the job on the queue and waits for it. Called from the queue's own thread it
    // runs the job at once instead of waiting for itself.
    void sync(const std::function<void()>& job);

    bool isCurrent() const { return std::this_thread::get_id() == threadId_; }
    const std::string& name() const { return name_; }

private:
    // Held by the thread too, so the queue may be destroyed from one of its own jobs.
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> jobs;
        bool stopping = false;
    };
    static void run(const std::shared_ptr<State>& state);

    std::string name_;
    std::shared_ptr<State> state_;
    std::thread thread_;
    std::thread::id threadId_;
};

} // namespace bastovin
