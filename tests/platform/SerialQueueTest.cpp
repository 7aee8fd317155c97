#include "platform/SerialQueue.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <memory>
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
