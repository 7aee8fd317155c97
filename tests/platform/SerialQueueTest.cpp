#include "platform/SerialQueue.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using bastovin::SerialQueue;

TEST(SerialQueue, RunsJobsInOrderAndDrainsOnDestruction)
{
    std::vector<int> seen;
    {
        SerialQueue queue("test-queue");
        for (int i = 0; i < 1000; ++i)
            queue.post([&seen, i] { seen.push_back(i); });
    }
    ASSERT_EQ(seen.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(seen[i], i);
}

TEST(SerialQueue, SyncWaitsAndRunsInlineOnItsOwnThread)
{
    SerialQueue queue("test-queue");
    int value = 0;
    queue.post([&] { value = 1; });
    queue.sync([&] { value += 1; });
    EXPECT_EQ(value, 2);

    bool inner = false;
    queue.sync([&] {
        EXPECT_TRUE(queue.isCurrent());
        queue.sync([&] { inner = true; }); // would wait forever if it queued
    });
    EXPECT_TRUE(inner);
    EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialQueue, MayBeDestroyedByOneOfItsOwnJobs)
{
    auto queue = std::make_shared<SerialQueue>("test-queue");
    std::atomic<bool> after { false };
    std::promise<void> done;
    queue->post([holder = queue]() mutable { holder.reset(); });
    queue->post([&] {
        after = true;
        done.set_value();
    });
    queue.reset(); // the first job now holds the last reference
    done.get_future().wait();
    EXPECT_TRUE(after);
}

// A job that throws would end the process if the exception left the queue's thread: the owner
// hears of it, on the queue, and the jobs behind it still run. A job run through sync throws to
// the one who waits for it.
TEST(SerialQueue, AThrowingJobIsReportedToTheOwnerAndTheQueueRunsOn)
{
    std::vector<std::string> failures;
    bool reportedOnTheQueue = true;
    std::vector<int> seen;
    {
        SerialQueue* self = nullptr;
        SerialQueue queue("test-queue", [&](std::exception_ptr error) {
            reportedOnTheQueue = reportedOnTheQueue && self->isCurrent();
            try {
                std::rethrow_exception(error);
            } catch (const std::runtime_error& e) {
                failures.push_back(e.what());
            } catch (...) {
                failures.push_back("something else");
            }
        });
        self = &queue;
        queue.post([&] { seen.push_back(1); });
        queue.post([] { throw std::runtime_error("no room"); });
        queue.post([&] { seen.push_back(2); });
        queue.post([] { throw 42; });
        queue.post([&] { seen.push_back(3); });

        EXPECT_THROW(queue.sync([] { throw std::logic_error("for the caller"); }), std::logic_error);
        queue.sync([&] { // on the queue's own thread too
            EXPECT_THROW(queue.sync([] { throw std::logic_error("inline"); }), std::logic_error);
        });
        int after = 0;
        queue.sync([&] { after = 1; });
        EXPECT_EQ(after, 1) << "sync works after a job threw";
    }
    EXPECT_EQ(seen, (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ(failures, (std::vector<std::string> { "no room", "something else" }));
    EXPECT_TRUE(reportedOnTheQueue);

    // Without anyone to tell, the failure is only logged.
    std::atomic<bool> ran { false };
    {
        SerialQueue queue("test-queue");
        queue.post([] { throw std::runtime_error("nobody listens"); });
        queue.post([&] { ran = true; });
    }
    EXPECT_TRUE(ran);
}

// Samples wait on a busy queue only up to its owner's limit: the one that would pass it is
// refused and tells the owner, once, on the thread that posted it. One sample always fits when
// none waits, and what has run makes room again; a closed queue takes none.
TEST(SerialQueue, SamplesWaitUpToTheLimitAndTheFirstRefusedIsTold)
{
    auto queue = std::make_unique<SerialQueue>("test-queue");
    const bastovin::DeliveryQueue delivery = *queue;
    int overruns = 0;
    bool toldOnThePoster = true;
    const auto poster = std::this_thread::get_id();
    queue->limitSamples(25, [&] {
        ++overruns;
        toldOnThePoster = toldOnThePoster && std::this_thread::get_id() == poster;
    });
    std::promise<void> release;
    queue->post([held = release.get_future().share()] { held.wait(); });
    std::vector<bool> taken;
    for (int i = 0; i < 4; ++i)
        taken.push_back(delivery.postSample([] {}, 10));
    EXPECT_EQ(taken, (std::vector<bool> { true, true, false, false }));
    EXPECT_EQ(queue->sampleBytesWaiting(), 20u);
    EXPECT_TRUE(delivery.post([] {})) << "other jobs are not bounded";
    release.set_value();
    queue->sync([] {});
    EXPECT_EQ(queue->sampleBytesWaiting(), 0u);
    EXPECT_TRUE(delivery.postSample([] {}, 100)) << "a large sample when none waits";
    queue->sync([] {});
    EXPECT_EQ(overruns, 1);
    EXPECT_TRUE(toldOnThePoster);
    queue.reset();
    EXPECT_FALSE(delivery.postSample([] {}, 1));
}
