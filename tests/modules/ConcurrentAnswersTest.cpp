// Answers through handlers that arrive from many threads at once: each fan-out calls the system's
// handler exactly once, after the last answer, with everything the answers brought. This file also
// builds into a ThreadSanitizer executable.

#include "ScriptedSubscriber.h"

#include "modules/SubscriberDispatcher.h"
#include "modules/SubscriberRegistry.h"

#include "objc/Send.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using modules::SubscriberDispatcher;
using modules::SubscriberRegistry;
using objc::Ref;
using uikit::UIBackgroundFetchResult;

namespace {

// Sixteen subscribers take part in every fan-out, so each system handler waits on sixteen answers,
// and the third test releases 8 × 16 = 128 answering threads together.
constexpr int kSubscribers = 16;
constexpr int kRounds = 20;

// Runs each task on its own thread, all released at once.
void runTogether(std::vector<std::function<void()>> tasks) {
    // Every thread spins on this flag until all threads exist, so the tasks start as close
    // together as possible instead of finishing one by one while later threads are still being
    // created.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (auto& task : tasks) {
        // The task is moved into its thread; go is captured by reference, which holds because
        // every thread is joined before runTogether returns.
        threads.emplace_back([&go, task = std::move(task)] {
            while (!go.load()) std::this_thread::yield();
            task();
        });
    }
    go.store(true);
    // Joining before return keeps go and anything the tasks captured by reference alive, and means
    // that every answer has been given once runTogether comes back.
    for (auto& thread : threads) thread.join();
}

class ConcurrentAnswers : public testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < kSubscribers; ++i) {
            // Each subscriber is scripted for both the remote-notification and the continuation
            // event, with no event log.
            auto s = ScriptedSubscriber::make("s" + std::to_string(i),
                                              {&sel::application_didReceiveRemoteNotification_fetchCompletionHandler,
                                               &sel::application_continueUserActivity_restorationHandler},
                                              nullptr);
            registry->registerSubscriber(s);
            subscribers.push_back(s);
        }
        // The dispatcher is built after all sixteen are registered.
        dispatcher = objc::make<SubscriberDispatcher>(registry);
    }

    std::shared_ptr<SubscriberRegistry> registry = std::make_shared<SubscriberRegistry>();
    std::vector<Ref<ScriptedSubscriber>> subscribers;
    Ref<SubscriberDispatcher> dispatcher;
    Ref<uikit::UIApplication> app = objc::make<uikit::UIApplication>();
};

TEST_F(ConcurrentAnswers, DeliveryCompletesOnceWithTheCombinedResult) {
    for (int round = 0; round < kRounds; ++round) {
        std::atomic<int> calls{0};
        // The result starts at 99, which no answer in this test sends, so it changes only when the
        // system handler runs.
        std::atomic<UIBackgroundFetchResult> result{99};
        // The send leaves every subscriber holding its own fetchHandler for this round, and the
        // tasks below call those handlers.
        objc::send(dispatcher, sel::application_didReceiveRemoteNotification_fetchCompletionHandler, app, nullptr,
                   objc::makeBlock<void(UIBackgroundFetchResult)>([&](UIBackgroundFetchResult r) {
                       result.store(r);
                       ++calls;
                   }));
        std::vector<std::function<void()>> answers;
        for (int i = 0; i < kSubscribers; ++i) {
            // One subscriber reports failure, the rest no data (and, every other round, one new data).
            UIBackgroundFetchResult answer = i == 3 ? uikit::UIBackgroundFetchResultFailed
                                             : (round % 2 == 0 && i == 11) ? uikit::UIBackgroundFetchResultNewData
                                                                           : uikit::UIBackgroundFetchResultNoData;
            answers.push_back([handler = subscribers[i]->fetchHandler, answer] { (*handler)(answer); });
        }
        runTogether(std::move(answers));
        EXPECT_EQ(calls.load(), 1);
        // In even rounds s3 answers Failed and s11 NewData, and the combined result must be
        // NewData; in odd rounds only s3 differs from NoData, so the result must be Failed.
        EXPECT_EQ(result.load(), round % 2 == 0 ? uikit::UIBackgroundFetchResultNewData : uikit::UIBackgroundFetchResultFailed);
    }
}

TEST_F(ConcurrentAnswers, ContinuationGathersEveryObjectOnce) {
    for (int round = 0; round < kRounds; ++round) {
        std::atomic<int> calls{0};
        // Guarded by the mutex because the system handler runs on whichever thread gives the last
        // answer.
        std::vector<objc::id> gathered;
        std::mutex gatheredMutex;
        objc::send(dispatcher, sel::application_continueUserActivity_restorationHandler, app,
                   objc::make<foundation::NSUserActivity>("t", nullptr),
                   objc::makeBlock<void(Ref<foundation::NSArray>)>([&](Ref<foundation::NSArray> objects) {
                       std::lock_guard lock(gatheredMutex);
                       // Assignment, not append: a second call would be caught by the count rather
                       // than by a longer list.
                       gathered = objects->items();
                       ++calls;
                   }));
        std::vector<objc::id> given;
        std::vector<std::function<void()>> answers;
        for (int i = 0; i < kSubscribers; ++i) {
            auto a = objc::make<objc::NSObject>(), b = objc::make<objc::NSObject>();
            given.insert(given.end(), {a, b});
            // Subscribers 0, 4, 8 and 12 answer with a null list, and their two objects are taken
            // back out of given, leaving 24 objects from the other twelve.
            auto list = i % 4 == 0 ? nullptr : foundation::NSArray::withObjects({a, b});
            if (!list) given.resize(given.size() - 2);
            answers.push_back([handler = subscribers[i]->restorationHandler, list] { (*handler)(list); });
        }
        runTogether(std::move(answers));
        EXPECT_EQ(calls.load(), 1);
        std::lock_guard lock(gatheredMutex);
        // Equal sets prove the same objects arrived; the size check below also catches an object
        // gathered twice.
        EXPECT_EQ(std::set<objc::id>(gathered.begin(), gathered.end()), std::set<objc::id>(given.begin(), given.end()));
        EXPECT_EQ(gathered.size(), given.size());
        // Each answer's objects stay together, in the order given.
        for (std::size_t i = 0; i + 1 < gathered.size(); i += 2) {
            auto at = std::find(given.begin(), given.end(), gathered[i]);
            ASSERT_NE(at, given.end());
            // The object that follows gathered[i] in given must be gathered[i + 1], so each a
            // stays directly before its b.
            EXPECT_EQ(*(at + 1), gathered[i + 1]);
        }
    }
}

TEST_F(ConcurrentAnswers, DeliveriesInFlightTogetherAreCountedApart) {
    constexpr int kDeliveries = 8;
    // One call counter and one result per delivery, indexed by d.
    std::vector<std::atomic<int>> calls(kDeliveries);
    std::vector<std::atomic<UIBackgroundFetchResult>> results(kDeliveries);
    // Each delivery's sixteen handlers are copied right after its send, keeping them apart from
    // those of the later sends.
    std::vector<std::vector<uikit::FetchCompletionHandler>> handlers(kDeliveries);
    for (int d = 0; d < kDeliveries; ++d) {
        objc::send(dispatcher, sel::application_didReceiveRemoteNotification_fetchCompletionHandler, app, nullptr,
                   objc::makeBlock<void(UIBackgroundFetchResult)>([&, d](UIBackgroundFetchResult r) {
                       results[d].store(r);
                       ++calls[d];
                   }));
        for (const auto& s : subscribers) handlers[d].push_back(s->fetchHandler);
    }
    std::vector<std::function<void()>> answers;
    for (int d = 0; d < kDeliveries; ++d) {
        for (const auto& handler : handlers[d]) {
            // Even deliveries get new data from everyone, odd ones a failure from everyone.
            answers.push_back([handler, d] { (*handler)(d % 2 == 0 ? uikit::UIBackgroundFetchResultNewData : uikit::UIBackgroundFetchResultFailed); });
        }
    }
    // All 128 answers, from all eight deliveries, are released together and interleave freely.
    runTogether(std::move(answers));
    for (int d = 0; d < kDeliveries; ++d) {
        // Streaming d names the delivery that failed.
        EXPECT_EQ(calls[d].load(), 1) << d;
        EXPECT_EQ(results[d].load(), d % 2 == 0 ? uikit::UIBackgroundFetchResultNewData : uikit::UIBackgroundFetchResultFailed);
    }
}

}  // namespace
