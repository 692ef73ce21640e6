// The host context: each context's own state, the current one, load-time wiring, and background work
// counted against the context it started in.

#include "FreshContext.h"

#include "foundation/HostContext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using foundation::DispatchQueue;
using foundation::HostContext;

namespace {

// Starts at 0, so a context that never touched its slot reads 0.
struct Counter {
    int value = 0;
};
struct Names {
    std::vector<std::string> list;
};

// Atomic and global, since the initializer runs for every context made anywhere in the process.
std::atomic<int> initialized{0};
void countInitialization(HostContext& context) {
    ++initialized;
    context.state<Names>().list.push_back("wired");
}

TEST(HostContext, EachContextHasItsOwnSlotsAndMainQueue) {
    // argc 2 and a null argv, so argc() can be checked without real arguments.
    HostContext first(2, nullptr);
    HostContext second;
    first.state<Counter>().value = 7;
    EXPECT_EQ(second.state<Counter>().value, 0);
    // state<T> gives the same object on every call within one context. Each type has its own slot,
    // and each context has its own slots.
    EXPECT_EQ(&first.state<Counter>(), &first.state<Counter>());
    // Two types, two slots.
    EXPECT_NE(static_cast<void*>(&first.state<Counter>()), static_cast<void*>(&first.state<Names>()));
    EXPECT_NE(&first.mainQueue(), &second.mainQueue());
    EXPECT_TRUE(first.mainQueue().isMain());
    EXPECT_EQ(first.argc(), 2);
}

// Scopes nest like a stack: leaving the inner one makes the outer fresh context current again, and
// leaving that restores whatever was current before.
TEST(HostContext, AScopeMakesItCurrentAndGivesThePreviousOneBack) {
    HostContext& outside = HostContext::current();
    {
        FreshContext context;
        EXPECT_EQ(&HostContext::current(), &*context);
        EXPECT_EQ(&DispatchQueue::main(), &context->mainQueue());
        {
            FreshContext inner;
            EXPECT_EQ(&HostContext::current(), &*inner);
        }
        EXPECT_EQ(&HostContext::current(), &*context);
    }
    EXPECT_EQ(&HostContext::current(), &outside);
}

TEST(HostContext, InitializersWireEveryContextMadeAfterThem) {
    HostContext::addInitializer(&countInitialization);
    // Read after addInitializer, so the check below counts exactly the one run for this new
    // context.
    int before = initialized;
    HostContext context;
    EXPECT_EQ(initialized, before + 1);
    EXPECT_EQ(context.state<Names>().list, std::vector<std::string>{"wired"});
}

// The block sleeps 50 ms, so a runUntilIdle that did not wait for background work would see done
// still false.
TEST(HostContext, BackgroundWorkCountsAgainstTheContextItStartedIn) {
    // A queue made outside the context: its work still counts where it was queued.
    auto queue = DispatchQueue::makeSerial("worker", foundation::QualityOfService::Utility);
    FreshContext context;
    std::atomic<bool> done{false};
    queue->async([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        done = true;
    });
    context->mainQueue().runUntilIdle();
    EXPECT_TRUE(done);
}

TEST(HostContext, BlocksStillWaitingGoWithTheirContext) {
    auto held = std::make_shared<int>(1);
    std::weak_ptr<int> watch = held;
    bool ran = false;
    {
        FreshContext context;
        // main() here is the fresh context's queue. The block captures the only owner of held, so
        // watch expiring shows that the block was destroyed without running when the context went
        // away.
        DispatchQueue::main().async([held = std::move(held), &ran] { ran = true; });
    }
    EXPECT_FALSE(ran);
    EXPECT_TRUE(watch.expired());
    // This main() belongs to the outer context, which never held the block, so it still does not
    // run.
    DispatchQueue::main().runUntilIdle();
    EXPECT_FALSE(ran);
}

}  // namespace
