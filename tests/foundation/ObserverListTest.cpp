// The observer list: a pass works on a copy, calls outside the lock, and skips removed observers.

#include "foundation/ObserverList.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using Observer = std::function<void()>;
using List = foundation::ObserverList<Observer>;

// Adding or removing during a pass changes the next pass fully. Within the current pass, a removed
// observer that has not yet been called is skipped, and an added observer waits for the next pass.
TEST(ObserverList, ChangesDuringAPass) {
    // Each case: what the first observer does to the list while it is called, and who is called in
    // that pass and in the next one.
    struct Case {
        const char* name;
        std::function<void(List&, List::Id first, List::Id second, std::vector<std::string>& seen)> duringFirst;
        std::vector<std::string> firstPass;
        std::vector<std::string> nextPass;
    };
    const std::vector<Case> cases = {
        {"nothing", [](List&, List::Id, List::Id, std::vector<std::string>&) {}, {"first", "second"}, {"first", "second"}},
        {"removes a later observer", [](List& list, List::Id, List::Id second, std::vector<std::string>&) { list.remove(second); },
         {"first"}, {"first"}},
        {"removes itself", [](List& list, List::Id first, List::Id, std::vector<std::string>&) { list.remove(first); },
         {"first", "second"}, {"second"}},
        {"adds an observer",
         [](List& list, List::Id, List::Id, std::vector<std::string>& seen) {
             list.add([&seen] { seen.push_back("added"); });
         },
         {"first", "second"}, {"first", "second", "added"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        List list;
        std::vector<std::string> seen;
        List::Id first = 0;
        List::Id second = 0;
        bool changed = false;
        first = list.add([&] {
            seen.push_back("first");
            // std::exchange returns the old value, so the change runs only on the first call; in
            // the second pass "first" is only recorded.
            if (std::exchange(changed, true)) return;
            // first and second are read when the observer is called, after both ids have been
            // assigned.
            c.duringFirst(list, first, second, seen);
        });
        second = list.add([&] { seen.push_back("second"); });

        list.forEach([](const Observer& observer) { observer(); });
        EXPECT_EQ(seen, c.firstPass);
        seen.clear();
        list.forEach([](const Observer& observer) { observer(); });
        EXPECT_EQ(seen, c.nextPass);
    }
}

TEST(ObserverList, ASnapshotKeepsItsCountAndReportsRemovedObservers) {
    List list;
    int called = 0;
    List::Id gone = list.add([&] { ++called; });
    list.add([&] { ++called; });
    // The snapshot is taken before the removal, so it still holds two entries.
    List::Snapshot pass = list.snapshot();
    list.remove(gone);

    int removed = 0;
    EXPECT_EQ(pass.size(), 2u);
    // The second callback runs for each entry removed since the snapshot, in place of calling it:
    // one call and one removal here.
    pass.forEach([](const Observer& observer) { observer(); }, [&] { ++removed; });
    EXPECT_EQ(called, 1);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(list.size(), 1u);
}

// Ids are never 0 and are unique across separate lists. remove reports false for an id from
// another list and for an id already removed.
TEST(ObserverList, RemovalAnswersWhetherTheIdWasThereAndIdsDoNotRepeatAcrossLists) {
    List one;
    List other;
    List::Id a = one.add([] {});
    List::Id b = other.add([] {});
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_FALSE(other.remove(a));
    EXPECT_EQ(other.size(), 1u);
    EXPECT_TRUE(one.remove(a));
    EXPECT_FALSE(one.remove(a));
    EXPECT_TRUE(one.empty());
}

TEST(ObserverList, ObserversAreCalledOutsideTheLockAndARemovalFromAnotherThreadIsSeen) {
    List list;
    std::promise<void> entered;
    std::promise<void> removedElsewhere;
    List::Id second = 0;
    bool secondCalled = false;
    // The first observer blocks until the other thread has finished changing the list, so that
    // change happens in the middle of the pass.
    list.add([&] {
        entered.set_value();
        removedElsewhere.get_future().wait();
    });
    second = list.add([&] { secondCalled = true; });

    // The other thread removes the second observer while the first is being called; were the lock
    // held during calls, it would wait forever.
    std::thread remover([&] {
        entered.get_future().wait();
        EXPECT_TRUE(list.remove(second));
        list.add([] {});
        removedElsewhere.set_value();
    });
    list.forEach([](const Observer& observer) { observer(); });
    remover.join();
    EXPECT_FALSE(secondCalled);
    // The size is 2, the first observer plus the one added during the pass, and second is gone.
    EXPECT_EQ(list.size(), 2u);
}

}  // namespace
