// Named notifications with a sender and user information, delivered synchronously.

#include "foundation/NSNotificationCenter.h"
#include "foundation/NSString.h"

#include <gtest/gtest.h>

#include <vector>

using foundation::NSNotification;
using foundation::NSNotificationCenter;

namespace {

// An observer registered with a null sender hears every "n", whatever the sender. One registered
// with sender hears only posts from that sender. Observers for "other" hear nothing here.
// Observers are called in the order they were added.
TEST(NotificationCenter, DeliversByNameAndSenderSynchronously) {
    auto center = objc::make<NSNotificationCenter>();
    auto sender = objc::make<objc::NSObject>();
    auto stranger = objc::make<objc::NSObject>();
    std::vector<std::string> seen;
    auto any = center->addObserverForName("n", nullptr, [&](const objc::Ref<NSNotification>& n) {
        seen.push_back("any:" + n->userInfo()->objectForKey<foundation::NSString>("k")->str() +
                       (n->object() == sender ? ":sender" : ":stranger"));
    });
    auto fromSender = center->addObserverForName("n", sender, [&](const objc::Ref<NSNotification>&) { seen.push_back("sender"); });
    // The token is dropped, so this observer stays registered. It is not counted by
    // observerCount("n") because its name is different.
    center->addObserverForName("other", nullptr, [&](const objc::Ref<NSNotification>&) { seen.push_back("other"); });

    auto info = foundation::NSDictionary::withEntries({{"k", foundation::NSString::with("v")}});
    center->postNotificationName("n", sender, info);
    EXPECT_EQ(seen, (std::vector<std::string>{"any:v:sender", "sender"}));

    seen.clear();
    center->postNotificationName("n", stranger, info);
    EXPECT_EQ(seen, (std::vector<std::string>{"any:v:stranger"}));

    seen.clear();
    center->removeObserver(any);
    center->removeObserver(fromSender);
    center->postNotificationName("n", sender, info);
    EXPECT_TRUE(seen.empty());
    // Removing both tokens leaves no "n" observers, even though the "other" observer remains.
    EXPECT_EQ(center->observerCount("n"), 0u);
}

TEST(NotificationCenter, AnObserverRemovedDuringAPostIsNotCalled) {
    auto center = objc::make<NSNotificationCenter>();
    objc::id second;
    int secondCalls = 0;
    // second is captured by reference and is assigned before the post, so the removal sees the
    // real id.
    center->addObserverForName("n", nullptr, [&](const objc::Ref<NSNotification>&) { center->removeObserver(second); });
    second = center->addObserverForName("n", nullptr, [&](const objc::Ref<NSNotification>&) { ++secondCalls; });
    center->postNotificationName("n", nullptr, nullptr);
    EXPECT_EQ(secondCalls, 0);
}

TEST(NotificationCenter, DefaultCenterIsShared) { EXPECT_EQ(NSNotificationCenter::defaultCenter(), NSNotificationCenter::defaultCenter()); }

}  // namespace
