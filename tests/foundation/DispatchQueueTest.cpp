// Serial queues under contention, and the main queue drained by the run loop.

#include "foundation/DispatchQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using foundation::DispatchQueue;
using foundation::QualityOfService;

namespace {

// Eight threads each make 1000 synchronous calls, so counter must reach 8000. counter is a plain
// int, so a lost update would show up as a smaller total if blocks ever overlapped.
TEST(DispatchQueue, PrivateSerialQueueRunsOneBlockAtATime) {
    auto queue = DispatchQueue::makeSerial("test", QualityOfService::UserInteractive);
    EXPECT_EQ(queue->qualityOfService(), QualityOfService::UserInteractive);
    EXPECT_FALSE(queue->isMain());
    std::atomic<int> inside{0};
    int counter = 0;  // guarded only by the queue
    bool overlapped = false;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                auto caller = std::this_thread::get_id();
                queue->sync([&] {
                    // inside is above zero only while some block is running, so a nonzero value
                    // before the increment means two blocks overlapped.
                    if (inside.fetch_add(1) != 0) overlapped = true;
                    // A synchronous block runs on the calling thread.
                    if (std::this_thread::get_id() != caller) overlapped = true;
                    ++counter;
                    inside.fetch_sub(1);
                });
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 8000);
    EXPECT_FALSE(overlapped);
}

// Fifty blocks go to a private serial queue, and only the last one posts a block to the main
// queue.
TEST(DispatchQueue, AsyncBlocksRunInOrderAndTheMainQueueWaitsForThem) {
    auto queue = DispatchQueue::makeSerial("order", QualityOfService::UserInteractive);
    std::vector<int> order;  // appended on the worker, read after runUntilIdle
    std::vector<int> onMain;
    for (int i = 0; i < 50; ++i) {
        // i is captured by value, so each block appends its own index even though the loop has
        // moved on.
        queue->async([&, i] {
            order.push_back(i);
            if (i == 49) DispatchQueue::main().async([&] { onMain.push_back(DispatchQueue::isMainThread()); });
        });
    }
    // The one main block exists only after the worker reaches block 49, so runUntilIdle returning
    // 1 shows that it waited for the worker's queued work instead of returning at once on an empty
    // main queue.
    int ran = DispatchQueue::main().runUntilIdle();
    EXPECT_EQ(ran, 1);
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
    // isMainThread converted to int: 1 means the posted block ran on the main thread.
    EXPECT_EQ(onMain, (std::vector<int>{1}));
}

TEST(DispatchQueue, MainQueueSyncFromAnotherThreadWaitsForTheMainThread) {
    std::atomic<bool> ran{false};
    auto worker = DispatchQueue::makeSerial("worker", QualityOfService::Default);
    // The worker blocks inside main().sync until this thread drains the main queue. runUntilIdle
    // must therefore wait for the worker's outstanding work, or the block would never run.
    worker->async([&] { DispatchQueue::main().sync([&] { ran = DispatchQueue::isMainThread(); }); });
    DispatchQueue::main().runUntilIdle();
    EXPECT_TRUE(ran);
}

}  // namespace
